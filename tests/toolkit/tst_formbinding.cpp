// Form controls bound to the members of a row, checked against the table's declaration.
#include "toolkit/FormBinding.h"

#include "toolkit/Edits.h"
#include "toolkit/core/Error.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace brl;

namespace {

// One field of every kind from the dealer-group table (IvClerk narrower than its 8 characters,
// the county limited to 3 digits).
const FormField<GroupRow> GroupFields[] = {
    {"IvDescription", &GroupRow::IvDescription, InputRule::Upper, "Series"},
    {"IvStat", &GroupRow::IvStat, InputRule::Letters, "Status"},
    {"IvPoNum", &GroupRow::IvPoNum, InputRule::Any, "Purchase order", "999-999"},
    {"IvClerk", &GroupRow::IvClerk, InputRule::Any, "Clerk", nullptr, 4},
    {"IvCounty", &GroupRow::IvCounty, InputRule::Digits, "County", nullptr, 3},
    {"IvDealerID", &GroupRow::IvDealerID, InputRule::Digits, "Dealer"},
    {"IvRcvdDate", &GroupRow::IvRcvdDate, InputRule::Any, "Received"},
    {"IvPrint", &GroupRow::IvPrint, InputRule::Any, "Printed"},
};

// A row with every bound member filled, and one the form does not bind.
GroupRow filledRow() {
    GroupRow row;
    row.IvDescription = QStringLiteral("PLATES");
    row.IvStat = QStringLiteral("A");
    row.IvPoNum = QStringLiteral("111-222");
    row.IvClerk = QStringLiteral("ANN");
    // IvCounty is optional. memberOf unwraps it only when it is set, so an empty county compares
    // as an invalid QVariant.
    row.IvCounty = 7;
    row.IvDealerID = 9;
    row.IvRcvdDate = QDate(2020, 1, 2);
    // The flag is false here, so the yes/no row, which presses a blank on the control, shows a
    // change to true.
    row.IvPrint = false;
    row.IvSerialBeg = QStringLiteral("A100");
    return row;
}

// Maps a field name to its member as a QVariant, so that rows can be compared field by field. Only
// the names in GroupFields are listed. For any other name, QHash::value returns an empty
// std::function, and calling that throws std::bad_function_call.
QVariant memberOf(const GroupRow& row, const QString& field) {
    const QHash<QString, std::function<QVariant()>> members{
        {"IvDescription", [&] { return QVariant(row.IvDescription); }},
        {"IvStat", [&] { return QVariant(row.IvStat); }},
        {"IvPoNum", [&] { return QVariant(row.IvPoNum); }},
        {"IvClerk", [&] { return QVariant(row.IvClerk); }},
        {"IvCounty", [&] { return row.IvCounty ? QVariant(*row.IvCounty) : QVariant(); }},
        {"IvDealerID", [&] { return QVariant(row.IvDealerID); }},
        {"IvRcvdDate", [&] { return QVariant(row.IvRcvdDate); }},
        {"IvPrint", [&] { return QVariant(row.IvPrint); }},
    };
    return members.value(field)();
}

// The form's controls on a shown window, so that keys reach them as a clerk's would.
struct Form {
    QWidget window;
    // Building the binding checks GroupFields against the IvGroups declaration.
    // formsThatDoNotFitTheTableAreRefused expects an Error from this constructor when a field does
    // not fit.
    FormBinding<GroupRow> binding{QStringLiteral("IvGroups"), GroupFields};
    Form() {
        auto* layout = new QVBoxLayout(&window);
        // control() looks each field up by its name, so the window holds one control per field in
        // array order.
        for (const FormField<GroupRow>& field : GroupFields)
            layout->addWidget(binding.control(QString::fromLatin1(field.name)));
        // The window is shown so that setFocus and QTest key clicks reach the controls.
        window.show();
    }
};

} // namespace

class TestFormBinding : public QObject {
    Q_OBJECT
private slots:
    void fieldKinds_data();
    void fieldKinds();
    void showAndStoreRoundTrip();
    void longerStoredTextIsKeptWhole();
    void aDateThatIsNoDateIsRefused();
    void formsThatDoNotFitTheTableAreRefused_data();
    void formsThatDoNotFitTheTableAreRefused();
};

