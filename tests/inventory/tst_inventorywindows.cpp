// The template and receiving windows driven as a clerk drives them, against real table files.
#include "GridFit.h"
#include "OpenStore.h"
#include "ScriptedMessageBoxes.h"
#include "WindowDriving.h"

#include "inventory/BR_EdtTpl.h"
#include "inventory/Invnew.h"
#include "inventory/core/Receiving.h"
#include "store/DM1.h"
#include "toolkit/DataGrid.h"
#include "toolkit/Edits.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <SQLiteCpp/Statement.h>

using namespace brl;
using brl::test::bringUp;
using brl::test::button;
using brl::test::child;
using brl::test::field;
using brl::test::type;
using brl::test::OpenStore;
using brl::test::ScriptedMessageBoxes;

namespace {

// Clerk name given to every receiving window and to ReceiveBatch. receiveDetailBatchesInARow looks
// for IvClerk = 'ANNA' in IvMaster, so a new name here needs that query changed too.
const QString Clerk = QStringLiteral("ANNA");

// Saves a picture of the window where BRL_WINDOW_SHOTS names a folder (to look at the layout).
void keepShot(QWidget* window, const QString& name) {
    // An unset or empty variable skips the grab, so ordinary runs write no files. When it is set,
    // the picture is saved as the given name plus .png inside that folder.
    const QString folder = qEnvironmentVariable("BRL_WINDOW_SHOTS");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Posts one template through the data module before any window opens, so a window's grid loads it
// when brought up. Defaults give a serialized-with-detail template ("D") with masks 1aa999 to
// 1zz999. Callers pass the returned row's TemplateIdCode to the windows and compare it with
// currentTemplateId.
TemplateRow makeTemplate(TDM1& dm, const QString& description, const QString& tagCode,
                         const QString& type = QStringLiteral("D"),
                         const QString& begin = QStringLiteral("1aa999"),
                         const QString& end = QStringLiteral("1zz999")) {
    TemplateRow t;
    t.IvDescription = description;
    t.IvTagCode = tagCode;
    t.IvType = type;
    t.IvTagType = QStringLiteral("A");
    t.IvBeginTemplate = begin;
    t.IvEndTemplate = end;
    // receiveDetailBatchesInARow finds this county copied into each received IvMaster row
    // (IvCounty = 7).
    t.IvCounty = 7;
    dm.postTemplate(t);
    return t;
}

// Joins the row counts of IvMaster, IvDetail and IvHistry as "master/detail/history". For example,
// one batch of five serials gives "1/5/5". A refused receipt must leave the string exactly as it
// was before Save.
QString tableState(OpenStore& s) {
    return QStringLiteral("%1/%2/%3")
        .arg(s.count("SELECT COUNT(*) FROM IvMaster"))
        .arg(s.count("SELECT COUNT(*) FROM IvDetail"))
        .arg(s.count("SELECT COUNT(*) FROM IvHistry"));
}

// Fills the receiving window's fields as typed text (leave-field checks are tested apart).
void fill(TInvNewForm& window, const QString& beginning, const QString& ending,
          const QString& quantity) {
    // The values reach Save exactly as given, so each refusal case meets Save's own checks rather
    // than a check run on leaving a field.
    window.beginning()->setText(beginning);
    window.ending()->setText(ending);
    window.quantity()->setText(quantity);
}

} // namespace

// Each slot builds its own OpenStore and ScriptedMessageBoxes, so no test sees rows written or
// answers queued by another. Slots ending in _data feed rows to the slot of the same name.
class TestInventoryWindows : public QObject {
    Q_OBJECT

private slots:
    void templateSave_data();
    void templateSave();
    void templateQuantitiesOnlyAndAnother();
    void templateKeys();
    void templateDelete();
    void templateClosing();
    void templateNewSavedOnClosing();

