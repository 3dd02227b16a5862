// The vault inventory list, its status dialog and the item history window, driven offscreen on
// real table files; and the frame's single vault list.
#include "GridFit.h"
#include "WindowShots.h"
#include "ReceiveFixture.h"
#include "../store/OpenStore.h"
#include "../toolkit/RecordingReportDevices.h"
#include "ScriptedMessageBoxes.h"
#include "WindowDriving.h"

#include "inventory/DlrInvStatusChange.h"
#include "inventory/HistoryDtl.h"
#include "inventory/Inv_List.h"
#include "inventory/core/Receiving.h"
#include "inventory/core/VaultBatches.h"
#include "inventory/core/VaultQueries.h"
#include "shell/BR_Main.h"
#include "shell/core/Clerk.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/DataGrid.h"
#include "toolkit/SqlGridModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace brl;
using brl::test::onNextModal;
using brl::test::receive;
using brl::test::OpenStore;
using brl::test::ScriptedMessageBoxes;

namespace {

// Clerk name handed to every list window; the Update Detail checks later find it in
// IvDetail.IvClerk and in the history window's Clerk column.
const QString Clerk = QStringLiteral("ANNA");

// Fills a series with fixed type, tag type, serial templates and county, and varies only
// description and tag code, then posts it. Callers read TemplateIdCode from the returned row, so
// it is returned after posting.
TemplateRow makeTemplate(TDM1& dm, const QString& description, const QString& tagCode) {
    TemplateRow t;
    t.IvDescription = description;
    t.IvTagCode = tagCode;
    t.IvType = QStringLiteral("D");
    t.IvTagType = QStringLiteral("A");
    t.IvBeginTemplate = QStringLiteral("1aa999");
    t.IvEndTemplate = QStringLiteral("1zz999");
    t.IvCounty = 7;
    dm.postTemplate(t);
    return t;
}

// A printer that notes whether the Print button was on while it printed.
struct PrintWatch final : ReportDevices {
    // Keeps the Print button so print() can read its state at the moment the report goes to the
    // printer.
    explicit PrintWatch(QPushButton* button) : button(button) {}
    bool print(const ReportJob&, int, bool, QWidget*) override {
        printed = true;
        // Sampled inside print(), so it shows the button's state while printing rather than before
        // or after the click.
        enabledWhilePrinting = button->isEnabled();
        return true;
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        // An empty name means no file was chosen.
        return {};
    }
    QPushButton* button;
    bool printed = false;
    // Starts true so the check `printed && !enabledWhilePrinting` fails unless a print really ran
    // with the button off.
    bool enabledWhilePrinting = true;
    // Declared last, so it is built after button and the flags it reports into. The history print
    // check relies on it making this watch the devices that receive the print while the watch
    // lives.
    InstallReportDevices installed{*this};
};

// Chooses a line of the status dialog (or cancels it with -1) and records its lines.
void chooseStatus(int line, QStringList* lines = nullptr) {
    // The handler has to be queued before the click that opens the dialog, because that click does
    // not return until the modal dialog is closed.
    onNextModal([line, lines](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmStatusSelect*>(modal);
        QVERIFY(dialog);
        if (lines)
            for (int i = 0; dialog->lineButton(i); ++i)
                lines->append(dialog->lineButton(i)->text());
        // A negative line cancels, so nothing changes; updateDetailThroughStatusDialog passes -1
        // for this.
        if (line < 0) {
            dialog->cancelButton()->click();
            return;
        }
        // A line is checked first because Ok with no line chosen gives no chosen line (see
        // statusDialogLines).
        dialog->lineButton(line)->setChecked(true);
        dialog->okButton()->click();
    });
}

// Closes the next modal window, keeping its caption.
void closeNextModal(QString* caption) {
    // Used before a search or Detail that opens the history window; closing it lets the blocked
    // click or key press return, and the caption is the only thing checked.
    onNextModal([caption](QWidget* modal) {
        *caption = modal->windowTitle();
        modal->close();
    });
}

// Two series (PLATES with two batches, TITLES with one) and a list window on them.
struct Vault {
    // Members are built in declaration order: the store first, then both series, then the batches
    // that need them, and the window last in the constructor, so the window reads all three
    // batches.
    OpenStore store;
    TemplateRow plates = makeTemplate(store.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    TemplateRow titles = makeTemplate(store.dm, QStringLiteral("TITLES"), QStringLiteral("TI1"));
    // 1AB100–1AB109 is 10 serials, 1AC200–1AC204 is 5 and 1TT500–1TT519 is 20; the counts passed
    // must match these ranges.
    int platesFirst = receive(store.dm, plates, QStringLiteral("1AB100"), QStringLiteral("1AB109"), 10);
    int platesSecond = receive(store.dm, plates, QStringLiteral("1AC200"), QStringLiteral("1AC204"), 5);
    int titlesBatch = receive(store.dm, titles, QStringLiteral("1TT500"), QStringLiteral("1TT519"), 20);
    // The password hook returns this flag, and passwordAsked counts the calls, so a test can
    // refuse the password and see that it was asked once.
    bool passwordAccepted = true;
    int passwordAsked = 0;
    std::unique_ptr<TfrmInvList> window;

    // Only askSupportPassword is set by default. The `more` callback can add receive or
    // editTemplates, and listsMoveTogether shows that the Receive and template buttons stay off
    // when these actions are not set.
    explicit Vault(const std::function<void(InvListActions&)>& more = {}) {
        InvListActions actions;
        actions.askSupportPassword = [this](QWidget*) {
            ++passwordAsked;
            return passwordAccepted;
        };
        if (more)
            more(actions);
        window = std::make_unique<TfrmInvList>(store.dm, Clerk, std::move(actions));
        window->show();
    }

    // store.count takes a C string, so the SQL is passed as UTF-8 bytes.
    int count(const QString& sql) { return store.count(sql.toUtf8().constData()); }
    // value(0) on an empty result gives an empty string, so a missing serial reads as "".
    QString status(const QString& serial) {
        return test::firstColumn(store.dm.connection(),
                                 QStringLiteral("SELECT IvStat FROM IvDetail WHERE IvSerial = ?"), {serial})
            .value(0);
    }
    // Reads IvAvailable from IvMaster; a null count comes back as -1.
    int available(int masterId) { return BatchRow(store.dm.connection(), masterId)->IvAvailable.value_or(-1); }
    QString serialAt(int row) {
        return window->itemRows()->value(row, QStringLiteral("IvSerial")).toString();
    }
    // Clears the selection first so only the given rows end up selected, in the given order;
    // selectedRowsInOrder later reports that order.
    void selectItems(const QList<int>& rows) {
        window->itemGrid()->unselectAllRows();
        for (int row : rows)
            window->itemGrid()->selectionModel()->select(
                window->itemRows()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Update Detail to a line of the vault list on the given rows.
    void updateDetail(const QList<int>& rows, int line) {
        selectItems(rows);
        QVERIFY(window->button("UpdateDetailButton")->isEnabled());
        chooseStatus(line);
        window->button("UpdateDetailButton")->click();
    }
};

} // namespace

// Runs `open` and closes the modal window it opens; that window's caption, empty when none
// opened.
QString captionOfModalOpenedBy(const std::function<void()>& open) {
    // open() blocks inside the modal's own event loop, so the timer polls from inside that loop
    // every 20 ms, up to 100 more tries (about two seconds). It then reads and closes the active
    // modal window, which lets open() return.
    QString caption;
    std::function<void(int)> poll = [&](int tries) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            caption = modal->windowTitle();
            modal->close();
        } else if (tries > 0) {
            QTimer::singleShot(20, [&poll, tries] { poll(tries - 1); });
        }
    };
    // The first poll is queued before open() so it is waiting when the modal loop starts.
    QTimer::singleShot(20, [&poll] { poll(100); });
    open();
    return caption;
}

class TestVaultList : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function; frameKeepsOneVaultList sets "ABC", so the clerk id is
    // cleared before every test.
    void init() { setClerkId(QString()); }
    void listsMoveTogether();
    void deleteBatch();
    void returnBatch();
    void updateDetailThroughStatusDialog();
    void statusDialogLines();
    void activationRereadsItems();
    void receiveAndTemplatesMoveToWhatChanged();
    void altXCloses();
    void searchMovesListsAndOpensHistory();
    void scansSearchOneAfterAnother();
    void historyWindowShowsAndPrints();
    void frameKeepsOneVaultList();
};

