// The edit fields, the lookup list and the scrolling strip, typed into as a clerk does.
#include "shell/Logon.h"
#include "toolkit/core/Dates.h"
#include "toolkit/Edits.h"
#include "toolkit/ScrollingStrip.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QtTest>

using namespace brl;

// Each slot ending in _data fills the rows that QtTest feeds, one at a time, to the slot of the
// same name without the suffix.
class TestEdits : public QObject {
    Q_OBJECT
private slots:
    void pictureToMask_data();
    void pictureToMask();
    void maskedTextKeepsLiterals_data();
    void maskedTextKeepsLiterals();
    void characterFilters_data();
    void characterFilters();
    void upperCasingKeepsWhatWasTyped_data();
    void upperCasingKeepsWhatWasTyped();
    void typedDates_data();
    void typedDates();
    void storedDates_data();
    void storedDates();
    void dateEditTidiesOnLeaving();
    void lookupOpensOnTyping();
    void stripScrollsRound();
};

void TestEdits::pictureToMask_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("mask");
    // The picture's 9 becomes Qt's optional-digit 0, its 0 becomes Qt's required-digit 9, L
    // becomes A and l becomes a, and ;_ sets the blank character.
    QTest::newRow("telephone") << "(999) 999-9999" << "(000) 000-0000;_";
    QTest::newRow("zip") << "99999-9999" << "00000-0000;_";
    QTest::newRow("required digits") << "000" << "999;_";
    QTest::newRow("letters") << "LLl" << "AAa;_";
    // Characters Qt would read as mask letters stay literals.
    QTest::newRow("literal letters") << "N-9" << "\\N-0;_";
    // A 9 the picture already escapes stays a literal and does not become a digit slot.
    QTest::newRow("escaped mask letter") << "\\9-9" << "\\9-0;_";
}

void TestEdits::pictureToMask() {
    QFETCH(QString, picture);
    QFETCH(QString, mask);
    QCOMPARE(inputMaskFor(picture), mask);
}

void TestEdits::maskedTextKeepsLiterals_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("telephone") << "(999) 999-9999" << "5551234567" << "(555) 123-4567";
    QTest::newRow("zip+4") << "99999-9999" << "123456789" << "12345-6789";
    // The a is refused, so 1, 2, 3 and 4 fill four of the five leading slots; the stored text
    // keeps the dash literal and leaves out the unfilled slots.
    QTest::newRow("letters are refused") << "99999-9999" << "12a34" << "1234-";
    // With nothing typed, the stored text is empty rather than the bare literals.
    QTest::newRow("nothing typed is empty") << "(999) 999-9999" << "" << "";
}

void TestEdits::maskedTextKeepsLiterals() {
    QFETCH(QString, picture);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    MaskedEdit edit(picture);
    edit.show();
    edit.setFocus();
    // Puts the cursor on the first slot so the typed characters fill the mask from its start.
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.storedText(), stored);
    // What is stored shows again as it was.
    MaskedEdit again(picture);
    again.setStoredText(stored);
    QCOMPARE(again.storedText(), stored);
}

void TestEdits::characterFilters_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("upper") << "upper" << "ab-12 c" << "AB-12 C";
    QTest::newRow("letters") << "letters" << "t1x!" << "TX";
    QTest::newRow("digits") << "digits" << "1a2-3" << "123";
    // digits3 builds a DigitEdit of length 3, so of 12345 only 123 is taken.
    QTest::newRow("digits length") << "digits3" << "12345" << "123";
}

void TestEdits::characterFilters() {
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    // The kind column picks the field: the letters field takes two characters and the plain digits
    // field takes ten.
    std::unique_ptr<QLineEdit> edit;
    if (kind == "upper")
        edit = std::make_unique<UpperEdit>();
    else if (kind == "letters")
        edit = std::make_unique<LettersEdit>(2);
    else
        edit = std::make_unique<DigitEdit>(kind == "digits3" ? 3 : 10);
    QTest::keyClicks(edit.get(), typed);
    QCOMPARE(edit->text(), text);
    // Backspace must remove exactly the last character, so the filters leave ordinary deletion
    // alone.
    QTest::keyClick(edit.get(), Qt::Key_Backspace);
    QCOMPARE(edit->text(), text.chopped(1));
}