    void receiveDetailBatchesInARow();
    void receiptRefused_data();
    void receiptRefused();
    void receiveLeavingABadSerial();
    void receiveScannedSerials();
    void receiveScanOfAnotherSeries();
    void receiveQuantitiesOnly();
    void receiveLargestBatch();
    void receiveClosing();
};

// Each row enters a new template beside a stored PLATES/PL1. An empty message means the save must
// go through. Otherwise it gives the error text and the objectName of the field that must get
// focus.
void TestInventoryWindows::templateSave_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("tagCode");
    QTest::addColumn<QString>("endTemplate");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::addColumn<QString>("focus");
    const QString empty = QStringLiteral("Field cannot be empty");
    // This is the only row whose description and tag code both differ from PLATES/PL1 and whose
    // required fields are all filled.
    QTest::newRow("new") << "STICKERS" << "ST1" << "1zz999" << QString() << QString();
    QTest::newRow("duplicate description")
        << "PLATES" << "XX1" << "1zz999" << "Duplicate Description's are not allowed."
        << "IvDescription";
    // The tag code matches the stored PL1 even though the description is new, so the tag code
    // alone triggers the duplicate check.
    QTest::newRow("duplicate tag code") << "TRUCKS" << "PL1" << "1zz999"
                                        << "Duplicate Tag Code's are not allowed." << "IvTagCode";
    QTest::newRow("no description") << "" << "PL9" << "1zz999" << empty << "IvDescription";
    QTest::newRow("no tag code") << "TRUCKS" << "" << "1zz999" << empty << "IvTagCode";
    // Description and tag code are both new here, so only the empty end mask can cause the
    // refusal.
    QTest::newRow("no end template") << "TRUCKS" << "TR1" << "" << empty << "IvEndTemplate";
}

void TestInventoryWindows::templateSave() {
    QFETCH(QString, description);
    QFETCH(QString, tagCode);
    QFETCH(QString, endTemplate);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // A fresh store for each data row, so a template saved by the "new" row never shows up as a
    // duplicate in a later row.
    OpenStore s;
    ScriptedMessageBoxes boxes;
    makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    TfrmTemplateEdit window(s.dm);
    bringUp(&window);
    // The window opens on the single stored template with its fields shown. Save stays off until
    // something is edited, while New is already on.
    QCOMPARE(window.templateGrid()->model()->rowCount(), 1);
    QCOMPARE(brl::test::cutCells(&window), QStringList());
    QCOMPARE(field(&window, "IvDescription")->text(), QStringLiteral("PLATES"));
    QVERIFY(!button(&window, "SaveButton")->isEnabled());
    QVERIFY(button(&window, "NewButton")->isEnabled());

    // New puts the window into an edit state. The grid and Delete turn off so the clerk cannot
    // move to another row mid-entry. The type defaults to "Serialized with Detail" and the cursor
    // lands in the description.
    button(&window, "NewButton")->click();
    QVERIFY(window.isModified());
    QVERIFY(button(&window, "SaveButton")->isEnabled());
    QVERIFY(!button(&window, "DeleteButton")->isEnabled());
    QVERIFY(!window.templateGrid()->isEnabled());
    QCOMPARE(window.invType()->currentText(), QStringLiteral("Serialized with Detail"));
    QCOMPARE(QApplication::focusWidget(), field(&window, "IvDescription"));

    type(&window, "IvDescription", description);
    type(&window, "IvTagCode", tagCode);
    type(&window, "IvBeginTemplate", QStringLiteral("1aa999"));
    type(&window, "IvEndTemplate", endTemplate);
    // Only an accepted save asks "Add another new template ?", so an answer is queued only for
    // that case. No leaves the window on the row just saved.
    if (message.isEmpty())
        boxes.answer(Answer::No);
    button(&window, "SaveButton")->click();

    if (message.isEmpty()) {
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Add another new template ?")});
        // The default "Serialized with Detail" is stored as IvType 'D', the same code makeTemplate
        // uses.
        QCOMPARE(s.count("SELECT COUNT(*) FROM IvTplate WHERE IvDescription = 'STICKERS' "
                         "AND IvTagCode = 'ST1' AND IvType = 'D' AND IvEndTemplate = '1zz999'"),
                 1);
        // After No, the edit state ends: the grid comes back with both templates and the window
        // shows the new row with a nonzero id.
        QVERIFY(!window.isModified());
        QVERIFY(window.templateGrid()->isEnabled());
        QCOMPARE(window.templateGrid()->model()->rowCount(), 2);
        QVERIFY(window.currentTemplateId() != 0);
        return;
    }
    // A refusal shows exactly one error box and moves focus to the offending field. The window
    // keeps its edit state and the typed description, and IvTplate still holds only PLATES.
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error), QStringList{message});
    // The focus column holds an objectName; toLatin1 turns it into the char pointer that field()
    // takes.
    QCOMPARE(QApplication::focusWidget(), field(&window, focus.toLatin1().constData()));
    QVERIFY(window.isModified());
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvTplate"), 1);
    QCOMPARE(field(&window, "IvDescription")->text(), description);
}