void TestVaultList::listsMoveTogether() {
    ScriptedMessageBoxes boxes;
    Vault v;
    TfrmInvList& w = *v.window;
    QCOMPARE(w.windowTitle(), QString("Vault Inventory List"));
    // Description order: PLATES first, on its first batch and that batch's first item.
    QCOMPARE(w.currentTemplateId(), v.plates.TemplateIdCode);
    QCOMPARE(w.batchRows()->rowCount(), 2);
    QCOMPARE(w.currentMasterId(), v.platesFirst);
    QCOMPARE(w.itemRows()->rowCount(), 10);
    QCOMPARE(v.serialAt(0), QString("1AB100"));
    // Column 1 shows the status as a word, not its letter code.
    QCOMPARE(w.itemRows()->data(w.itemRows()->index(0, 1)).toString(), QString("Available"));

    // Choosing a batch reloads the items, and choosing a series reloads both its batches and their
    // items.
    w.batchGrid()->selectRow(1);
    QCOMPARE(w.currentMasterId(), v.platesSecond);
    QCOMPARE(w.itemRows()->rowCount(), 5);
    w.templateGrid()->selectRow(1);
    QCOMPARE(w.currentTemplateId(), v.titles.TemplateIdCode);
    QCOMPARE(w.currentMasterId(), v.titlesBatch);
    QCOMPARE(w.itemRows()->rowCount(), 20);

    // Update Detail follows the items' selection; the missing actions leave their buttons off.
    QVERIFY(!w.button("UpdateDetailButton")->isEnabled());
    w.itemGrid()->selectAllRows();
    QVERIFY(w.button("UpdateDetailButton")->isEnabled());
    QCOMPARE(w.itemGrid()->selectedRowsInOrder().size(), 20);
    w.itemGrid()->unselectAllRows();
    QVERIFY(!w.button("UpdateDetailButton")->isEnabled());
    QVERIFY(!w.button("ReceiveButton")->isEnabled());
    QVERIFY(!w.button("TypeOfInventoryLink")->isEnabled());

    // The available count of the series, and of a series without batches.
    w.button("MasterVaultLink")->click();
    // "AAA EMPTY" sorts before PLATES, so after the refresh it is row 0. fetchMore makes the model
    // read the new row.
    makeTemplate(v.store.dm, QStringLiteral("AAA EMPTY"), QStringLiteral("EM1"));
    w.templateRows()->refresh();
    w.templateRows()->fetchMore({});
    w.templateGrid()->selectRow(0);
    QCOMPARE(w.batchRows()->rowCount(), 0);
    QCOMPARE(w.itemRows()->rowCount(), 0);
    w.button("MasterVaultLink")->click();
    // The series without batches reports a count of 0.
    QCOMPARE(boxes.texts(), (QStringList{"20 TITLES Available", "0  Available"}));
    // A picture of the window for a look at it, when asked to.
    if (const QByteArray shot = qgetenv("BRL_SHOT"); !shot.isEmpty()) {
        w.templateGrid()->selectRow(1);
        w.resize(900, 520);
        w.itemGrid()->selectionModel()->select(w.itemRows()->index(2, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.grab().save(QString::fromLocal8Bit(shot));
    }
}

void TestVaultList::deleteBatch() {
    ScriptedMessageBoxes boxes;
    Vault v;
    TfrmInvList& w = *v.window;
    QPushButton* remove = w.button("DeleteButton");
    // One damaged item: the batch is in use.
    v.updateDetail({3}, 1);
    QCOMPARE(v.status("1AB103"), QString("D"));
    QCOMPARE(v.available(v.platesFirst), 9);
    // A batch with any item out of Available is refused with a warning, and no question is asked.
    remove->click();
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Warning),
             QStringList{"Cannot delete inventory that is in use"});
    // Back to Available through Update Detail: deletable again; No keeps it, Yes deletes it.
    QVERIFY(w.itemGrid()->selectionModel()->selectedRows().isEmpty());
    v.updateDetail({3}, 0);
    QCOMPARE(v.available(v.platesFirst), 10);
    // Taken before deleting, to show below that deleting a batch keeps its history rows.
    const int history = v.count("SELECT COUNT(*) FROM IvHistry");
    boxes.clear();
    // The scripted answers are used in order: No for this click, then Yes for each later delete.
    boxes.answer(Answer::No);
    remove->click();
    QCOMPARE(boxes.texts(), QStringList{"Delete ?\n\nPLATES\n1AB100 - 1AB109"});
    QVERIFY(BatchRow(v.store.dm.connection(), v.platesFirst));
    boxes.answer(Answer::Yes);
    remove->click();
    QVERIFY(!BatchRow(v.store.dm.connection(), v.platesFirst));
    // '1AB1%' matches only the first batch's serials, 1AB100–1AB109; the second batch is 1AC2xx.
    QCOMPARE(v.count("SELECT COUNT(*) FROM IvDetail WHERE IvSerial LIKE '1AB1%'"), 0);
    QCOMPARE(v.count("SELECT COUNT(*) FROM IvHistry"), history); // history stays
    QCOMPARE(w.batchRows()->rowCount(), 1);
    // After the delete the list moves to the remaining batch and shows its 5 items.
    QCOMPARE(w.currentMasterId(), v.platesSecond);
    QCOMPARE(w.itemRows()->rowCount(), 5);
    // The last batch gone: nothing to delete.
    boxes.answer(Answer::Yes);
    remove->click();
    QCOMPARE(w.batchRows()->rowCount(), 0);
    boxes.clear();
    remove->click();
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information), QStringList{"Nothing to delete"});
    // Three answers were given and three questions asked; the final click only informs and asks
    // nothing.
    QCOMPARE(boxes.unansweredQuestions(), 0);
}

