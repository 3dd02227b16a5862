// Status and action names, the action rule, the host record's fields and mask conversion.
#include "store/Codes.h"
#include "store/ConvertMask.h"
#include "store/Ovra.h"
#include "toolkit/core/Error.h"

#include <QTest>

using namespace brl;

// QtTest runs each private slot as a test; a slot named with the suffix _data fills a table, and
// the slot of the same name without it runs once per row, reading that row's columns with QFETCH.
class TestCodes : public QObject {
    Q_OBJECT

private slots:
    void statusName_data();
    void statusName();
    void actionName_data();
    void actionName();
    void actionFor_data();
    void actionFor();

    void ovraTableFollowsWidths();
    void readOvraField_data();
    void readOvraField();
    void writeOvraField_data();
    void writeOvraField();
    void writeKeepsRestOfField();

    void convertMask_data();
    void convertMask();
};

void TestCodes::statusName_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("on hand") << "S" << "On Hand";
    QTest::newRow("digit status") << "1" << "Printed";
    QTest::newRow("non-validated void") << "3" << "Non-Validated Void";
    QTest::newRow("vault return abbreviation") << "B" << "Vault Rtrn";
    // An empty code gives an empty name, not the "IvStat ? " form that the other unknown codes
    // get.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("unknown letter") << "Z" << "IvStat ? Z";
    // The first letter decides; an unknown code is shown whole.
    QTest::newRow("longer known code") << "SX" << "On Hand";
    QTest::newRow("longer unknown code") << "ZQ" << "IvStat ? ZQ";
    // Codes are matched by case, so a lower-case letter falls through to the unknown form.
    QTest::newRow("lower case is unknown") << "s" << "IvStat ? s";
}

void TestCodes::statusName() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(StatusName(code), name);
}

void TestCodes::actionName_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("used") << "T" << "Used";
    QTest::newRow("not received") << "P" << "Not Rcvd";
    QTest::newRow("found") << "F" << "Found";
    // Unlike StatusName, an unknown action code gives an empty name rather than a marked one.
    QTest::newRow("unknown") << "X" << "";
    QTest::newRow("empty") << "" << "";
}

void TestCodes::actionName() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(ActionName(code), name);
}

void TestCodes::actionFor_data() {
    QTest::addColumn<QString>("oldStatus");
    QTest::addColumn<QString>("newStatus");
    QTest::addColumn<QString>("action");
    // A new status of A gives the action F only when the old status begins with M; any other old
    // status, empty included, gives A.
    QTest::newRow("missing found") << "M" << "A" << "F";
    QTest::newRow("first receipt") << "" << "A" << "A";
    QTest::newRow("back to available") << "S" << "A" << "A";
    QTest::newRow("on hand from available") << "A" << "S" << "T";
    QTest::newRow("on hand unchanged") << "S" << "S" << "T";
    QTest::newRow("transmitted") << "S" << "T" << "T";
    QTest::newRow("damaged") << "C" << "D" << "D";
    QTest::newRow("shipped") << "S" << "G" << "G";
    // The action depends on the new status, not on the old one: a new status of M gives L whatever
    // the old was.
    QTest::newRow("missing is lost") << "A" << "M" << "L";
    QTest::newRow("returned") << "Q" << "R" << "R";
    QTest::newRow("reserved") << "A" << "V" << "V";
    QTest::newRow("pending returned has none") << "A" << "Q" << "";
    QTest::newRow("vault return has none") << "S" << "B" << "";
    QTest::newRow("empty new status") << "A" << "" << "";
    // Only the first letter of each status is compared, so "MX" to "AY" gives the same action as M
    // to A.
    QTest::newRow("only first letters count") << "MX" << "AY" << "F";
}

void TestCodes::actionFor() {
    QFETCH(QString, oldStatus);
    QFETCH(QString, newStatus);
    QFETCH(QString, action);
    QCOMPARE(ActionFor(oldStatus, newStatus), action);
}

void TestCodes::ovraTableFollowsWidths() {
    QCOMPARE(OvraRecordSize, 144);
    // Starts are 1-based, and each is the previous start plus the previous width: 1+8=9, 25+5=30,
    // 106+38=144. So the last of the fifteen fields sits at 144 with width 0.
    const int starts[] = {1, 9, 17, 25, 30, 35, 40, 55, 70, 71, 81, 91, 98, 106, 144};
    const int widths[] = {8, 8, 8, 5, 5, 5, 15, 15, 1, 10, 10, 7, 8, 38, 0};
    for (int i = 0; i < OvraFieldCount; ++i) {
        QCOMPARE(ovraField(i).start, starts[i]);
        QCOMPARE(ovraField(i).width, widths[i]);
    }
}

namespace {
// 144 characters: position p (1-based) holds the last digit of p, so reads show positions.
QString positions(int length) {
    QString s;
    // p % 10 makes every tenth position read '0'. For example, positions(12) is "123456789012".
    for (int p = 1; p <= length; ++p)
        s += QChar(u'0' + p % 10);
    return s;
}
} // namespace