void TestInventoryWindows::templateQuantitiesOnlyAndAnother() {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    const TemplateRow plates = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    TfrmTemplateEdit window(s.dm);
    bringUp(&window);

    // Re-saving a template with its own description and tag code is no duplicate.
    type(&window, "IvTagType", QStringLiteral("Y"));
    QVERIFY(window.isModified());
    button(&window, "SaveButton")->click();
    // No box at all appears: the "Add another" question only follows saving a new row, never an
    // edit to an existing one.
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(s.dm.templateRow(plates.TemplateIdCode)->IvTagType, QStringLiteral("Y"));

    // "Quantities Only" needs no masks and no tag type; Yes starts the next one.
    button(&window, "NewButton")->click();
    type(&window, "IvDescription", QStringLiteral("TITLE FORMS"));
    type(&window, "IvTagCode", QStringLiteral("TF"));
    // One Down from the default "Serialized with Detail" lands on "Quantities Only", so this step
    // depends on the order of the type list.
    window.invType()->setFocus();
    QTest::keyClick(window.invType(), Qt::Key_Down);
    QCOMPARE(window.invType()->currentText(), QStringLiteral("Quantities Only"));
    boxes.answer(Answer::Yes);
    button(&window, "SaveButton")->click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Add another new template ?")});
    // COALESCE makes NULL and empty text compare equal, so the check holds whichever of the two
    // the save writes for the unused begin mask and tag type.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvTplate WHERE IvDescription = 'TITLE FORMS' AND "
                     "IvType = 'Q' AND COALESCE(IvBeginTemplate, '') = '' AND COALESCE(IvTagType, '') = ''"),
             1);
    // Yes starts the next new template at once: the window is modified, has no id yet (0) and has
    // a cleared description.
    QVERIFY(window.isModified());
    QCOMPARE(window.currentTemplateId(), 0);
    QCOMPARE(field(&window, "IvDescription")->text(), QString());

    // Cancel drops the new row and shows a stored one again.
    button(&window, "CancelButton")->click();
    QVERIFY(!window.isModified());
    QVERIFY(window.currentTemplateId() != 0);
    // Two rows remain: Cancel dropped only the unsaved new entry, and TITLE FORMS stays stored.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvTplate"), 2);
    keepShot(&window, QStringLiteral("templates"));
}

void TestInventoryWindows::templateKeys() {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    TfrmTemplateEdit window(s.dm);
    // With no templates stored, typing into any field starts a new one rather than editing a row.
    bringUp(&window);
    // An empty table: typing starts a new template.
    type(&window, "IvBeginTemplate", QStringLiteral("10 a#&Z@9x"));
    QCOMPARE(field(&window, "IvBeginTemplate")->text(), QStringLiteral("1aZ@9x"));
    QVERIFY(window.isModified());
    // The description field upper-cases letters and drops '#' and '&' but keeps the space, so
    // "a#b&c d" becomes "ABC D".
    type(&window, "IvDescription", QStringLiteral("a#b&c d"));
    QCOMPARE(field(&window, "IvDescription")->text(), QStringLiteral("ABC D"));
    // Forty characters typed stop at 30 in the description. The tag code below stops at five
    // characters, so "abcdefg" becomes "ABCDE".
    type(&window, "IvDescription", QString(40, QLatin1Char('W')));
    QCOMPARE(field(&window, "IvDescription")->text().size(), 30);
    type(&window, "IvTagCode", QStringLiteral("abcdefg"));
    QCOMPARE(field(&window, "IvTagCode")->text(), QStringLiteral("ABCDE"));
    // A pasted mask holding a character the field refuses is refused whole.
    field(&window, "IvEndTemplate")->setFocus();
    // insert() acts like a paste. "1 0" holds a space and a '0', both refused in this field, and
    // the whole insert is dropped rather than just those characters.
    field(&window, "IvEndTemplate")->insert(QStringLiteral("1 0"));
    QCOMPARE(field(&window, "IvEndTemplate")->text(), QString());
}