void TestFormBinding::fieldKinds_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed"); // empty: the field is cleared
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("text in capitals") << "IvDescription" << "reg plates" << QVariant("REG PLATES");
    // IvDescription has no form limit, so the table's size applies: 40 typed "a" become 35 stored
    // "A".
    QTest::newRow("text cut to its field's size")
        << "IvDescription" << QString(40, 'a') << QVariant(QString(35, 'A'));
    // The form's limit of 4 beats the table's 8, so "abcdef" keeps "abcd". The Any rule leaves
    // lower case alone.
    QTest::newRow("text cut to the form's narrower limit")
        << "IvClerk" << "abcdef" << QVariant("abcd");
    // The letters rule drops the "1" and stores the "s" in capitals.
    QTest::newRow("letters only") << "IvStat" << "1s" << QVariant("S");
    // Six digits fill both groups of the picture 999-999, and the hyphen stays between them.
    QTest::newRow("picture keeps its literals") << "IvPoNum" << "123456" << QVariant("123-456");
    QTest::newRow("picture cleared stores nothing") << "IvPoNum" << "" << QVariant(QString());
    QTest::newRow("number, digits only") << "IvCounty" << "4x2" << QVariant(42);
    // The county is limited to 3 digits, so "12345" keeps "123".
    QTest::newRow("number cut to its digits") << "IvCounty" << "12345" << QVariant(123);
    QTest::newRow("empty number is none") << "IvCounty" << "" << QVariant();
    // IvDealerID is a plain int and not optional, so a cleared field stores 0, where the county
    // stores none.
    QTest::newRow("empty reference is 0") << "IvDealerID" << "" << QVariant(0);
    QTest::newRow("date typed mm/dd/yyyy")
        << "IvRcvdDate" << "03/15/2024" << QVariant(QDate(2024, 3, 15));
    // A one-digit month and day and a two-digit year are accepted; "05" becomes 2005.
    QTest::newRow("date with a short year") << "IvRcvdDate" << "3/5/05" << QVariant(QDate(2005, 3, 5));
    QTest::newRow("empty date is none") << "IvRcvdDate" << "" << QVariant(QDate());
    QTest::newRow("yes/no") << "IvPrint" << " " << QVariant(true);
}

void TestFormBinding::fieldKinds() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    Form form;
    const GroupRow before = filledRow();
    form.binding.show(before);
    // The spy starts after show(), so only the clerk's typing can fill it.
    QSignalSpy edited(&form.binding, &FormBindingBase::edited);
    QWidget* control = form.binding.control(field);
    control->setFocus();
    // selectAll makes typing replace the shown value. Since keyClicks with an empty string sends
    // nothing, Backspace on the selection clears the field for the empty rows. Other controls,
    // such as the yes/no one, get the keys directly.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
    }
    QTest::keyClicks(control, typed);
    QVERIFY(!edited.isEmpty()); // the modified flag follows the clerk's edits

    // Storing into a copy of the shown row means every unbound or untouched member must come out
    // unchanged.
    GroupRow after = before;
    form.binding.store(after);
    QCOMPARE(memberOf(after, field), stored);
    // Everything else is stored as it was shown.
    for (const FormField<GroupRow>& other : GroupFields)
        if (other.name != field)
            QCOMPARE(memberOf(after, other.name), memberOf(before, other.name));
}

void TestFormBinding::showAndStoreRoundTrip() {
    Form form;
    QSignalSpy edited(&form.binding, &FormBindingBase::edited);
    const GroupRow shown = filledRow();
    form.binding.show(shown);
    QVERIFY(edited.isEmpty()); // filling the controls is no edit
    QCOMPARE(form.binding.lineEdit("IvRcvdDate")->text(), QStringLiteral("01/02/2020"));
    // Lookup by name ignores case: "ivcounty" finds IvCounty.
    QCOMPARE(form.binding.lineEdit("ivcounty")->text(), QStringLiteral("7")); // any case
    QCOMPARE(form.binding.control("IvPrint")->toolTip(), QStringLiteral("Printed"));

    // stored starts as a default row with only IvSerialBeg set, so every bound member must come
    // from the controls.
    GroupRow stored;
    stored.IvSerialBeg = QStringLiteral("KEEP");
    form.binding.store(stored);
    for (const FormField<GroupRow>& field : GroupFields)
        QCOMPARE(memberOf(stored, field.name), memberOf(shown, field.name));
    QCOMPARE(stored.IvSerialBeg, QStringLiteral("KEEP")); // not bound, not touched

    // An empty row empties every control.
    form.binding.show(GroupRow{});
    form.binding.store(stored);
    QCOMPARE(stored.IvDescription, QString());
    QCOMPARE(stored.IvCounty, OptInt());
    QCOMPARE(form.binding.lineEdit("IvDealerID")->text(), QString());
    QVERIFY(!stored.IvRcvdDate.isValid());
    // Asking for a member that the form does not bind throws an Error.
    QVERIFY_THROWS_EXCEPTION(Error, form.binding.control("IvSerialBeg"));
}

