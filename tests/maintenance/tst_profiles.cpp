// The agency, DMV, dealer and contact windows driven as a clerk drives them, against real
// tables (the table files, or a database server).
#include "../store/OpenStore.h"
#include "GridFit.h"
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"
#include "WindowDriving.h"

#include "maintenance/BR_CntEdt.h"
#include "maintenance/BR_DlrEdt.h"
#include "maintenance/BR_EdtAgt.h"
#include "maintenance/BR_EdtDlr.h"
#include "maintenance/BR_EdtDmv.h"
#include "maintenance/core/ProfileQueries.h"
#include "maintenance/core/Profiles.h"
#include "store/DM1.h"
#include "toolkit/DataGrid.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace brl;
using brl::test::bringUp;
using brl::test::button;
using brl::test::child;
using brl::test::field;
using brl::test::type;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;

namespace {

// A fresh program folder with every table open (on the test program's server when it runs on
// one).
using Store = brl::test::OpenStore;

// Posts a dealer that has only a name and a Qel code and hands back the local row. Later tests
// read DealerIdCode from that returned copy to open windows and to compare ids, so they depend on
// the field holding the stored id once postDealer has run.
DealerRow dealerNamed(TDM1& dm, const QString& name, const QString& code) {
    DealerRow dealer;
    dealer.Name = name;
    dealer.QelCode = code;
    ProfileQueries(dm.connection()).postDealer(dealer);
    return dealer;
}

// Same pattern for contacts: the row is tied to dealerId before posting, and callers such as
// contactRequiresNameAndDeletes read ContactIdCode from the returned copy. Empty phone and fax are
// passed as {} where a test does not care about them.
ContactRow contactOf(TDM1& dm, int dealerId, const QString& name, const QString& phone,
                     const QString& fax) {
    ContactRow contact;
    contact.DealerID = dealerId;
    contact.Name = name;
    contact.Phone = phone;
    contact.FAX = fax;
    ProfileQueries(dm.connection()).postContact(contact);
    return contact;
}

} // namespace

// Every slot builds its own Store and ScriptedMessageBoxes, so no test sees another's rows or
// leftover queued answers. The slots fall into groups: pure rules, the agency and DMV editors, the
// single-dealer editor, the contact editor and the dealer list.
class TestProfiles : public QObject {
    Q_OBJECT

private slots:
    void profileRules();

    void agencyNewRowUntouchedIsNotSaved();
    void agencyFieldsFollowTheirRules();
    void agencyEscDiscardsTyping();
    void closingAsksAboutChanges_data();
    void closingAsksAboutChanges();
    void dmvEditsTheFirstRowOnly();

    void dealerNewSaveAndRequiredFields();
    void dealerBlankNameOnCloseStaysOpen();
    void dealerNavigationInNameOrder();
    void dealerDeleteRules();
    void enterInLastFieldMovesOnWithoutSaving();
    void labelMnemonicsLeadToTheirFields();

    void contactNewCopiesPhoneAndFax();
    void contactRequiresNameAndDeletes();

    void dealerListShowsDealersAndTheirContacts();
};

// CheckDealer returns nothing for a valid row and otherwise a field to focus plus a message. A
// name of only spaces counts as blank, and Name is checked before QelCode. For example, Name "  "
// with QelCode "Q1" points at Name, and Name "ACME" with QelCode " " points at QelCode.
void TestProfiles::profileRules() {
    DealerRow dealer;
    dealer.Name = QStringLiteral("  ");
    dealer.QelCode = QStringLiteral("Q1");
    QCOMPARE(CheckDealer(dealer)->focusField, QStringLiteral("Name"));
    QCOMPARE(CheckDealer(dealer)->message,
             QStringLiteral("Name and Qel Code are both required for\rautomated inventory to "
                            "work correctly"));
    dealer.Name = QStringLiteral("ACME");
    dealer.QelCode = QStringLiteral(" ");
    QCOMPARE(CheckDealer(dealer)->focusField, QStringLiteral("QelCode"));
    dealer.QelCode = QStringLiteral("Q1");
    QVERIFY(!CheckDealer(dealer));

    // NewDealer copies the agency's AgencyIdCode into VaultID and takes the install date from its
    // second argument. With no agency, VaultID comes out as 0.
    AgencyRow agency;
    agency.AgencyIdCode = 7;
    const DealerRow fresh = NewDealer(agency, QDate(2026, 12, 12));
    QCOMPARE(fresh.VaultID, 7);
    QCOMPARE(fresh.InstallDate, QDate(2026, 12, 12));
    QCOMPARE(NewDealer(std::nullopt, QDate(2026, 1, 1)).VaultID, 0);
}