void TestVaultList::returnBatch() {
    ScriptedMessageBoxes boxes;
    Vault v;
    TfrmInvList& w = *v.window;
    // Rows 0 and 1 become Damaged, leaving 8 of 10 available; only those 8 are returned.
    v.updateDetail({0, 1}, 1); // two damaged
    boxes.answer(Answer::Yes);
    w.button("ReturnButton")->click();
    // The count is named and No is preselected.
    QCOMPARE(boxes.texts(), QStringList{"Return all remaining available to DMV?\n\nPLATES\n"
                                        "1AB100 - 1AB109\n\n8 available items go back to the "
                                        "DMV (status Pending Returned)."});
    QVERIFY(boxes.shown().front().noPreselected);
    QCOMPARE(v.status("1AB100"), QString("D"));
    // Q is shown as Pending Returned; damaged items keep D.
    QCOMPARE(v.status("1AB102"), QString("Q"));
    QCOMPARE(v.count("SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'Q'"), 8);
    QCOMPARE(v.available(v.platesFirst), 0);
    // The lists show it at once.
    QCOMPARE(w.currentMasterId(), v.platesFirst);
    QCOMPARE(w.batchRows()->value(0, "IvAvailable").toInt(), 0);
    // Row 2 is 1AB102, the first item that was still available.
    QCOMPARE(w.itemRows()->data(w.itemRows()->index(2, 1)).toString(), QString("Pending Returned"));
    boxes.clear();
    // The batch's available count is now 0, so Return only informs.
    w.button("ReturnButton")->click();
    QCOMPARE(boxes.texts(), QStringList{"Nothing to return"});
    // Answering No changes nothing.
    w.batchGrid()->selectRow(1);
    boxes.answer(Answer::No);
    w.button("ReturnButton")->click();
    QCOMPARE(v.available(v.platesSecond), 5);
}

