/*
 * Data-driven Qt tests of the serial routines: whether a serial fits a series' begin and end
 * templates, counting a serial forward against a mask, refusing a count that runs past the mask,
 * and the order CompareSerials gives two serials. Each _data function adds named rows, and its
 * partner slot fetches one row and compares a single call's result. The counting tests first turn
 * the begin template into a mask with ConvertMask against the serial, then feed that mask to both
 * AddToSerial and AddToSerialWithin. orderAgreesWithCounting joins counting and ordering over a
 * long run.
 */
#include "inventory/core/Serials.h"
#include "store/ConvertMask.h"

#include <QTest>

using namespace brl;

// Each _data slot runs before its partner slot, which QtTest calls once per row.
class TestSerials : public QObject {
    Q_OBJECT

private slots:
    void fits_data();
    void fits();
    void counts_data();
    void counts();
    void countingPastTheMaskIsRefused_data();
    void countingPastTheMaskIsRefused();
    void orders_data();
    void orders();
    void orderAgreesWithCounting();
};

void TestSerials::fits_data() {
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("tagType");
    QTest::addColumn<bool>("fits");

    QTest::newRow("tag A, fixed first digit") << "1AB999" << "1aa999" << "1zz999" << "A" << true;
    QTest::newRow("tag A, other first digit") << "2AB999" << "1aa999" << "1zz999" << "A" << false;
    QTest::newRow("tag A, Q anywhere") << "1AQ999" << "1aa999" << "1zz999" << "A" << false;
    QTest::newRow("tag A, I anywhere") << "1AI999" << "1aa999" << "1zz999" << "A" << false;
    QTest::newRow("tag A, O is fine") << "1AO999" << "1aa999" << "1zz999" << "A" << true;
    QTest::newRow("other tag, Q is fine") << "1AQ999" << "1aa999" << "1zz999" << "P" << true;
    QTest::newRow("other tag, first digit free") << "2AB999" << "1aa999" << "1zz999" << "P" << true;
    // An empty tag type with letter templates: the serial's first letter must lie between the
    // templates' first letters, and an end template shorter than the serial refuses it.
    QTest::newRow("letter range, inside") << "B12345" << "A99999" << "C99999" << "" << true;
    QTest::newRow("letter range, above") << "D12345" << "A99999" << "C99999" << "" << false;
    QTest::newRow("letter range, end too short") << "B12345" << "A99999" << "" << "" << false;
    QTest::newRow("too short") << "B1234" << "A99999" << "C99999" << "" << false;
    QTest::newRow("too long") << "B123456" << "A99999" << "C99999" << "" << false;
    QTest::newRow("digit where a letter belongs") << "1A1999" << "1aa999" << "1zz999" << "" << false;
    QTest::newRow("lower-case letter") << "1Ab999" << "1aa999" << "1zz999" << "" << false;
    QTest::newRow("letter where a digit belongs") << "1ABX99" << "1aa999" << "1zz999" << "" << false;
    // In these masks x accepts any non-blank character, even '-' or '%', and a trailing e may be
    // carried or left off whole but not cut short.
    QTest::newRow("e carried") << "AB12C" << "Axx9e" << "Cxx9e" << "" << true;
    QTest::newRow("e left out") << "AB12" << "Axx9e" << "Cxx9e" << "" << true;
    QTest::newRow("e half there") << "AB1" << "Axx9e" << "Cxx9e" << "" << false;
    QTest::newRow("x takes anything") << "A-%12" << "Axx99" << "Cxx99" << "" << true;
    QTest::newRow("blank never") << "A 112" << "Axx99" << "Cxx99" << "" << false;
    // An empty serial fits only empty templates.
    QTest::newRow("empty on empty") << "" << "" << "" << "" << true;
    QTest::newRow("empty on a mask") << "" << "A9" << "C9" << "" << false;
    // The eleventh character is past the compared length, so the trailing X is not checked.
    QTest::newRow("only the first ten count") << "1AB9999999X" << "1aa9999999" << "1zz9999999"
                                              << "A" << true;
}

void TestSerials::fits() {
    QFETCH(QString, serial);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, tagType);
    QFETCH(bool, fits);
    QCOMPARE(SerialFitsTemplate(serial, begin, end, tagType), fits);
}