// A window that was never typed into keeps Save and Cancel disabled. Exit then closes it without a
// question and writes no agency row.
void TestProfiles::agencyNewRowUntouchedIsNotSaved() {
    Store store;
    // The boxes object records each message box a window raises and answers it with whatever
    // answer() last set, so the test can read the texts back afterwards.
    ScriptedMessageBoxes boxes;
    TfrmAgencyEdit window(store.dm);
    bringUp(&window);
    QVERIFY(!button(&window, "SaveButton")->isEnabled());
    QVERIFY(!button(&window, "CancelButton")->isEnabled());
    button(&window, "ExitButton")->click();
    QVERIFY(!window.isVisible());
    QVERIFY(boxes.shown().isEmpty()); // nothing typed, nothing asked
    QVERIFY(!ProfileQueries(store.dm.connection()).agency());
}

// Each agency field keeps its own rule; the expected values at the read-back show what each input
// turns into.
void TestProfiles::agencyFieldsFollowTheirRules() {
    Store store;
    ScriptedMessageBoxes boxes;
    {
        TfrmAgencyEdit window(store.dm);
        bringUp(&window);
        // Eleven characters typed, "v1234567xyz", come back upper-cased and cut to eight as
        // "V1234567". Typing in any field is enough to enable both Save and Cancel.
        type(&window, "QelCode", QStringLiteral("v1234567xyz"));
        QVERIFY(button(&window, "SaveButton")->isEnabled());
        QVERIFY(button(&window, "CancelButton")->isEnabled());
        type(&window, "Name", QStringLiteral("county vault"));
        type(&window, "State", QStringLiteral("b1r"));
        // Nine digits, "123456789", are stored through the Zip picture as "12345-6789", and County
        // "4x2" keeps only its digits, giving 42.
        type(&window, "Zip", QStringLiteral("123456789"));
        type(&window, "County", QStringLiteral("4x2"));
        type(&window, "Contact", QStringLiteral("Mary Smith"));
        // Ten digits, "5551234567", are stored in phone form as "(555) 123-4567".
        type(&window, "Phone", QStringLiteral("5551234567"));
        type(&window, "EMail", QStringLiteral("vault@example.org"));
        // After a successful Save the window is clean again, so Save goes back to disabled.
        button(&window, "SaveButton")->click();
        QVERIFY(!button(&window, "SaveButton")->isEnabled());
    }
    // agency() returns an optional and the test expects it to hold the row saved above. The block
    // has already ended, so no window is open while the row is read.
    const std::optional<AgencyRow> agency = ProfileQueries(store.dm.connection()).agency();
    QVERIFY(agency);
    QCOMPARE(agency->QelCode, QStringLiteral("V1234567")); // upper case, 8 at most
    QCOMPARE(agency->Name, QStringLiteral("COUNTY VAULT"));
    QCOMPARE(agency->State, QStringLiteral("BR"));          // letters only
    QCOMPARE(agency->Zip, QStringLiteral("12345-6789"));    // the picture's literal kept
    QCOMPARE(agency->County, OptInt(42));                    // digits only
    QCOMPARE(agency->Contact, QStringLiteral("Mary Smith")); // as typed
    QCOMPARE(agency->Phone, QStringLiteral("(555) 123-4567"));
    QCOMPARE(agency->FaxPhone, QString());                   // never typed into
    QCOMPARE(agency->EMail, QStringLiteral("vault@example.org"));

    // Reopening edits the same row.
    TfrmAgencyEdit again(store.dm);
    // A second window loads the stored row, showing Zip in its formatted form. Saving from it must
    // update the row with the same AgencyIdCode instead of adding a new one.
    bringUp(&again);
    QCOMPARE(field(&again, "Zip")->text(), QStringLiteral("12345-6789"));
    type(&again, "Name", QStringLiteral("main vault"));
    button(&again, "SaveButton")->click();
    QCOMPARE(ProfileQueries(store.dm.connection()).agency()->Name, QStringLiteral("MAIN VAULT"));
    QCOMPARE(ProfileQueries(store.dm.connection()).agency()->AgencyIdCode, agency->AgencyIdCode);
}