void TestCodes::readOvraField_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QString padded(144, QLatin1Char(' '));
    // Index 39 is position 40, where field 6 begins. The serial fills 7 of its 15 characters, and
    // the blanks after it are trimmed away on read.
    padded.replace(39, 7, QStringLiteral("ABC1234"));
    QTest::newRow("trimmed serial") << padded << 6 << "ABC1234";
    // Field 13 starts at 106, past the end of a 100-character line, so the read gives empty text
    // and does not fail.
    QTest::newRow("field 13 of a short line") << positions(100) << 13 << "";
    // Field 12 covers 98..105. A 101-character line holds only 98..101, and so reads "8901".
    QTest::newRow("field 12 cut by the line end") << positions(101) << 12 << "8901";
    QTest::newRow("last field is empty") << positions(144) << 14 << "";
    QTest::newRow("blanks on both sides") << QStringLiteral("  AB    ") + QString(136, u' ') << 0
                                          << "AB";
    // A field number past the table reads as empty rather than raising an error.
    QTest::newRow("field out of range") << positions(144) << 15 << "";
}

void TestCodes::readOvraField() {
    QFETCH(QString, record);
    QFETCH(int, field);
    QFETCH(QString, value);
    QCOMPARE(ReadOvraField(record, field), value);
}

void TestCodes::writeOvraField_data() {
    QTest::addColumn<int>("recordLength");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error"); // empty: succeeds
    // Field 11 is 7 wide, so a value of 7 characters fits exactly. A value of 9 characters, as in
    // the next row, is refused.
    QTest::newRow("fits") << 144 << 11 << "1234567" << "";
    QTest::newRow("too wide") << 144 << 11 << "123456789"
                              << "Ovra Field Value \"123456789\" to Large";
    QTest::newRow("too wide for 8") << 144 << 0 << "ABC123456"
                                    << "Ovra Field Value \"ABC123456\" to Large";
    // The record must be exactly 144 characters; one short or one long is refused.
    QTest::newRow("short record") << 143 << 0 << "A" << "Invalid Ovra Record Size";
    QTest::newRow("long record") << 145 << 0 << "A" << "Invalid Ovra Record Size";
    // An empty value succeeds even on a 10-character record, so the size check does not apply when
    // there is nothing to write.
    QTest::newRow("empty value on a bad record") << 10 << 0 << "" << "";
    QTest::newRow("empty value in the empty field") << 144 << 14 << "" << "";
    QTest::newRow("any value in the empty field") << 144 << 14 << "A"
                                                  << "Ovra Field Value \"A\" to Large";
}

void TestCodes::writeOvraField() {
    QFETCH(int, recordLength);
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    // A record of blanks is kept as a copy, so that each path can check what the write changed.
    QString record(recordLength, QLatin1Char(' '));
    const QString before = record;
    try {
        WriteOvraField(record, field, value);
        QVERIFY2(error.isEmpty(), "no error raised");
        // Writing an empty value leaves the record as it was; it does not blank the field.
        if (value.isEmpty())
            QCOMPARE(record, before);
        else
            QCOMPARE(ReadOvraField(record, field), value);
        QCOMPARE(record.size(), recordLength);
    } catch (const Error& e) {
        QCOMPARE(e.message(), error);
        // On an error the record must be untouched, so the checks come before any character is
        // changed.
        QCOMPARE(record, before);
    }
}

void TestCodes::writeKeepsRestOfField() {
    // Field 6 is characters 40 to 54: nine characters land on 40..48, 49..54 stay.
    QString record = positions(144);
    WriteOvraField(record, 6, QStringLiteral("123456789"));
    QCOMPARE(record.mid(39, 9), QStringLiteral("123456789"));
    // The six positions after the value keep their old characters, because a short value is not
    // padded with blanks.
    QCOMPARE(record.mid(48, 6), positions(144).mid(48, 6));
    QCOMPARE(record.left(39), positions(144).left(39));
    QCOMPARE(record.mid(54), positions(144).mid(54));
}

void TestCodes::convertMask_data() {
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("converted");
    QTest::newRow("letters then digits") << "BCD1234" << "AAAxxxx" << "AAA9999";
    QTest::newRow("e converts too") << "12A" << "99xe" << "99a";
    // The result is as long as the shorter of the serial and the mask: here the serial has 2
    // characters and the mask has 3.
    QTest::newRow("cut to the serial") << "1B" << "xxx" << "9a";
    QTest::newRow("short mask keeps its length") << "123456" << "xx" << "99";
    // Only lower-case x and e are replaced: a digit in the serial becomes '9' and anything else
    // becomes 'a'. Other mask characters are copied as they are.
    QTest::newRow("upper case X and E stay") << "1234" << "XExe" << "XE99";
    QTest::newRow("punctuation counts as a letter") << "1-2" << "xxx" << "9a9";
    QTest::newRow("empty serial") << "" << "xxx" << "";
}

void TestCodes::convertMask() {
    QFETCH(QString, serial);
    QFETCH(QString, mask);
    QFETCH(QString, converted);
    QCOMPARE(ConvertMask(serial, mask), converted);
}

// This starts a QCoreApplication with no GUI. The included .moc file supplies the Q_OBJECT code
// for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCodes)
#include "tst_codes.moc"