void TestSerials::counts_data() {
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("mask"); // the begin template, converted against the serial
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    // A worked case for "batch of five": 1AB998 counted on by 4 passes 1AB999 and 1AC000 and ends
    // at 1AC002, the last of five serials starting at 1AB998.
    QTest::newRow("digits carry into letters") << "1AB999" << "1aa999" << 1 << "1AC000";
    QTest::newRow("carry skips I") << "1AH999" << "1aa999" << 1 << "1AJ000";
    QTest::newRow("carry skips Q") << "1AP999" << "1aa999" << 1 << "1AR000";
    QTest::newRow("Z carries") << "1AZ999" << "1aa999" << 1 << "1BA000";
    QTest::newRow("carry skips O") << "1NZ999" << "1aa999" << 1 << "1PA000";
    QTest::newRow("batch of five") << "1AB998" << "1aa999" << 4 << "1AC002";
    QTest::newRow("digits across a letter") << "A1B999" << "A9a999" << 1 << "A2B000";
    QTest::newRow("x as digits") << "AB19C" << "Axx9e" << 1 << "AB20C";
    QTest::newRow("e as a letter") << "AB99C" << "Axx9e" << 1 << "AB00D";
    QTest::newRow("first step skips nothing") << "ABH" << "Aaa" << 1 << "ABI";
    QTest::newRow("count of 0") << "1AB999" << "1aa999" << 0 << "1AB999";
    // A mask with no counting position leaves the serial as it was, whatever the count.
    QTest::newRow("no counting position") << "ABC" << "ABC" << 5 << "ABC";
    QTest::newRow("fixed letter between digits") << "1X09" << "1X99" << 2 << "1X11";
    QTest::newRow("thousands") << "A00000" << "A99999" << 9999 << "A09999";
}

void TestSerials::counts() {
    QFETCH(QString, serial);
    QFETCH(QString, mask);
    QFETCH(int, count);
    QFETCH(QString, expected);
    // Both routines must give the same serial whenever the count stays within the mask;
    // AddToSerialWithin wraps it in an optional.
    const QString converted = ConvertMask(serial, mask);
    QCOMPARE(AddToSerial(serial, converted, count), expected);
    QCOMPARE(AddToSerialWithin(serial, converted, count), std::optional<QString>(expected));
}

void TestSerials::countingPastTheMaskIsRefused_data() {
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("wrapped"); // what the plain arithmetic gives

    QTest::newRow("digits only") << "A99998" << "A99999" << 2 << "A00000";
    QTest::newRow("letters on top") << "1ZZ999" << "1aa999" << 1 << "1AA000";
    QTest::newRow("letter alone") << "AZ" << "Aa" << 1 << "AA";
    // Here the first position stays fixed, so 99 plus 1 wraps only the second digit and gives 90.
    QTest::newRow("position 1 never counts") << "99" << "99" << 1 << "90";
}

void TestSerials::countingPastTheMaskIsRefused() {
    QFETCH(QString, serial);
    QFETCH(QString, mask);
    QFETCH(int, count);
    QFETCH(QString, wrapped);
    const QString converted = ConvertMask(serial, mask);
    QCOMPARE(AddToSerial(serial, converted, count), wrapped);
    // The Within form returns nothing once the highest counting position would wrap.
    QCOMPARE(AddToSerialWithin(serial, converted, count), std::nullopt);
    // One step less still fits.
    QVERIFY(AddToSerialWithin(serial, converted, count - 1).has_value());
}

void TestSerials::orders_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");

    QTest::newRow("equal") << "1AB999" << "1AB999" << 0;
    QTest::newRow("digits") << "1AB998" << "1AB999" << -1;
    QTest::newRow("letters above digits") << "1AC000" << "1AB999" << 1;
    QTest::newRow("fixed characters do not count") << "A-12" << "A+12" << 0;
    // Letters compare before digits: the letters AB against BA decide this pair as -1, whatever
    // the digits.
    QTest::newRow("letters first wherever they stand") << "1A2B" << "B1A2" << -1;
    QTest::newRow("shorter key first") << "A1" << "A12" << -1;
    QTest::newRow("only the first ten") << "A123456789X" << "A123456789" << 0;
}

void TestSerials::orders() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int result = CompareSerials(a, b);
    // (result > 0) - (result < 0) maps any int to -1, 0 or 1, so only the sign of CompareSerials
    // is tested; the reversed call checks that the sign flips.
    QCOMPARE((result > 0) - (result < 0), sign);
    const int reverse = CompareSerials(b, a);
    QCOMPARE((reverse > 0) - (reverse < 0), -sign);
}

void TestSerials::orderAgreesWithCounting() {
    // Across every carry of a letter-and-digit series the next serial sorts after the last.
    const QString mask = ConvertMask(QStringLiteral("1AA000"), QStringLiteral("1aa999"));
    QString serial = QStringLiteral("1AA000");
    // A carry into the letters comes every 1000 steps, so 30000 steps give 30 carries: 23 of them
    // take the letters from AA to BA, and the remaining 7 step the last letter from A to H.
    for (int i = 0; i < 30000; ++i) {
        const QString next = AddToSerial(serial, mask, 1);
        // On failure the message names the pair that sorted out of order.
        QVERIFY2(CompareSerials(serial, next) < 0, qPrintable(serial + QLatin1String(" ") + next));
        serial = next;
    }
    // 30 carries into the letters: A to Z is 23 letters without I, O and Q.
    QCOMPARE(serial, QStringLiteral("1BH000"));
}

// No widgets are used, so QtTest's GUI-less main suffices.
QTEST_GUILESS_MAIN(TestSerials)
#include "tst_serials.moc"