void TestVaultList::updateDetailThroughStatusDialog() {
    ScriptedMessageBoxes boxes;
    Vault v;
    TfrmInvList& w = *v.window;
    // 1AB101 becomes Missing; the batch drops to 9 available.
    v.updateDetail({1}, 2); // 1AB101 missing
    const int history = v.count("SELECT COUNT(*) FROM IvHistry");
    // 1AB101 is already missing: only the other two change and get a history row.
    v.updateDetail({4, 1, 2}, 2);
    QCOMPARE(v.count("SELECT COUNT(*) FROM IvHistry"), history + 2);
    QCOMPARE(v.count("SELECT COUNT(*) FROM IvHistry WHERE IvDetailID = (SELECT DetailIdCode FROM "
                     "IvDetail WHERE IvSerial = '1AB101')"),
             2);
    QCOMPARE(v.available(v.platesFirst), 7);
    // 1AB101, 1AB102 and 1AB104 are Missing, each stamped with the window's clerk.
    QCOMPARE(v.count("SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'M' AND IvClerk = 'ANNA'"), 3);
    QCOMPARE(w.batchRows()->value(0, "IvAvailable").toInt(), 7);
    // Password refused, or the dialog cancelled: nothing at all.
    const int before = v.count("SELECT COUNT(*) FROM IvHistry");
    // With the password refused, the click asks once and opens no status dialog. No handler is
    // queued, so a dialog opening here would leave an active modal widget, which the QVERIFY below
    // rules out.
    v.passwordAccepted = false;
    v.selectItems({5});
    const int asked = v.passwordAsked;
    w.button("UpdateDetailButton")->click();
    QCOMPARE(v.passwordAsked, asked + 1);
    QVERIFY(!QApplication::activeModalWidget());
    v.passwordAccepted = true;
    // Cancelling the status dialog writes no history, leaves 1AB105 Available and shows no
    // message.
    v.updateDetail({5}, -1);
    QCOMPARE(v.count("SELECT COUNT(*) FROM IvHistry"), before);
    QCOMPARE(v.status("1AB105"), QString("A"));
    QVERIFY(boxes.texts().isEmpty());
}