void TestInventoryWindows::templateDelete() {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    const TemplateRow used = makeTemplate(s.dm, QStringLiteral("A PLATES"), QStringLiteral("PL1"));
    const TemplateRow unused = makeTemplate(s.dm, QStringLiteral("B STICKERS"), QStringLiteral("ST"));
    // Receiving one serial under A PLATES puts that template in use; an empty refusal means the
    // receipt was accepted.
    QVERIFY(!ReceiveBatch(s.dm, used, QStringLiteral("1AB000"), QStringLiteral("1AB000"), 1, Clerk, 1)
                 .refusal);
    TfrmTemplateEdit window(s.dm);
    bringUp(&window);
    // The window opens on A PLATES, the template that now has inventory.
    QCOMPARE(window.currentTemplateId(), used.TemplateIdCode);
    // In Qt button text, '&' marks the next letter as the Alt shortcut, here Alt+E.
    QCOMPARE(button(&window, "DeleteButton")->text(), QStringLiteral("D&elete"));
    button(&window, "DeleteButton")->click();
    // A template in use gets an information box instead of a question, and both rows stay.
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information),
             QStringList{QStringLiteral("You cannot delete a template that is in use")});
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvTplate"), 2);

    window.selectTemplate(unused.TemplateIdCode);
    QCOMPARE(field(&window, "IvDescription")->text(), QStringLiteral("B STICKERS"));
    // Clearing the boxes first means the next texts() holds only this delete's question. No must
    // leave both rows in place.
    boxes.clear();
    boxes.answer(Answer::No);
    button(&window, "DeleteButton")->click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Delete B STICKERS")});
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvTplate"), 2);
    boxes.answer(Answer::Yes);
    button(&window, "DeleteButton")->click();
    // After Yes the grid reloads with one row and moves to the remaining template.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvTplate"), 1);
    QCOMPARE(window.templateGrid()->model()->rowCount(), 1);
    QCOMPARE(window.currentTemplateId(), used.TemplateIdCode);
}

void TestInventoryWindows::templateClosing() {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    TfrmTemplateEdit window(s.dm);
    bringUp(&window);
    type(&window, "IvDescription", QStringLiteral("RENAMED"));
    // Cancel on "Save changes ?" keeps the window open with the unsaved rename still in the field.
    boxes.answer(Answer::Cancel);
    button(&window, "ExitButton")->click();
    QVERIFY(window.isVisible());
    QCOMPARE(field(&window, "IvDescription")->text(), QStringLiteral("RENAMED"));
    // Yes with a refused save stays open too.
    type(&window, "IvDescription", QString());
    boxes.answer(Answer::Yes);
    button(&window, "ExitButton")->click();
    QVERIFY(window.isVisible());
    QCOMPARE(boxes.texts().last(), QStringLiteral("Field cannot be empty"));
    // Alt+X, Yes: saved and closed, without asking for another.
    type(&window, "IvDescription", QStringLiteral("RENAMED"));
    boxes.clear();
    boxes.answer(Answer::Yes);
    // Alt+X reaches Exit from inside a field. Because this edits an existing row, only "Save
    // changes ?" is asked, and the rename is stored.
    QTest::keyClick(field(&window, "IvDescription"), Qt::Key_X, Qt::AltModifier);
    QVERIFY(!window.isVisible());
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Save changes ?")});
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvTplate WHERE IvDescription = 'RENAMED'"), 1);
}

void TestInventoryWindows::templateNewSavedOnClosing() {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    TfrmTemplateEdit window(s.dm);
    bringUp(&window);
    // Starts a new template through New and fills the four required fields with a distinct
    // description and tag code.
    const auto enterNew = [&](const QString& description, const QString& tag) {
        button(&window, "NewButton")->click();
        type(&window, "IvDescription", description);
        type(&window, "IvTagCode", tag);
        type(&window, "IvBeginTemplate", QStringLiteral("1aa999"));
        type(&window, "IvEndTemplate", QStringLiteral("1zz999"));
    };
    // The close box: saved, and another offered; Yes stays open on a new one.
    enterNew(QStringLiteral("STICKERS"), QStringLiteral("ST1"));
    // Answers are used in order: the first Yes is for "Save changes ?", the second for "Add
    // another new template ?".
    boxes.answer(Answer::Yes);
    boxes.answer(Answer::Yes);
    // close() goes through the window's close handling, so it asks the same questions as the close
    // box.
    window.close();
    QCOMPARE(boxes.texts(), (QStringList{"Save changes ?", "Add another new template ?"}));
    // Yes to another keeps the window open on a fresh entry with no id, and STICKERS is already
    // stored.
    QVERIFY(window.isVisible());
    QVERIFY(window.isModified());
    QCOMPARE(window.currentTemplateId(), 0);
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvTplate WHERE IvDescription = 'STICKERS'"), 1);
    // No closes.
    type(&window, "IvDescription", QStringLiteral("DECALS"));
    type(&window, "IvTagCode", QStringLiteral("DE1"));
    type(&window, "IvBeginTemplate", QStringLiteral("1aa999"));
    type(&window, "IvEndTemplate", QStringLiteral("1zz999"));
    boxes.clear();
    boxes.answer(Answer::Yes);
    // Yes saves DECALS; No to another lets the close go through.
    boxes.answer(Answer::No);
    window.close();
    QCOMPARE(boxes.texts(), (QStringList{"Save changes ?", "Add another new template ?"}));
    QVERIFY(!window.isVisible());
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvTplate WHERE IvDescription = 'DECALS'"), 1);
    // Leaving through Exit saves without offering another.
    bringUp(&window);
    enterNew(QStringLiteral("TITLES"), QStringLiteral("TT1"));
    boxes.clear();
    boxes.answer(Answer::Yes);
    button(&window, "ExitButton")->click();
    // Leaving through Exit asks only "Save changes ?", even for a new row, and then closes.
    QCOMPARE(boxes.texts(), QStringList{"Save changes ?"});
    QVERIFY(!window.isVisible());
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvTplate WHERE IvDescription = 'TITLES'"), 1);
}