void TestFormBinding::longerStoredTextIsKeptWhole() {
    // The table holds 8 characters, the form lets a clerk type 4; a longer text from elsewhere
    // survives saving the row.
    Form form;
    GroupRow row = filledRow();
    // Eight characters sit in a field that the form lets a clerk type only 4 into. Showing and
    // storing keeps all eight, so the limit binds typing only.
    row.IvClerk = QStringLiteral("ABCDEFGH");
    form.binding.show(row);
    GroupRow stored;
    form.binding.store(stored);
    QCOMPARE(stored.IvClerk, QStringLiteral("ABCDEFGH"));
    form.binding.show(filledRow());
    QLineEdit* clerk = form.binding.lineEdit("IvClerk");
    clerk->setFocus();
    clerk->selectAll();
    // Six keys give four characters, so showing a normal row brings the limit of 4 back into
    // force.
    QTest::keyClicks(clerk, QStringLiteral("wxyz12"));
    QCOMPARE(clerk->text(), QStringLiteral("wxyz")); // the next row types within the limit
}

void TestFormBinding::aDateThatIsNoDateIsRefused() {
    Form form;
    form.binding.show(filledRow());
    QLineEdit* date = form.binding.lineEdit("IvRcvdDate");
    date->setFocus();
    date->selectAll();
    // Month 13 and day 45 make no date. check() reports the date control and the message without
    // throwing.
    QTest::keyClicks(date, QStringLiteral("13/45/2020"));
    const std::optional<FormProblem> problem = form.binding.check();
    QVERIFY(problem);
    QCOMPARE(problem->control, date);
    QCOMPARE(problem->message, QStringLiteral("'13/45/2020' is not a valid date"));
    GroupRow row = filledRow();
    row.IvDescription = QStringLiteral("UNTOUCHED");
    // store throws before writing any member, even IvDescription, which comes before the date in
    // GroupFields.
    QVERIFY_THROWS_EXCEPTION(Error, form.binding.store(row));
    QCOMPARE(row.IvDescription, QStringLiteral("UNTOUCHED")); // nothing stored
}

void TestFormBinding::formsThatDoNotFitTheTableAreRefused_data() {
    // which picks one entry of the bad array, and message is the exact text expected from the
    // constructor's Error.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown field") << 0 << "Unknown field IvNothing in table IvGroups";
    QTest::newRow("text on a number") << 1 << "Field IvCount of table IvGroups is not text";
    QTest::newRow("number on a text") << 2 << "Field IvStat of table IvGroups is not a number";
    QTest::newRow("date on a yes/no") << 3 << "Field IvPrint of table IvGroups is not a date";
    // IvStat holds 1 character in the table, but the form asks for 2.
    QTest::newRow("longer than the field")
        << 4 << "Field IvStat of table IvGroups holds 1 characters, not 2";
    // The picture "999-99999" is 9 characters long, and IvClerk holds 8.
    QTest::newRow("picture longer than the field")
        << 5 << "Field IvClerk of table IvGroups holds 8 characters, not 9";
    // Ten digits can exceed an int, so 9 is the largest digit limit accepted.
    QTest::newRow("more digits than an int holds")
        << 6 << "Field IvCounty of table IvGroups takes at most 9 digits";
}

void TestFormBinding::formsThatDoNotFitTheTableAreRefused() {
    QFETCH(int, which);
    QFETCH(QString, message);
    // Each entry fails in exactly one way: an unknown name, a member whose kind differs from the
    // column's, a limit wider than the column, or too many digits.
    const FormField<GroupRow> bad[] = {
        {"IvNothing", &GroupRow::IvStat, InputRule::Any, ""},
        {"IvCount", &GroupRow::IvStat, InputRule::Any, ""},
        {"IvStat", &GroupRow::IvCounty, InputRule::Digits, ""},
        {"IvPrint", &GroupRow::IvRcvdDate, InputRule::Any, ""},
        {"IvStat", &GroupRow::IvStat, InputRule::Any, "", nullptr, 2},
        {"IvClerk", &GroupRow::IvClerk, InputRule::Any, "", "999-99999"},
        {"IvCounty", &GroupRow::IvCounty, InputRule::Digits, "", nullptr, 10},
    };
    // The good fields first: the bad one is refused wherever it stands.
    const FormField<GroupRow> fields[] = {GroupFields[0], bad[which]};
    // The constructor must throw. QFAIL marks the case failed if the binding gets built.
    try {
        FormBinding<GroupRow> form(QStringLiteral("IvGroups"), fields);
        QFAIL("the form was built");
    } catch (const Error& e) {
        QCOMPARE(e.message(), message);
    }
}

QTEST_MAIN(TestFormBinding)
#include "tst_formbinding.moc"