// Esc in a field puts back the stored value ("VAULT" replaces "other") and clears the modified
// state. It asks nothing and leaves the window open.
void TestProfiles::agencyEscDiscardsTyping() {
    Store store;
    ScriptedMessageBoxes boxes;
    AgencyRow agency;
    agency.Name = QStringLiteral("VAULT");
    ProfileQueries(store.dm.connection()).postAgency(agency);
    TfrmAgencyEdit window(store.dm);
    bringUp(&window);
    type(&window, "Name", QStringLiteral("other"));
    QTest::keyClick(field(&window, "Name"), Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QCOMPARE(field(&window, "Name")->text(), QStringLiteral("VAULT"));
    QVERIFY(!button(&window, "SaveButton")->isEnabled());
    QVERIFY(boxes.shown().isEmpty());
}

// Each row pairs an answer to the close question with whether the window should stay open and
// which DMV name should be stored afterwards. Yes posts the upper-cased typing, No drops it and
// closes, Cancel keeps both the window and the old name.
void TestProfiles::closingAsksAboutChanges_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QString>("stored");
    QTest::newRow("yes saves") << int(Answer::Yes) << false << "NEW NAME";
    QTest::newRow("no discards") << int(Answer::No) << false << "OLD NAME";
    QTest::newRow("cancel stays") << int(Answer::Cancel) << true << "OLD NAME";
}

void TestProfiles::closingAsksAboutChanges() {
    // The answer travels through the data table as an int and is cast back to Answer before it is
    // queued at the next step.
    QFETCH(int, answer);
    QFETCH(bool, stillOpen);
    QFETCH(QString, stored);
    Store store;
    ScriptedMessageBoxes boxes;
    DMVRow dmv;
    dmv.Name = QStringLiteral("OLD NAME");
    ProfileQueries(store.dm.connection()).postDMV(dmv);
    TfrmDmvEdit window(store.dm);
    bringUp(&window);
    type(&window, "Name", QStringLiteral("new name"));
    boxes.answer(Answer(answer));
    // Ctrl+X in the Name field is the close path under test here. Exactly one box, "Save changes
    // ?", must appear for every answer.
    QTest::keyClick(field(&window, "Name"), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(boxes.texts(), QStringList{"Save changes ?"});
    QCOMPARE(window.isVisible(), stillOpen);
    QCOMPARE(ProfileQueries(store.dm.connection()).dmv()->Name, stored);
}

// With two DMV rows stored, the window loads the first one posted. Saving must write City to that
// same row and leave its County untouched.
void TestProfiles::dmvEditsTheFirstRowOnly() {
    Store store;
    ScriptedMessageBoxes boxes;
    DMVRow first, second;
    first.Name = QStringLiteral("FIRST");
    first.County = QStringLiteral("NORTH");
    second.Name = QStringLiteral("SECOND");
    ProfileQueries(store.dm.connection()).postDMV(first);
    ProfileQueries(store.dm.connection()).postDMV(second);
    TfrmDmvEdit window(store.dm);
    bringUp(&window);
    QCOMPARE(field(&window, "Name")->text(), QStringLiteral("FIRST"));
    type(&window, "City", QStringLiteral("capital"));
    type(&window, "Zip", QStringLiteral("54321"));
    button(&window, "SaveButton")->click();
    const DMVRow saved = *ProfileQueries(store.dm.connection()).dmv();
    QCOMPARE(saved.DMVIdCode, first.DMVIdCode);
    QCOMPARE(saved.City, QStringLiteral("CAPITAL"));
    QCOMPARE(saved.County, QStringLiteral("NORTH")); // not edited here, kept
    // Only the leading five characters are checked, since the stored Zip may hold more than the
    // digits that were typed.
    QVERIFY(saved.Zip.startsWith(QStringLiteral("54321")));
}

void TestProfiles::dealerNewSaveAndRequiredFields() {
    Store store;
    ScriptedMessageBoxes boxes;
    AgencyRow agency;
    agency.Name = QStringLiteral("VAULT");
    ProfileQueries(store.dm.connection()).postAgency(agency);
    dealerNamed(store.dm, QStringLiteral("EXISTING"), QStringLiteral("E1"));

    // The window is opened with dealer id 0 and reaches its new row only through the New button.
    TfrmDlrEdit window(store.dm, 0);
    bringUp(&window);
    // New enables Save and disables New, Delete, Contacts and Next, so nothing can leave the
    // unsaved row. It also puts focus on Name.
    button(&window, "NewButton")->click();
    QVERIFY(button(&window, "SaveButton")->isEnabled());
    QVERIFY(!button(&window, "NewButton")->isEnabled());
    QVERIFY(!button(&window, "DeleteButton")->isEnabled());
    QVERIFY(!button(&window, "ContactsButton")->isEnabled());
    QVERIFY(!child<QToolButton>(&window, "NextButton")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), field(&window, "Name"));

    // With only Name filled, Save is refused with the CheckDealer message. Focus jumps to QelCode
    // and the window stays modified, so the typing is kept.
    type(&window, "Name", QStringLiteral("acme motors"));
    button(&window, "SaveButton")->click();
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error),
             QStringList{"Name and Qel Code are both required for\rautomated inventory to work "
                         "correctly"});
    QCOMPARE(QApplication::focusWidget(), field(&window, "QelCode"));
    QVERIFY(window.isModified());

    // "a100" is stored as "A100" and is the key for the lookup below. State "x9y" keeps letters
    // only, giving "XY", while Phone is stored exactly as typed, unlike the agency's phone
    // picture.
    type(&window, "QelCode", QStringLiteral("a100"));
    type(&window, "State", QStringLiteral("x9y"));
    type(&window, "Phone", QStringLiteral("555-0100 x2"));
    button(&window, "SaveButton")->click();
    QVERIFY(!window.isModified());
    const DealerRow saved =
        *ProfileQueries(store.dm.connection()).dealerByQelCode(QStringLiteral("A100"));
    QCOMPARE(saved.Name, QStringLiteral("ACME MOTORS"));
    QCOMPARE(saved.State, QStringLiteral("XY"));
    QCOMPARE(saved.Phone, QStringLiteral("555-0100 x2"));
    // As in profileRules, a new dealer takes VaultID from the agency's id and today's date as
    // InstallDate.
    QCOMPARE(saved.VaultID, ProfileQueries(store.dm.connection()).agency()->AgencyIdCode);
    QCOMPARE(saved.InstallDate, QDate::currentDate());
    // After saving, the window is positioned on the new dealer, and Contacts becomes available.
    QCOMPARE(window.currentDealerId(), saved.DealerIdCode);
    QVERIFY(button(&window, "ContactsButton")->isEnabled());
}