void TestInventoryWindows::receiveDetailBatchesInARow() {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    const TemplateRow plates = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    // The window opens with the PLATES id preselected, and the series list, both masks and the
    // units label all come from it.
    TInvNewForm window(s.dm, Clerk, plates.TemplateIdCode);
    bringUp(&window);
    QCOMPARE(window.series()->currentText(), QStringLiteral("PLATES"));
    QCOMPARE(window.beginMask()->text(), QStringLiteral("1aa999"));
    QCOMPARE(window.endMask()->text(), QStringLiteral("1zz999"));
    QCOMPARE(child<QLabel>(&window, "Units")->text(), QStringLiteral("(Units)"));
    QVERIFY(!window.saveButton()->isEnabled());

    // A lower-case serial typed in is stored upper-cased, "1ab998" to "1AB998".
    type(&window, "BeginningSerial", QStringLiteral("1ab998"));
    QCOMPARE(window.beginning()->text(), QStringLiteral("1AB998"));
    type(&window, "EndingSerial", QStringLiteral("1AC002"));
    // Both serials alone are not enough; Save turns on only once a quantity is typed as well.
    QVERIFY(!window.saveButton()->isEnabled());
    type(&window, "Quantity", QStringLiteral("5"));
    QVERIFY(window.saveButton()->isEnabled());
    keepShot(&window, QStringLiteral("receiving"));
    // The spy is attached before the click so the emission from this save is counted.
    QSignalSpy received(&window, &TInvNewForm::received);
    window.saveButton()->click();
    QCOMPARE(boxes.texts(), QStringList());
    // 1AB998 to 1AC002 spans five serials, carrying from B into C. That gives one master row, five
    // detail rows and five history rows.
    QCOMPARE(tableState(s), QStringLiteral("1/5/5"));
    const int first = window.lastMasterId();
    QVERIFY(first != 0);
    // The window says what came in, and the vault list hears of it at once.
    QCOMPARE(window.receivedLabel()->text(),
             QStringLiteral("Received: PLATES 1AB998 - 1AC002, 5 items."));
    QCOMPARE(received.count(), 1);
    // The signal's first argument is the new master id, the same value lastMasterId reports.
    QCOMPARE(received.front().front().toInt(), first);
    keepShot(&window, QStringLiteral("receiving-received"));
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvMaster WHERE IvSerialBeg = '1AB998' AND "
                     "IvSerialEnd = '1AC002' AND IvCount = 5 AND IvAvailable = 5 AND "
                     "IvClerk = 'ANNA' AND IvCounty = 7"),
             1);
    // Every received serial becomes a detail row with status 'A' and IvGroupID -1.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'A' AND IvGroupID = -1 AND "
                     "IvSerial IN ('1AB998','1AB999','1AC000','1AC001','1AC002')"),
             5);
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvHistry WHERE IvNewStat = 'A'"), 5);
    // Ready for the next batch of the same series.
    QCOMPARE(window.series()->currentText(), QStringLiteral("PLATES"));
    // After a receipt, the serials clear and the quantity resets to "0". The series stays chosen
    // and focus goes back to the series list.
    QCOMPARE(window.beginning()->text(), QString());
    QCOMPARE(window.quantity()->text(), QStringLiteral("0"));
    QVERIFY(!window.saveButton()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window.series()));

    type(&window, "BeginningSerial", QStringLiteral("1AC003"));
    type(&window, "EndingSerial", QStringLiteral("1AC003"));
    type(&window, "Quantity", QStringLiteral("1"));
    window.saveButton()->click();
    // A one-serial batch adds one row to each table, and the new master id is larger than the
    // first.
    QCOMPARE(tableState(s), QStringLiteral("2/6/6"));
    QVERIFY(window.lastMasterId() > first);
    QCOMPARE(window.receivedLabel()->text(),
             QStringLiteral("Received: PLATES 1AC003 - 1AC003, 1 item."));
    QCOMPARE(received.count(), 2);
    // Nothing typed since: closing asks nothing.
    button(&window, "ExitButton")->click();
    QVERIFY(!window.isVisible());
    QCOMPARE(boxes.texts(), QStringList());
}