void TestVaultList::activationRereadsItems() {
    ScriptedMessageBoxes boxes;
    Vault v;
    TfrmInvList& w = *v.window;
    // Three selected rows and a separate current row (7), set with NoUpdate so the selection is
    // not touched; both must survive the re-read.
    v.selectItems({6, 2, 3});
    w.itemGrid()->selectionModel()->setCurrentIndex(w.itemRows()->index(7, 0),
                                                    QItemSelectionModel::NoUpdate);
    QCOMPARE(w.currentMasterId(), v.platesFirst);
    const auto available = [&] {
        return w.batchRows()->value(w.batchGrid()->currentRowIndex(), "IvAvailable").toInt();
    };
    QCOMPARE(available(), 10);
    // Another window (the dealer window's Process) moved an item and its batch's count.
    v.store.execute(QStringLiteral("UPDATE IvDetail SET IvStat = 'S' WHERE IvSerial = '1AB103'"));
    v.store.execute(QStringLiteral("UPDATE IvMaster SET IvAvailable = 9 WHERE MasterIdCode = ?"),
                    {v.platesFirst});
    // A WindowActivate event is what makes the list read its items and the batch count again.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
    // Row 3 is 1AB103, and status S is shown as On Hand.
    QCOMPARE(w.itemRows()->data(w.itemRows()->index(3, 1)).toString(), QString("On Hand"));
    // The batch's count beside its items is read again, on the same batch.
    QCOMPARE(w.currentMasterId(), v.platesFirst);
    QCOMPARE(available(), 9);
    // An empty list from cutCells is the expected state for the grids after the re-read.
    QCOMPARE(brl::test::cutCells(&w), QStringList());
    w.resize(900, 560);
    brl::test::keepShot(&w, QStringLiteral("vault-list-after-fill"));
    QCOMPARE(w.itemGrid()->currentRowIndex(), 7);
    QList<int> selected = w.itemGrid()->selectedRowsInOrder();
    // selectedRowsInOrder gives selection order (6, 2, 3), so the rows are sorted before they are
    // compared.
    std::sort(selected.begin(), selected.end());
    QCOMPARE(selected, (QList<int>{2, 3, 6}));
    QVERIFY(w.button("UpdateDetailButton")->isEnabled());
}

void TestVaultList::receiveAndTemplatesMoveToWhatChanged() {
    ScriptedMessageBoxes boxes;
    int receivedFor = -1;
    bool shownWhileOpen = false;
    // Filled in after Vault is built; the lambdas below capture them by reference and use them
    // only when a button is clicked.
    TDM1* store = nullptr;
    const TemplateRow* titles = nullptr;
    Vault v([&](InvListActions& actions) {
        // The receiving window stands in as the receipt it would post.
        actions.receive = [&](QWidget* parent, int templateId,
                              const std::function<void(int)>& received) {
            receivedFor = templateId;
            // Without a parent no list is involved, so nothing is posted.
            if (!parent)
                return 0;
            const int masterId = receive(*store, *titles, QStringLiteral("1TT600"),
                                         QStringLiteral("1TT602"), 3);
            // The list shows the batch while the receiving window is still open.
            received(masterId);
            auto* list = qobject_cast<TfrmInvList*>(parent);
            // True only if the list had already moved to the new batch and its 3 items when
            // `received` returned.
            shownWhileOpen = list && list->currentMasterId() == masterId &&
                             list->itemRows()->rowCount() == 3;
            return masterId;
        };
        // Stands in for the template editor by adding DECALS, which sorts first by description.
        actions.editTemplates = [&](QWidget*) {
            makeTemplate(*store, QStringLiteral("DECALS"), QStringLiteral("DE1"));
        };
    });
    store = &v.store.dm;
    titles = &v.titles;
    TfrmInvList& w = *v.window;
    QVERIFY(w.button("ReceiveButton")->isEnabled());
    QVERIFY(w.button("TypeOfInventoryLink")->isEnabled());
    w.button("ReceiveButton")->click();
    // Receive is asked for the current series, PLATES, but the batch posted is TITLES; the list
    // follows the batch, not the series it asked for.
    QCOMPARE(receivedFor, v.plates.TemplateIdCode);
    QVERIFY(shownWhileOpen);
    // On the new batch, under its own series.
    QCOMPARE(w.currentTemplateId(), v.titles.TemplateIdCode);
    // TITLES now has its first batch plus 1TT600–1TT602.
    QCOMPARE(w.batchRows()->rowCount(), 2);
    QCOMPARE(w.batchRows()->value(w.batchGrid()->currentRowIndex(), "IvSerialBeg").toString(),
             QString("1TT600"));
    QCOMPARE(w.itemRows()->rowCount(), 3);
    // A new series shows in its place; the list stays on TITLES.
    w.button("TypeOfInventoryLink")->click();
    // DECALS goes in at row 0, and the current series stays TITLES even though its row moved.
    QCOMPARE(w.templateRows()->rowCount(), 3);
    QCOMPARE(w.templateRows()->value(0, "IvDescription").toString(), QString("DECALS"));
    QCOMPARE(w.currentTemplateId(), v.titles.TemplateIdCode);
    QVERIFY(boxes.texts().isEmpty());
}