// The Name field is emptied, then Exit is answered Yes. That save fails on the required-field
// rule, so two boxes appear in order, the window stays open and the stored name is still "ACME".
void TestProfiles::dealerBlankNameOnCloseStaysOpen() {
    Store store;
    ScriptedMessageBoxes boxes;
    const DealerRow dealer = dealerNamed(store.dm, QStringLiteral("ACME"), QStringLiteral("A1"));
    TfrmDlrEdit window(store.dm, dealer.DealerIdCode);
    bringUp(&window);
    field(&window, "Name")->setFocus();
    field(&window, "Name")->selectAll();
    QTest::keyClick(field(&window, "Name"), Qt::Key_Delete);
    QVERIFY(window.isModified());
    boxes.answer(Answer::Yes);
    button(&window, "ExitButton")->click();
    QCOMPARE(boxes.texts().size(), 2);
    QCOMPARE(boxes.texts().at(0), QStringLiteral("Save changes ?"));
    QVERIFY(boxes.texts().at(1).startsWith(QStringLiteral("Name and Qel Code are both required")));
    QVERIFY(window.isVisible());
    QCOMPARE(ProfileQueries(store.dm.connection()).dealer(dealer.DealerIdCode)->Name,
             QStringLiteral("ACME"));
}

// Dealers are posted as ZETA, ALPHA, MIKE, but Next walks them by name: ALPHA, MIKE, ZETA. Prior
// is disabled on the first and Next on the last.
void TestProfiles::dealerNavigationInNameOrder() {
    Store store;
    ScriptedMessageBoxes boxes;
    const DealerRow zeta = dealerNamed(store.dm, QStringLiteral("ZETA"), QStringLiteral("Z"));
    const DealerRow alpha = dealerNamed(store.dm, QStringLiteral("ALPHA"), QStringLiteral("A"));
    dealerNamed(store.dm, QStringLiteral("MIKE"), QStringLiteral("M"));
    TfrmDlrEdit window(store.dm, alpha.DealerIdCode);
    bringUp(&window);
    auto* previous = child<QToolButton>(&window, "PriorButton");
    auto* next = child<QToolButton>(&window, "NextButton");
    QVERIFY(!previous->isEnabled());
    next->click();
    QCOMPARE(field(&window, "Name")->text(), QStringLiteral("MIKE"));
    next->click();
    QCOMPARE(window.currentDealerId(), zeta.DealerIdCode);
    QVERIFY(!next->isEnabled());
    // Typing into Route disables navigation. Cancel restores the stored empty Route and brings
    // Prior back.
    type(&window, "Route", QStringLiteral("3"));
    QVERIFY(!previous->isEnabled()); // no moving away from unsaved typing
    button(&window, "CancelButton")->click();
    QVERIFY(previous->isEnabled());
    QCOMPARE(field(&window, "Route")->text(), QString());
}