// Each row runs against a stored batch 1AA003 to 1AA012. It gives the information text and the
// objectName of the field that must get focus.
void TestInventoryWindows::receiptRefused_data() {
    QTest::addColumn<QString>("beginning");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("beginning format")
        << "2AB999" << "2AC000" << "2"
        << "The beginning serial does not match the required format." << "BeginningSerial";
    // 1AQ999 fails the mask check, while 1AO999 passes in receiveLeavingABadSerial.
    QTest::newRow("ending format") << "1AB999" << "1AQ999" << "2"
                                   << "The ending serial does not match the required format."
                                   << "EndingSerial";
    // Five serials counted from 1AB998 end at 1AC002, not 1AC003, and the message names the ending
    // that would fit.
    QTest::newRow("ending not counted")
        << "1AB998" << "1AC003" << "5"
        << "The ending serial number should be 1AC002 using a batch count of 5." << "EndingSerial";
    // This range starts inside the stored 1AA003 to 1AA012; the next row's 1AA000 to 1AA019
    // encloses it entirely. Both get the same duplicate-inventory refusal, with focus on the
    // beginning serial.
    QTest::newRow("starts inside")
        << "1AA005" << "1AA014" << "10"
        << "Using the beginning serial and ending serial specified, duplicate inventory would be "
           "generated."
        << "BeginningSerial";
    QTest::newRow("encloses")
        << "1AA000" << "1AA019" << "20"
        << "Using the beginning serial and ending serial specified, duplicate inventory would be "
           "generated."
        << "BeginningSerial";
    // The quantity limit is checked even for a single serial; 10001 is one over the 10000 allowed.
    QTest::newRow("too many") << "1AB000" << "1AB000" << "10001"
                              << "The quantity must be from 1 to 10000." << "Quantity";
}

void TestInventoryWindows::receiptRefused() {
    QFETCH(QString, beginning);
    QFETCH(QString, ending);
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    OpenStore s;
    ScriptedMessageBoxes boxes;
    const TemplateRow plates = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    // The stored batch is received directly, without the window, so the overlap cases have
    // something to collide with.
    QVERIFY(!ReceiveBatch(s.dm, plates, QStringLiteral("1AA003"), QStringLiteral("1AA012"), 10,
                          Clerk, 1)
                 .refusal);
    // The table counts are snapshotted before the window opens and compared after the refusal to
    // prove nothing was written.
    const QString before = tableState(s);
    TInvNewForm window(s.dm, Clerk, plates.TemplateIdCode);
    bringUp(&window);
    fill(window, beginning, ending, quantity);
    // Save is on because all three fields hold text, so the refusal must come from Save's own
    // checks.
    QVERIFY(window.saveButton()->isEnabled());
    window.saveButton()->click();
    // Every refusal is an information box. Focus moves to the named field, no rows are written, no
    // master id is set, and the typed text stays.
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information), QStringList{message});
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(tableState(s), before);
    QCOMPARE(window.lastMasterId(), 0);
    QCOMPARE(window.beginning()->text(), beginning);
    QCOMPARE(window.quantity()->text(), quantity);
}

void TestInventoryWindows::receiveLeavingABadSerial() {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    const TemplateRow plates = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    TInvNewForm window(s.dm, Clerk, plates.TemplateIdCode);
    bringUp(&window);
    type(&window, "BeginningSerial", QStringLiteral("1AQ999"));
    // Tab away from a serial that fails the mask shows the format message and puts the cursor back
    // in the field.
    QTest::keyClick(window.beginning(), Qt::Key_Tab);
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("The beginning serial does not match the required format.")});
    // QTRY_COMPARE keeps polling, because focus may only come back after queued events have run.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window.beginning()));
    // Enter moves on from a serial that fits.
    type(&window, "BeginningSerial", QStringLiteral("1AO999"));
    // Return from a serial that fits moves the cursor to the ending serial with no new box.
    // processEvents lets that move finish first.
    QTest::keyClick(window.beginning(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(boxes.texts().size(), 1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window.ending()));
}