void TestVaultList::altXCloses() {
    ScriptedMessageBoxes boxes;
    Vault v;
    // The mnemonic only reaches the window once it is active.
    v.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(v.window.get()));
    QTest::keyClick(v.window->itemGrid(), Qt::Key_X, Qt::AltModifier);
    // QTRY_VERIFY polls, because the window closes after the key press returns.
    QTRY_VERIFY(!v.window->isVisible()); // the mnemonic clicks Exit a moment later
}

void TestVaultList::statusDialogLines() {
    QStringList lines;
    for (const StatusLine& line : VaultStatusLines())
        lines << line.line;
    // This order gives the indexes used by updateDetail: 0 Available, 1 Damaged, 2 Missing, 5
    // Pending Returned.
    QCOMPARE(lines, (QStringList{"Available", "Damaged", "Missing", "Pending Damaged", "Returned",
                                 "Pending Returned", "Skipped"}));
    TfrmStatusSelect dialog(lines);
    QCOMPARE(dialog.windowTitle(), QString("Select status"));
    // Cancel is the default button, so Return cancels even with a line checked.
    QVERIFY(dialog.cancelButton()->isDefault());
    if (const QByteArray shot = qgetenv("BRL_SHOT"); !shot.isEmpty())
        dialog.grab().save(QString::fromLocal8Bit(shot) + "-status.png");
    // Ok without a line chosen, and Enter (Cancel): nothing.
    QTimer::singleShot(0, dialog.okButton(), &QPushButton::click);
    dialog.exec();
    QVERIFY(!dialog.chosenLine());
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.lineButton(4)->setChecked(true);
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    dialog.exec();
    QVERIFY(!dialog.chosenLine());
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.okButton()->click(); });
    dialog.exec();
    QCOMPARE(dialog.chosenLine(), std::optional<int>(4));
}

void TestVaultList::scansSearchOneAfterAnother() {
    ScriptedMessageBoxes boxes;
    Vault v;
    TfrmInvList& w = *v.window;
    w.searchEdit()->setFocus();
    // A handheld scanner types each serial and Enter into the Serial box; each Enter searches
    // at once and the next scan replaces the serial before it, found or not.
    const auto scan = [&w](const QString& serial) {
        QTest::keyClicks(w.searchEdit(), serial);
        QTest::keyClick(w.searchEdit(), Qt::Key_Return);
    };
    QString caption;
    // A found serial opens the modal history window, which blocks the Enter until it is closed;
    // the handler is queued before each scan that finds something.
    closeNextModal(&caption);
    scan(QStringLiteral("1TT507"));
    QCOMPARE(caption, QString("Inventory History - 1TT507 TITLES"));
    // Not found: only a message box, and no history window, so no handler is queued.
    scan(QStringLiteral("1ZZ999"));
    QCOMPARE(boxes.texts(), QStringList{"Can't find 1ZZ999"});
    closeNextModal(&caption);
    scan(QStringLiteral("1AC203"));
    QCOMPARE(caption, QString("Inventory History - 1AC203 PLATES"));
    // 1AC203 is in the second PLATES batch, so the search moves the batch and the current item row
    // across series.
    QCOMPARE(w.currentMasterId(), v.platesSecond);
    QCOMPARE(v.serialAt(w.itemGrid()->currentRowIndex()), QString("1AC203"));
    // The one message is the not-found message; the finds show none.
    QCOMPARE(boxes.texts().size(), 1);
}