// A group row whose IvDealerID names HOLDER with IvPrint set blocks that dealer's deletion.
// LEAVING gets three contacts and STAYING gets one, so deletion can be checked for taking only the
// deleted dealer's contacts.
void TestProfiles::dealerDeleteRules() {
    Store store;
    ScriptedMessageBoxes boxes;
    const DealerRow holder = dealerNamed(store.dm, QStringLiteral("HOLDER"), QStringLiteral("H"));
    const DealerRow leaving = dealerNamed(store.dm, QStringLiteral("LEAVING"), QStringLiteral("L"));
    const DealerRow staying = dealerNamed(store.dm, QStringLiteral("STAYING"), QStringLiteral("S"));
    GroupRow printed;
    printed.IvDealerID = holder.DealerIdCode;
    printed.IvPrint = true;
    store.dm.postGroup(printed, QStringLiteral("TEST"));
    for (const char* name : {"ANN", "BOB", "CY"})
        contactOf(store.dm, leaving.DealerIdCode, QString::fromLatin1(name), {}, {});
    contactOf(store.dm, staying.DealerIdCode, QStringLiteral("DEE"), {}, {});

    {
        // Deleting HOLDER shows only the refusal text, with no confirmation, and the row remains.
        TfrmDlrEdit window(store.dm, holder.DealerIdCode);
        bringUp(&window);
        button(&window, "DeleteButton")->click();
        QCOMPARE(boxes.texts(), QStringList{"Cannot delete dealers with inventory assigned"});
        QVERIFY(ProfileQueries(store.dm.connection()).dealer(holder.DealerIdCode));
    }
    // Old texts are dropped so the next comparison sees only the confirmation for LEAVING.
    boxes.clear();
    TfrmDlrEdit window(store.dm, leaving.DealerIdCode);
    bringUp(&window);
    boxes.answer(Answer::No);
    // The confirmation names the dealer. Answering No keeps it; answering Yes removes the dealer
    // and its three contacts, leaves STAYING's one contact, and moves the window to the next
    // dealer by name.
    button(&window, "DeleteButton")->click();
    QCOMPARE(boxes.texts(), QStringList{"Delete ? LEAVING"});
    QVERIFY(ProfileQueries(store.dm.connection()).dealer(leaving.DealerIdCode));
    boxes.answer(Answer::Yes);
    button(&window, "DeleteButton")->click();
    QVERIFY(!ProfileQueries(store.dm.connection()).dealer(leaving.DealerIdCode));
    QVERIFY(ProfileQueries(store.dm.connection()).contactsOfDealer(leaving.DealerIdCode).isEmpty());
    QCOMPARE(ProfileQueries(store.dm.connection()).contactsOfDealer(staying.DealerIdCode).size(),
             1);
    QCOMPARE(field(&window, "Name")->text(), QStringLiteral("STAYING")); // moved on
}

// Return moves focus to the next field, from Name to Address1. On Zip, the last field, it moves
// focus away without saving: the window stays open and modified, and no DMV row exists.
void TestProfiles::enterInLastFieldMovesOnWithoutSaving() {
    Store store;
    ScriptedMessageBoxes boxes;
    TfrmDmvEdit window(store.dm);
    bringUp(&window);
    type(&window, "Name", QStringLiteral("dmv"));
    QTest::keyClick(field(&window, "Name"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), field(&window, "Address1"));
    type(&window, "Zip", QStringLiteral("12345"));
    QTest::keyClick(field(&window, "Zip"), Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != field(&window, "Zip"));
    QVERIFY(window.isModified());
    QVERIFY(!ProfileQueries(store.dm.connection()).dmv());
    QVERIFY(window.isVisible());
}