void TestEdits::upperCasingKeepsWhatWasTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "ab-12 c" << "AB-12 C";
    // Each row marked stays holds a character whose full upper case is more than one character; it
    // is kept as typed, so the text keeps its length and still fits a field sized to it.
    QTest::newRow("sharp s stays") << "straße" << "STRAßE";
    QTest::newRow("n after apostrophe stays in place")
        << QStringLiteral("\u0149ab") << QStringLiteral("\u0149AB");
    QTest::newRow("ligature stays") << QStringLiteral("\uFB01x") << QStringLiteral("\uFB01X");
    QTest::newRow("accents") << QStringLiteral("\u00E9t\u00E9") << QStringLiteral("\u00C9T\u00C9");
    // The lower-case digraph becomes its one-character capital, not its titlecase form.
    QTest::newRow("titlecase digraph") << QStringLiteral("\u01C6a") << QStringLiteral("\u01C4A");
    QTest::newRow("iota with two accents stays")
        << QStringLiteral("\u0390x") << QStringLiteral("\u0390X");
    // This letter takes two UTF-16 units, and so does its capital, so the length is unchanged.
    QTest::newRow("outside the basic plane")
        << QStringLiteral("\U00010428a") << QStringLiteral("\U00010400A");
    QTest::newRow("capitals and signs") << "AB#&9" << "AB#&9";
}

void TestEdits::upperCasingKeepsWhatWasTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(upperCaseTyped(typed), shown);
    // Typed one character at a time into a field just long enough: all of it fits, in order,
    // in the toolkit's upper-case field and in the clerk-id box alike.
    UpperEdit upper(int(typed.size()));
    QLineEdit clerkId;
    clerkId.setMaxLength(int(typed.size()));
    // The plain QLineEdit gets the same behaviour through upperCaseWhileTyping, so both ways are
    // checked against one expected text.
    upperCaseWhileTyping(&clerkId);
    for (QLineEdit* edit : {static_cast<QLineEdit*>(&upper), &clerkId}) {
        for (qsizetype i = 0; i < typed.size(); ++i) {
            // A surrogate pair goes in one key event carrying both units, as one typed character;
            // the step below then skips the low unit.
            const qsizetype units = typed[i].isHighSurrogate() ? 2 : 1;
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed.mid(i, units));
            QApplication::sendEvent(edit, &key);
            i += units - 1;
        }
        QCOMPARE(edit->text(), shown);
        // A cursor at the end shows each character went in after the one before it.
        QCOMPARE(edit->cursorPosition(), int(shown.size()));
    }
}

void TestEdits::typedDates_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::newRow("full") << "03/15/2005" << QDate(2005, 3, 15);
    QTest::newRow("short parts") << "3/5/2005" << QDate(2005, 3, 5);
    // Two-digit years 00 to 09 read as the 2000s and 10 to 99 as the 1900s, as these rows pin
    // down.
    QTest::newRow("05 is 2005") << "3/5/05" << QDate(2005, 3, 5);
    QTest::newRow("09 is 2009") << "12/31/09" << QDate(2009, 12, 31);
    QTest::newRow("10 is 1910") << "1/1/10" << QDate(1910, 1, 1);
    QTest::newRow("99 is 1999") << "1/1/99" << QDate(1999, 1, 1);
    QTest::newRow("empty is no date") << "" << QDate();
    QTest::newRow("no such day") << "02/30/2004" << QDate();
    // A year of three digits is read as no date; only two or four digits give one.
    QTest::newRow("three-digit year") << "1/1/200" << QDate();
    QTest::newRow("signs") << "+1/1/2004" << QDate();
    // Only month/day/year is read, and there is no month 15, so this text gives no date.
    QTest::newRow("day first is not read") << "15/03/2005" << QDate();
}

void TestEdits::typedDates() {
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QCOMPARE(parseTypedDate(typed), date);
    DateEdit edit;
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.date(), date);
    // An empty field is acceptable, and so is any text that parses; text such as 02/30/2004 is
    // not.
    QCOMPARE(edit.isAcceptable(), typed.isEmpty() || date.isValid());
}