void TestVaultList::searchMovesListsAndOpensHistory() {
    ScriptedMessageBoxes boxes;
    Vault v;
    TfrmInvList& w = *v.window;
    // Search stays off while the Serial box is empty.
    QVERIFY(!w.button("SearchButton")->isEnabled());
    // Typed in lower case, searched with Enter, found in the other series.
    QString caption;
    closeNextModal(&caption);
    QTest::keyClicks(w.searchEdit(), "1tt507");
    // Typed letters come out upper case in the box.
    QCOMPARE(w.searchEdit()->text(), QString("1TT507"));
    QVERIFY(w.button("SearchButton")->isEnabled());
    QTest::keyClick(w.searchEdit(), Qt::Key_Return);
    QCOMPARE(caption, QString("Inventory History - 1TT507 TITLES"));
    QCOMPARE(w.currentTemplateId(), v.titles.TemplateIdCode);
    QCOMPARE(w.currentMasterId(), v.titlesBatch);
    QCOMPARE(v.serialAt(w.itemGrid()->currentRowIndex()), QString("1TT507"));
    QVERIFY(boxes.texts().isEmpty());
    // After the history closes the item found is the one selected, ready for Update Detail,
    // also once the window is active again (which re-reads the items).
    QCOMPARE(w.itemGrid()->selectedRowsInOrder(), QList<int>{w.itemGrid()->currentRowIndex()});
    QVERIFY(w.button("UpdateDetailButton")->isEnabled());
    // rereadItems is what activation runs; the selection of the found row must survive it.
    w.rereadItems();
    QCOMPARE(w.itemGrid()->selectedRowsInOrder(), QList<int>{w.itemGrid()->currentRowIndex()});
    QVERIFY(w.button("UpdateDetailButton")->isEnabled());

    // 1TT520 is one past the TITLES batch's last serial, 1TT519.
    w.searchEdit()->setText("1TT520");
    w.button("SearchButton")->click();
    QCOMPARE(boxes.texts(), QStringList{"Can't find 1TT520"});
    // Quotes and SQL in the field are only a serial nobody has.
    boxes.clear();
    // Quote characters in the box are taken as serial text: not found, and the current item stays
    // 1TT507.
    const QString hostile = QStringLiteral("1\" OR \"\"=\"");
    w.searchEdit()->setText(hostile);
    w.button("SearchButton")->click();
    QCOMPARE(boxes.texts(), QStringList{"Can't find " + hostile});
    QCOMPARE(v.serialAt(w.itemGrid()->currentRowIndex()), QString("1TT507"));
}

void TestVaultList::historyWindowShowsAndPrints() {
    ScriptedMessageBoxes boxes;
    Vault v;
    TfrmInvList& w = *v.window;
    // Damaged and then back to Available, so 1AB102 gains two history rows.
    v.updateDetail({2}, 1);
    v.updateDetail({2}, 0);
    // Detail acts on the current row, set here without changing the selection.
    w.itemGrid()->selectionModel()->setCurrentIndex(w.itemRows()->index(2, 0),
                                                    QItemSelectionModel::NoUpdate);
    // The history window on the item, as Detail opens it.
    QString caption;
    closeNextModal(&caption);
    w.button("DetailLink")->click();
    QCOMPARE(caption, QString("Inventory History - 1AB102 PLATES"));

    const int detailId = w.currentDetailId();
    {
        // A second history window built directly on the same item, to check its rows and printing.
        TfrmHistoryDtl history(v.store.dm, detailId, caption);
        if (const QByteArray shot = qgetenv("BRL_SHOT"); !shot.isEmpty())
            history.grab().save(QString::fromLocal8Bit(shot) + "-history.png");
        SqlGridModel* rows = history.rows();
        // Three rows for 1AB102; row 1 is the Damaged change in the Vault by the clerk.
        QCOMPARE(rows->rowCount(), 3);
        QCOMPARE(brl::test::cutCells(&history), QStringList());
        QStringList headings;
        for (int c = 0; c < 4; ++c)
            headings << rows->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headings, (QStringList{"Date/Time", "Location", "Status", "Clerk"}));
        QCOMPARE(rows->data(rows->index(1, 1)).toString(), QString("Vault"));
        QCOMPARE(rows->data(rows->index(1, 2)).toString(), QString("Damaged"));
        QCOMPARE(rows->data(rows->index(1, 3)).toString(), Clerk);

        // Records each print instead of printing; the report is checked for its title, copy count,
        // and whether a printer is chosen.
        test::RecordingReportDevices devices;
        history.printButton()->click();
        QCOMPARE(devices.prints.size(), 1);
        QCOMPARE(devices.prints[0].title, caption);
        QCOMPARE(devices.prints[0].copies, 1);
        QVERIFY(!devices.prints[0].choosePrinter);
        QCOMPARE(int(devices.prints[0].pages.size()), 1);
        // One text per cell on the single page: 3 rows × 4 columns = 12.
        QCOMPARE(devices.prints[0].pages[0].texts("history").size(), 3 * 4);
        QVERIFY(history.printButton()->isEnabled());
        // While the printer works on it, Print is off.
        PrintWatch watch(history.printButton());
        history.printButton()->click();
        QVERIFY(watch.printed && !watch.enabledWhilePrinting);
        // Print is turned back on once printing returns.
        QVERIFY(history.printButton()->isEnabled());
    }

    // An item without history rows.
    v.store.execute(QStringLiteral("INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat) VALUES (?, '1AC205', 'A')"),
                    {v.platesSecond});
    w.batchGrid()->selectRow(1);
    // The second batch now has 6 items; the new one, 1AC205, is row 5.
    QCOMPARE(w.itemRows()->rowCount(), 6);
    w.itemGrid()->selectionModel()->setCurrentIndex(w.itemRows()->index(5, 0),
                                                    QItemSelectionModel::NoUpdate);
    boxes.clear();
    // Emitting rowActivated acts like activating the row in the grid, so the history is looked up
    // for row 5.
    emit w.itemGrid()->rowActivated(5);
    QCOMPARE(boxes.texts(), QStringList{"No History Available for PLATES"});
}