void TestProfiles::labelMnemonicsLeadToTheirFields() {
    Store store;
    ScriptedMessageBoxes boxes;
    const DealerRow dealer = dealerNamed(store.dm, QStringLiteral("ACME"), QStringLiteral("A1"));
    TfrmDlrEdit dealerWindow(store.dm, dealer.DealerIdCode);
    // The contact window is built for the same dealer, with its title text given as the third
    // argument.
    TfrmContactEdit contactWindow(store.dm, dealer.DealerIdCode, QStringLiteral("ACME"));
    // Alt+X is Exit in every window, so no label may claim it.
    const QList<std::pair<QWidget*, std::pair<Qt::Key, const char*>>> keys{
        {&dealerWindow, {Qt::Key_F, "PhoneFax"}},
        {&contactWindow, {Qt::Key_E, "Ext"}},
        {&contactWindow, {Qt::Key_M, "EMail"}},
    };
    // Each pair names a window, an Alt letter and the field that letter must reach. Every window
    // is hidden after its check, so the next bringUp starts fresh.
    for (const auto& [window, key] : keys) {
        bringUp(window);
        // Every label is scanned for an "&x" accelerator regardless of case, and the offending
        // label text is printed if one is found.
        for (const QLabel* label : window->findChildren<QLabel*>())
            QVERIFY2(!label->text().contains(QStringLiteral("&x"), Qt::CaseInsensitive),
                     qPrintable(label->text()));
        // Focus starts on Name so the Alt key has to move it to the expected field.
        field(window, "Name")->setFocus();
        QTest::keyClick(window, key.first, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), field(window, key.second));
        window->hide();
    }
}

// The contact window's title comes from the name it is given, not from the stored dealer. With no
// contacts yet, New starts fully empty.
void TestProfiles::contactNewCopiesPhoneAndFax() {
    Store store;
    ScriptedMessageBoxes boxes;
    const DealerRow dealer = dealerNamed(store.dm, QStringLiteral("ACME"), QStringLiteral("A1"));
    {
        TfrmContactEdit window(store.dm, dealer.DealerIdCode, QStringLiteral("ACME MOTORS"));
        bringUp(&window);
        QCOMPARE(window.windowTitle(), QStringLiteral("ACME MOTORS"));
        // With no contact yet, typing enters the first one and New starts empty.
        button(&window, "NewButton")->click();
        QCOMPARE(field(&window, "Phone")->text(), QString());
        type(&window, "Name", QStringLiteral("ann lee"));
        type(&window, "Phone", QStringLiteral("555-0101"));
        type(&window, "FAX", QStringLiteral("555-0102"));
        type(&window, "EMail", QStringLiteral("Ann@Acme.example"));
        button(&window, "SaveButton")->click();

        // A later New clears Name but copies Phone and FAX from the contact that was current, then
        // focuses Name.
        button(&window, "NewButton")->click();
        QCOMPARE(field(&window, "Name")->text(), QString());
        QCOMPARE(field(&window, "Phone")->text(), QStringLiteral("555-0101"));
        QCOMPARE(field(&window, "FAX")->text(), QStringLiteral("555-0102"));
        QCOMPARE(QApplication::focusWidget(), field(&window, "Name"));
        type(&window, "Name", QStringLiteral("bob ray"));
        // Five digits typed into Ext, "12345", are stored as four, "1234".
        type(&window, "Ext", QStringLiteral("12345"));
        button(&window, "SaveButton")->click();
    }
    // The test relies on contactsOfDealer returning ANN before BOB. Names are upper-cased while
    // EMail keeps its case.
    const QList<ContactRow> contacts =
        ProfileQueries(store.dm.connection()).contactsOfDealer(dealer.DealerIdCode);
    QCOMPARE(contacts.size(), 2);
    QCOMPARE(contacts[0].Name, QStringLiteral("ANN LEE"));
    QCOMPARE(contacts[0].EMail, QStringLiteral("Ann@Acme.example")); // as typed
    QCOMPARE(contacts[1].Name, QStringLiteral("BOB RAY"));
    QCOMPARE(contacts[1].Phone, QStringLiteral("555-0101"));
    QCOMPARE(contacts[1].Ext, QStringLiteral("1234"));
    QCOMPARE(contacts[1].DealerID, dealer.DealerIdCode);
}