void TestEdits::storedDates_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTime>("moment");
    const QDate leap(2004, 2, 29);
    // The stored form is yyyy-MM-dd, then an optional space or T and a time.
    QTest::newRow("timestamp") << "2004-02-29 13:05:01" << QDateTime(leap, QTime(13, 5, 1));
    QTest::newRow("with T") << "2004-02-29T13:05:01" << QDateTime(leap, QTime(13, 5, 1));
    // A fraction of a second is dropped.
    QTest::newRow("fraction dropped") << "2004-02-29 13:05:01.250" << QDateTime(leap, QTime(13, 5, 1));
    QTest::newRow("minutes only") << "2004-02-29 13:05" << QDateTime(leap, QTime(13, 5));
    // Surrounding spaces are ignored, and a missing time is midnight.
    QTest::newRow("bare date") << " 2004-02-29 " << QDateTime(leap, QTime(0, 0));
    QTest::newRow("no such day") << "2004-02-30" << QDateTime();
    QTest::newRow("stray separator") << "2004-02-29x13:05:01" << QDateTime();
    QTest::newRow("bad time") << "2004-02-29 25:00:00" << QDateTime();
    QTest::newRow("shown form is not stored form") << "02/29/2004" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
}

void TestEdits::storedDates() {
    QFETCH(QString, stored);
    QFETCH(QDateTime, moment);
    QCOMPARE(parseIsoTimestamp(stored), moment);
    // Valid rows also round-trip: parseIsoDate of the same text gives just the date, and
    // formatting then reparsing gives the same moment.
    if (moment.isValid()) {
        QCOMPARE(parseIsoDate(stored), moment.date());
        QCOMPARE(parseIsoTimestamp(formatIsoTimestamp(moment)), moment);
        QCOMPARE(formatIsoDate(moment.date()), moment.date().toString("yyyy-MM-dd"));
    }
}

void TestEdits::dateEditTidiesOnLeaving() {
    QWidget window;
    auto* date = new DateEdit(&window);
    auto* next = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    date->setFocus();
    // Moving the focus away is what makes the edit rewrite 3/5/05 as the full 03/05/2005.
    QTest::keyClicks(date, "3/5/05");
    next->setFocus();
    QCOMPARE(date->text(), QString("03/05/2005"));
    // Setting an invalid date clears the text.
    date->setDate(QDate());
    QCOMPARE(date->text(), QString());
}

void TestEdits::lookupOpensOnTyping() {
    QWidget window;
    auto* lookup = new LookupCombo(&window);
    lookup->addChoice("ACME AUTO", 7);
    lookup->addChoice("BAYSIDE MOTORS", 3);
    lookup->addChoice("BEST CARS", 12);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Keys are the values given to addChoice, not row positions: key 3 is the second entry.
    lookup->setCurrentKey(3);
    QCOMPARE(lookup->currentText(), QString("BAYSIDE MOTORS"));
    lookup->setFocus();
    // Typing B opens the list; the next letters are typed into the open list and move its current
    // row to BEST CARS.
    QTest::keyClick(lookup, Qt::Key_B);
    QVERIFY(lookup->view()->isVisible());
    QTest::keyClicks(lookup->view(), "ES");
    QCOMPARE(lookup->view()->currentIndex().data().toString(), QString("BEST CARS"));
    QTest::keyClick(lookup->view(), Qt::Key_Return);
    QCOMPARE(lookup->currentKey().toInt(), 12);
    // A key no choice has leaves no current key, rather than keeping the previous one.
    lookup->setCurrentKey(99);
    QVERIFY(lookup->currentKey().isNull());
}

void TestEdits::stripScrollsRound() {
    ScrollingStrip strip;
    strip.resize(100, 20);
    strip.setText("Stock arrives Monday");
    strip.setSpeed(10, 5);
    strip.show();
    strip.start();
    QVERIFY(strip.isScrolling());
    const int start = strip.offset();
    // Retries until the offset has dropped below its start; a later rise back above start - 10 can
    // only come from wrapping round.
    QTRY_VERIFY(strip.offset() < start);
    // It leaves on the left and comes back in on the right.
    QTRY_VERIFY_WITH_TIMEOUT(strip.offset() > start - 10, 5000);
    strip.stop();
    // Stopping puts the offset back to 0, not where the text last stood.
    QCOMPARE(strip.offset(), 0);
}

QTEST_MAIN(TestEdits)
#include "tst_edits.moc"