void TestVaultList::frameKeepsOneVaultList() {
    ScriptedMessageBoxes boxes;
    // TestFolder is set up before TMain and initialise(), which run with it in place.
    test::TestFolder folder;
    TMain main;
    QVERIFY(main.initialise());
    test::putOnTestBackend(main.DM1());
    // The profile and inventory tables must be open before templates and batches can be posted
    // through DM1.
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    const TemplateRow plates = makeTemplate(main.DM1(), QStringLiteral("PLATES"), QStringLiteral("PL1"));
    receive(main.DM1(), plates, QStringLiteral("1AB100"), QStringLiteral("1AB104"), 5);
    // Set before SetMenuItems builds the menu actions, including InvVault1.
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();
    main.resize(1000, 700);
    QAction* vault = main.action("InvVault1");
    vault->trigger();
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    QMdiSubWindow* frame = main.mdiArea()->subWindowList().first();
    // The first list frame opens at (40, 40) in the MDI area.
    QCOMPARE(frame->pos(), QPoint(40, 40));
    auto* list = qobject_cast<TfrmInvList*>(frame->widget());
    QVERIFY(list);
    QCOMPARE(list->templateRows()->rowCount(), 1);
    // The frame gives the list its receiving and template windows.
    QCOMPARE(captionOfModalOpenedBy([list] { list->button("ReceiveButton")->click(); }),
             QStringLiteral("New Vault Inventory"));
    QCOMPARE(captionOfModalOpenedBy(
                 [list] { list->button(QStringLiteral("TypeOfInventoryLink"))->click(); }),
             QStringLiteral("Inventory Templates"));
    // Alt+R is the list's Receive, not the frame's Reports menu.
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // Focus must be inside the list so that Alt+R goes to the list's Receive and not to the
    // frame's Reports menu.
    list->button("ExitButton")->setFocus();
    QTRY_VERIFY(list->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(captionOfModalOpenedBy([] {
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
             }),
             QStringLiteral("New Vault Inventory"));
    if (const QByteArray shot = qgetenv("BRL_SHOT"); !shot.isEmpty())
        main.grab().save(QString::fromLocal8Bit(shot) + "-frame.png");
    // Chosen again: the same window, restored from minimised.
    frame->showMinimized();
    vault->trigger();
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    QCOMPARE(main.mdiArea()->subWindowList().first(), frame);
    QVERIFY(!frame->isMinimized());
    QCOMPARE(main.mdiArea()->activeSubWindow(), frame);
    // Coming back to it from another child window reads its items again.
    QMdiSubWindow* other = main.mdiArea()->addSubWindow(new QWidget);
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();
    main.mdiArea()->setActiveSubWindow(other);
    QCOMPARE(main.mdiArea()->activeSubWindow(), other);
    // Changed while the list is not the active child, so the list sees it only when it is
    // activated again.
    test::execute(main.DM1().connection(), QStringLiteral("UPDATE IvDetail SET IvStat = 'D' WHERE IvSerial = '1AB101'"));
    main.mdiArea()->setActiveSubWindow(frame);
    // Row 1 is 1AB101, now Damaged after the list was activated again.
    QCOMPARE(list->itemRows()->data(list->itemRows()->index(1, 1)).toString(), QString("Damaged"));
    other->close();
    // Exit closes it and the frame forgets it: the next choice makes a new one.
    QPointer<QMdiSubWindow> closed = frame;
    list->button("ExitButton")->click();
    QTRY_VERIFY(closed.isNull());
    QVERIFY(main.mdiArea()->subWindowList().isEmpty());
    vault->trigger();
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    // Log-off closes it.
    QPointer<QMdiSubWindow> open = main.mdiArea()->subWindowList().first();
    // Logging off closes the open vault list; QTRY_VERIFY waits for the deletion.
    main.LogOff();
    QTRY_VERIFY(open.isNull());
}

QTEST_MAIN(TestVaultList)
#include "tst_vaultlist.moc"