void TestProfiles::contactRequiresNameAndDeletes() {
    Store store;
    ScriptedMessageBoxes boxes;
    const DealerRow dealer = dealerNamed(store.dm, QStringLiteral("ACME"), QStringLiteral("A1"));
    const ContactRow ann =
        contactOf(store.dm, dealer.DealerIdCode, QStringLiteral("ANN"), "1", "2");
    TfrmContactEdit window(store.dm, dealer.DealerIdCode, QStringLiteral("ACME"));
    bringUp(&window);
    // A new contact with only Title filled is refused with "Contact name is required" and focus
    // goes to Name. Cancel then returns to ANN, the contact current before New.
    button(&window, "NewButton")->click();
    type(&window, "Title", QStringLiteral("manager"));
    button(&window, "SaveButton")->click();
    QCOMPARE(boxes.texts(), QStringList{"Contact name is required"});
    QCOMPARE(QApplication::focusWidget(), field(&window, "Name"));
    button(&window, "CancelButton")->click();
    QCOMPARE(window.currentContactId(), ann.ContactIdCode); // back on the contact that was current
    // Old texts are dropped and Yes is queued, so only the delete confirmation is compared. After
    // deleting ANN the dealer has no contacts left.
    boxes.clear();
    boxes.answer(Answer::Yes);
    button(&window, "DeleteButton")->click();
    QCOMPARE(boxes.texts(), QStringList{"Delete ? ANN"});
    QVERIFY(ProfileQueries(store.dm.connection()).contactsOfDealer(dealer.DealerIdCode).isEmpty());
}

// The dealer grid lists dealers by name, ALPHA first. The contact grid follows the selected
// dealer: two rows for ALPHA, then one, ZED, after row 1 (ZETA) is selected.
void TestProfiles::dealerListShowsDealersAndTheirContacts() {
    Store store;
    ScriptedMessageBoxes boxes;
    const DealerRow zeta = dealerNamed(store.dm, QStringLiteral("ZETA"), QStringLiteral("Z"));
    const DealerRow alpha = dealerNamed(store.dm, QStringLiteral("ALPHA"), QStringLiteral("A"));
    contactOf(store.dm, zeta.DealerIdCode, QStringLiteral("ZED"), {}, {});
    contactOf(store.dm, alpha.DealerIdCode, QStringLiteral("AL"), {}, {});
    contactOf(store.dm, alpha.DealerIdCode, QStringLiteral("AMY"), {}, {});

    TfrmDealerEdit window(store.dm);
    bringUp(&window);
    QAbstractItemModel* dealers = window.dealerGrid()->model();
    QCOMPARE(dealers->rowCount(), 2);
    QCOMPARE(dealers->index(0, 0).data().toString(), QStringLiteral("ALPHA"));
    QCOMPARE(dealers->headerData(5, Qt::Horizontal).toString(), QStringLiteral("MVA License"));
    QAbstractItemModel* contacts = window.contactGrid()->model();
    QCOMPARE(contacts->rowCount(), 2);
    QCOMPARE(contacts->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Contact"));
    QCOMPARE(test::cutCells(&window), QStringList());
    window.dealerGrid()->selectRow(1);
    QCOMPARE(contacts->rowCount(), 1);
    QCOMPARE(contacts->index(0, 0).data().toString(), QStringLiteral("ZED"));

    // Edit/New opens the dealer editor on the current dealer; a change shows on return.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<TfrmDlrEdit*>(QApplication::activeModalWidget());
        QVERIFY(editor);
        QCOMPARE(editor->currentDealerId(), zeta.DealerIdCode);
        QLineEdit* name = editor->field(QStringLiteral("Name"));
        name->setFocus();
        // End then "2" appends to the name, making "ZETA2". Saving and exiting lets the click
        // return, after which the list shows the new name in row 1 and keeps ZETA current.
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, QStringLiteral("2"));
        editor->save();
        editor->exit();
    });
    button(&window, "EditButton")->click();
    QCOMPARE(dealers->index(1, 0).data().toString(), QStringLiteral("ZETA2"));
    QCOMPARE(window.currentDealerId(), zeta.DealerIdCode);
}

QTEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