namespace {
// A handheld scanner types the serial and Enter, as the key events here do.
void scan(QWidget* field, const QString& serial) {
    field->setFocus();
    QTest::keyClicks(field, serial);
    QTest::keyClick(field, Qt::Key_Return);
    // Running pending events lets any focus move or recount triggered by Return finish before the
    // caller checks.
    QCoreApplication::processEvents();
}
} // namespace

void TestInventoryWindows::receiveScannedSerials() {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    const TemplateRow plates = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    TInvNewForm window(s.dm, Clerk, plates.TemplateIdCode);
    bringUp(&window);
    // The first serial moves the cursor on; the last one fills the quantity by counting
    // through the mask (1AB998, 1AB999, 1AC000, 1AC001, 1AC002: the carry into the letters).
    scan(window.beginning(), QStringLiteral("1AB998"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window.ending()));
    scan(window.ending(), QStringLiteral("1AC002"));
    QCOMPARE(window.quantity()->text(), QStringLiteral("5"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window.quantity()));
    QCOMPARE(boxes.texts(), QStringList());
    // The clerk can still change it: Save then holds the count against the serials as ever.
    QTest::keyClicks(window.quantity(), QStringLiteral("4"));
    QCOMPARE(window.quantity()->text(), QStringLiteral("4"));
    window.saveButton()->click();
    // A count of 4 from 1AB998 should end at 1AC001, so Save refuses the scanned 1AC002 and writes
    // nothing.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral(
                                "The ending serial number should be 1AC001 using a batch count of 4.")});
    QCOMPARE(tableState(s), QStringLiteral("0/0/0"));
    // Putting back the counted 5 lets the same serials save as one master, five details and five
    // history rows.
    window.quantity()->setText(QStringLiteral("5"));
    window.saveButton()->click();
    QCOMPARE(tableState(s), QStringLiteral("1/5/5"));

    // An ending serial before the beginning cannot be counted: the quantity stays as it was.
    scan(window.beginning(), QStringLiteral("1BA010"));
    window.quantity()->setText(QStringLiteral("7"));
    scan(window.ending(), QStringLiteral("1BA001"));
    QCOMPARE(window.quantity()->text(), QStringLiteral("7"));
}

void TestInventoryWindows::receiveScanOfAnotherSeries() {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    const TemplateRow plates = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    TInvNewForm window(s.dm, Clerk, plates.TemplateIdCode);
    bringUp(&window);
    scan(window.beginning(), QStringLiteral("1AB001"));
    window.quantity()->setText(QStringLiteral("3"));
    // A sticker's serial read into the plates' ending serial: refused with the masks shown,
    // the cursor stays for the next scan, and nothing else changes.
    scan(window.ending(), QStringLiteral("ST12345"));
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("The ending serial does not match the required format.\n\n"
                                        "Required format: 1aa999 to 1zz999")});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window.ending()));
    // The refused scan stays selected, so the next scan's keystrokes overwrite it instead of
    // adding to it.
    QCOMPARE(window.ending()->selectedText(), QStringLiteral("ST12345"));
    QCOMPARE(window.beginning()->text(), QStringLiteral("1AB001"));
    QCOMPARE(window.quantity()->text(), QStringLiteral("3"));
    // The next scan takes the place of the refused one.
    scan(window.ending(), QStringLiteral("1AB003"));
    QCOMPARE(window.ending()->text(), QStringLiteral("1AB003"));
    QCOMPARE(window.quantity()->text(), QStringLiteral("3"));
    QCOMPARE(boxes.texts().size(), 1);
    QCOMPARE(tableState(s), QStringLiteral("0/0/0"));
}

void TestInventoryWindows::receiveQuantitiesOnly() {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    makeTemplate(s.dm, QStringLiteral("A PLATES"), QStringLiteral("PL1"));
    // A "Q" template made with empty masks.
    const TemplateRow titles = makeTemplate(s.dm, QStringLiteral("TITLES"), QStringLiteral("TF"),
                                            QStringLiteral("Q"), QString(), QString());
    // An id of 0 opens with no series chosen (index -1), so the serial and quantity fields start
    // off.
    TInvNewForm window(s.dm, Clerk, 0);
    bringUp(&window);
    QCOMPARE(window.series()->currentIndex(), -1);
    QVERIFY(!window.beginning()->isEnabled());
    QVERIFY(!window.quantity()->isEnabled());
    window.series()->setFocus();
    // From index -1, the first Down picks the first entry; each further Down moves one on.
    QTest::keyClick(window.series(), Qt::Key_Down); // A PLATES
    QTest::keyClick(window.series(), Qt::Key_Down); // TITLES
    QCOMPARE(window.series()->currentText(), QStringLiteral("TITLES"));
    QVERIFY(window.quantity()->isEnabled());
    // Leaving the list of a "Q" series goes straight to the quantity.
    QTest::keyClick(window.series(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window.quantity()));
    QTest::keyClicks(window.quantity(), QStringLiteral("250"));
    QVERIFY(window.saveButton()->isEnabled());
    window.saveButton()->click();
    QCOMPARE(boxes.texts(), QStringList());
    // A quantities-only receipt records 'N/A' for both serials and writes no detail rows.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvMaster WHERE IvSerialBeg = 'N/A' AND "
                     "IvSerialEnd = 'N/A' AND IvCount = 250"),
             1);
    QCOMPARE(window.receivedLabel()->text(), QStringLiteral("Received: TITLES, 250 items."));
    // IvMaster holds exactly one row here, so this query's single value is that row's TemplateID,
    // which must be the TITLES template.
    QCOMPARE(s.count("SELECT TemplateID FROM IvMaster"), titles.TemplateIdCode);
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvDetail"), 0);

    // Typing in the list opens it at the series typed.
    window.series()->setFocus();
    // A letter key opens the list at the first series starting with it. hidePopup closes the list
    // again before the test ends.
    QTest::keyClick(window.series(), Qt::Key_A);
    QVERIFY(window.series()->view()->isVisible());
    QCOMPARE(window.series()->view()->currentIndex().data().toString(), QStringLiteral("A PLATES"));
    window.series()->hidePopup();
}

void TestInventoryWindows::receiveLargestBatch() {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    const TemplateRow plates = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    TInvNewForm window(s.dm, Clerk, plates.TemplateIdCode);
    bringUp(&window);
    // 1AB000 to 1AL999 counts to the 10000 typed, the largest quantity Save allows.
    fill(window, QStringLiteral("1AB000"), QStringLiteral("1AL999"), QStringLiteral("10000"));
    window.saveButton()->click();
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(tableState(s), QStringLiteral("1/10000/10000"));
    // All 10000 detail rows carry different serials.
    QCOMPARE(s.count("SELECT COUNT(DISTINCT IvSerial) FROM IvDetail"), 10000);
    // The hourglass and the controls come back once the batch is in.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(window.series()->isEnabled());
    QVERIFY(window.beginning()->isEnabled());
    QVERIFY(button(&window, "ExitButton")->isEnabled());
}

void TestInventoryWindows::receiveClosing() {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    const TemplateRow plates = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    TInvNewForm window(s.dm, Clerk, plates.TemplateIdCode);
    bringUp(&window);
    type(&window, "Quantity", QStringLiteral("3"));
    boxes.answer(Answer::Cancel);
    // Escape asks the same "Save changes ?" as Exit. Cancel keeps the window open with the typed
    // quantity.
    QTest::keyClick(window.quantity(), Qt::Key_Escape);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Save changes ?")});
    QVERIFY(window.isVisible());
    QCOMPARE(window.quantity()->text(), QStringLiteral("3"));
    // Yes runs Save with its checks; a refusal keeps what was typed.
    boxes.answer(Answer::Yes);
    button(&window, "ExitButton")->click();
    QVERIFY(window.isVisible());
    QCOMPARE(boxes.texts().last(),
             QStringLiteral("The beginning serial does not match the required format."));
    // Yes with a good batch receives it and closes.
    fill(window, QStringLiteral("1AB000"), QStringLiteral("1AB002"), QStringLiteral("3"));
    boxes.answer(Answer::Yes);
    QTest::keyClick(window.quantity(), Qt::Key_X, Qt::AltModifier);
    QVERIFY(!window.isVisible());
    QCOMPARE(tableState(s), QStringLiteral("1/3/3"));
    QVERIFY(window.lastMasterId() != 0);
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot in turn.
QTEST_MAIN(TestInventoryWindows)
#include "tst_inventorywindows.moc"
