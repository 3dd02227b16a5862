// The dealer inventory window: the shipments record of an item returned to the vault, the
// dealer status update behind Update Detail, and the window's pages driven offscreen on real
// table files; and the frame's single dealer window.
#include "GridFit.h"
#include "ReceiveFixture.h"
#include "../store/OpenStore.h"
#include "ScriptedMessageBoxes.h"
#include "WindowDriving.h"
#include "WindowShots.h"

#include "inventory/core/Assignment.h"
#include "inventory/BR_EdtDtl.h"
#include "inventory/DealerCombo.h"
#include "inventory/core/DealerQueries.h"
#include "inventory/core/DealerStatus.h"
#include "inventory/DlrInvStatusChange.h"
#include "inventory/core/ShipmentRecords.h"
#include "inventory/fraDlrAssign.h"
#include "inventory/fraInv_Dlr.h"
#include "inventory/fraVaultReturn.h"
#include "inventory/PurchaseOrderFra.h"
#include "inventory/frmDealerInvTab.h"
#include "shell/BR_Main.h"
#include "shell/core/Clerk.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"
#include "toolkit/DataGrid.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/core/Error.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace brl;
using brl::test::onNextModal;
using brl::test::OpenStore;
using brl::test::ScriptedMessageBoxes;
using brl::test::receive;

namespace {

const QString Clerk = QStringLiteral("ANNA");
const QString Quoted = QStringLiteral("O'Brien \"Best\" Motors");

TemplateRow makeSeries(TDM1& dm, const QString& description, const QString& tagCode,
                       const QString& tagType) {
    TemplateRow t;
    t.IvDescription = description;
    t.IvTagCode = tagCode;
    t.IvType = QStringLiteral("D");
    t.IvTagType = tagType;
    t.IvBeginTemplate = QStringLiteral("1aa999");
    t.IvEndTemplate = QStringLiteral("1zz999");
    dm.postTemplate(t);
    return t;
}

DealerRow makeDealer(TDM1& dm, const QString& name, const QString& code, const QString& license) {
    DealerRow d;
    d.Name = name;
    d.QelCode = code;
    d.DMVLicense = license;
    postRow(dm.connection(), d);
    return d;
}

// Chooses a line of the status dialog and records its lines.
void chooseStatus(int line, QStringList* lines = nullptr) {
    onNextModal([line, lines](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmStatusSelect*>(modal);
        QVERIFY(dialog);
        if (lines)
            for (int i = 0; dialog->lineButton(i); ++i)
                lines->append(dialog->lineButton(i)->text());
        dialog->lineButton(line)->setChecked(true);
        dialog->okButton()->click();
    });
}

int lineOf(const QString& letter) {
    for (int i = 0; i < DealerStatusLines().size(); ++i)
        if (DealerStatusLines()[i].letter == letter)
            return i;
    return -1;
}

// Stock in the vault and at two dealers: the quoted dealer holds a group of five plates.
struct Stock {
    OpenStore s;
    TemplateRow plates = makeSeries(s.dm, QStringLiteral("PLATES 'A' \"NEW\""), QStringLiteral("PL1"),
                                     QStringLiteral("A"));
    TemplateRow stickers = makeSeries(s.dm, QStringLiteral("STICKERS"), QStringLiteral("ST1"),
                                      QStringLiteral("Y"));
    TemplateRow titles = makeSeries(s.dm, QStringLiteral("TITLES"), QStringLiteral("TI1"),
                                    QStringLiteral("T"));
    TemplateRow empty = makeSeries(s.dm, QStringLiteral("EMPTY SERIES"), QStringLiteral("EM1"),
                                   QStringLiteral("A"));
    DealerRow acme = makeDealer(s.dm, QStringLiteral("ACME MOTORS"), QStringLiteral("ACME01"),
                                QStringLiteral("L100"));
    DealerRow quoted = makeDealer(s.dm, Quoted, QStringLiteral("O'B\"1"), QStringLiteral("LIC'9"));
    DealerRow zed = makeDealer(s.dm, QStringLiteral("zed auto"), QStringLiteral("ZED01"),
                               QStringLiteral("L300"));
    int platesBatch = receive(s.dm, plates, QStringLiteral("1AB100"), QStringLiteral("1AB109"), 10);
    int stickersBatch = receive(s.dm, stickers, QStringLiteral("1ST100"), QStringLiteral("1ST104"), 5);
    int titlesBatch = receive(s.dm, titles, QStringLiteral("1TT100"), QStringLiteral("1TT104"), 5);
    GroupRow group = assign(plates, quoted, 5);

    GroupRow assign(const TemplateRow& series, const DealerRow& dealer, int n) {
        const AssignmentOutcome outcome =
            AssignToDealer(s.dm, AssignmentParties{series, dealer, Clerk}, true, n, nullptr);
        if (outcome.moved != n)
            qFatal("assignment failed: %s", qPrintable(outcome.refusal));
        return outcome.group;
    }
    QList<int> groupItems(int groupId) {
        return test::firstColumnNumbers(
            s.dm.connection(), QStringLiteral("SELECT DetailIdCode FROM IvDetail WHERE IvGroupID = ? ORDER BY 1"),
            {groupId});
    }
    QString status(int detailId) { return s.dm.item(detailId)->IvStat; }
    int onHand(int groupId) { return s.dm.group(groupId)->IvAvailable.value_or(-1); }
    int history() { return s.count("SELECT COUNT(*) FROM IvHistry"); }
    QString shipFile() const { return s.folder.dirs().ReportsDir + ShipmentsFileName(); }
    QStringList shipLines() const {
        QFile file(shipFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"));
        lines.removeLast(); // after the last line's end
        return lines;
    }
    DealerStatusUpdate update(const QList<int>& ids, const QString& letter) {
        return UpdateDealerItemStatus(s.dm, group.GroupIdCode, ids, letter, Clerk,
                                      s.folder.dirs().ReportsDir);
    }
};

} // namespace

class TestDealerWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { setClerkId(QString()); }
    // The shipments file
    void shipmentRecordLayout();
    void shipmentAppendIsAllOrNothing();
    // The dealer status update
    void vaultReturnsWriteRecordsAndLowerTheCount();
    void otherStatusesWriteNoRecordAndRepeatsChangeNothing();
    void unwritableShipmentsFileChangesNothing();
    // The window
    void dealerListUpdateDetailAndReturnList();
    void dealerDropDownJumpsByLetter();
    void detailViewShowsTheItem();
    void manualAssignRefusalsAndOrder();
    void manualAssignViews();
    void frameKeepsOneDealerWindow();
};

void TestDealerWindow::shipmentRecordLayout() {
    const QString record = VaultReturnShipmentRecord(
        {QDate(2026, 3, 15), QStringLiteral("O'B\"1"), QStringLiteral("PL1"),
         QStringLiteral("1AB100"), QStringLiteral("LIC'9"), Clerk});
    QCOMPARE(record.size(), OvraRecordSize);
    // Field by field, at the host's positions (from 1): what each carries, blank elsewhere.
    const QList<std::pair<int, QString>> expected{
        {1, "20260315"}, {9, "        "}, {17, "O'B\"1   "}, {25, "PL1  "}, {30, "1    "},
        {35, "     "}, {40, "1AB100         "}, {55, QString(15, ' ')}, {70, "B"},
        {71, "LIC'9     "}, {81, "ANNA      "}, {91, QString(7, ' ')}, {98, QString(8, ' ')},
        {106, QString(39, ' ')}};
    for (const auto& [start, text] : expected)
        QCOMPARE(record.mid(start - 1, text.size()), text);
    for (const auto& [field, value] :
         QList<std::pair<int, QString>>{{0, "20260315"}, {2, "O'B\"1"}, {3, "PL1"}, {4, "1"},
                                        {6, "1AB100"}, {8, "B"}, {9, "LIC'9"}, {10, "ANNA"}})
        QCOMPARE(ReadOvraField(record, field), value);
    // No date: field 0 stays blank.
    QCOMPARE(VaultReturnShipmentRecord({QDate(), "C", "T", "S", "L", "K"}).left(8), QString(8, ' '));
    // A value wider than its field is refused, not cut: an 11-character license.
    QVERIFY_THROWS_EXCEPTION(Error, VaultReturnShipmentRecord(
                                        {QDate(2026, 1, 1), "C", "T", "S", "LICENSE0011", "K"}));
}

void TestDealerWindow::shipmentAppendIsAllOrNothing() {
    test::TestFolder folder;
    const QString reports = folder.dirs().ReportsDir;
    const QString file = reports + ShipmentsFileName();
    {
        ShipmentAppend first(reports, {QStringLiteral("ONE"), QStringLiteral("TWO")});
    }
    QCOMPARE(folder.readFile("app/REPORTS/BRINVShip"), QByteArray("ONE\r\nTWO\r\n"));
    // Taken off again: the file as it was before the call.
    ShipmentAppend second(reports, {QStringLiteral("THREE")});
    second.undo();
    QCOMPARE(folder.readFile("app/REPORTS/BRINVShip"), QByteArray("ONE\r\nTWO\r\n"));
    // A file the call made goes again.
    QVERIFY(QFile::remove(file));
    ShipmentAppend third(reports, {QStringLiteral("FOUR")});
    third.undo();
    QVERIFY(!QFile::exists(file));
}

void TestDealerWindow::vaultReturnsWriteRecordsAndLowerTheCount() {
    Stock st;
    const QList<int> ids = st.groupItems(st.group.GroupIdCode);
    QCOMPARE(ids.size(), 5);
    QCOMPARE(st.onHand(st.group.GroupIdCode), 5);
    const int historyBefore = st.history();
    // Three on-hand items, selected out of order.
    const DealerStatusUpdate update = st.update({ids[3], ids[0], ids[1]}, "B");
    QCOMPARE(update.changed, 3);
    QCOMPARE(update.records, 3);
    QCOMPARE(update.available, 2);
    QCOMPARE(st.onHand(st.group.GroupIdCode), 2);
    QCOMPARE(st.history(), historyBefore + 3);
    QCOMPARE(st.s.count("SELECT COUNT(*) FROM IvHistry WHERE IvNewStat = 'B' AND IvOldStat = 'S' "
                        "AND IvDealerID = 2 AND IvClerk = 'ANNA'"),
             3);
    // One record per item, in selection order, each for one item.
    const QStringList lines = st.shipLines();
    QCOMPARE(lines.size(), 3);
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    QStringList serials;
    for (const QString& line : lines) {
        QCOMPARE(line.size(), OvraRecordSize);
        QCOMPARE(ReadOvraField(line, 0), today);
        QCOMPARE(ReadOvraField(line, 2), QString("O'B\"1"));
        QCOMPARE(ReadOvraField(line, 3), QString("PL1"));
        QCOMPARE(ReadOvraField(line, 4), QString("1"));
        QCOMPARE(ReadOvraField(line, 8), QString("B"));
        QCOMPARE(ReadOvraField(line, 9), QString("LIC'9"));
        QCOMPARE(ReadOvraField(line, 10), Clerk);
        serials << ReadOvraField(line, 6);
    }
    QCOMPARE(serials, QStringList({"1AB103", "1AB100", "1AB101"}));
    // Back in the vault: on the return list, with the dealer who returned them.
    QCOMPARE(VaultReturnCounts(st.s.dm.connection()).size(), 1);
    QCOMPARE(VaultReturnCounts(st.s.dm.connection()).front().count, 3);
    QCOMPARE(VaultReturnCounts(st.s.dm.connection()).front().description, st.plates.IvDescription);
    SqlGridModel returned(ReturnedItemsView(st.s.dm),
                          {GridColumn{"IvSerial", "Serial", 11, true, {}}});
    returned.fetchAll();
    QCOMPARE(returned.rowCount(), 3);
    QCOMPARE(returned.value(0, "IvSerial").toString(), QString("1AB100"));
    QCOMPARE(returned.value(2, "IvDealerID").toInt(), st.quoted.DealerIdCode);
}

void TestDealerWindow::otherStatusesWriteNoRecordAndRepeatsChangeNothing() {
    Stock st;
    const QList<int> ids = st.groupItems(st.group.GroupIdCode);
    // Missing: status and count change, the host hears nothing.
    QCOMPARE(st.update({ids[0], ids[1]}, "M").records, 0);
    QCOMPARE(st.status(ids[0]), QString("M"));
    QCOMPARE(st.onHand(st.group.GroupIdCode), 3);
    QVERIFY(!QFile::exists(st.shipFile()));
    // The status an item already has: nothing changes, no history row, no record; a repeated
    // selection counts once.
    st.update({ids[2]}, "B");
    const int history = st.history();
    const QStringList lines = st.shipLines();
    const DealerStatusUpdate again = st.update({ids[0], ids[2], ids[2]}, "M");
    QCOMPARE(again.changed, 1);
    QCOMPARE(st.history(), history + 1);
    const DealerStatusUpdate same = st.update({ids[0], ids[2]}, "M");
    QCOMPARE(same.changed, 0);
    QCOMPARE(st.history(), history + 1);
    QCOMPARE(st.update({ids[1]}, "M").records, 0);
    QCOMPARE(st.shipLines(), lines);
    // Back on hand counts again; nothing selected changes nothing.
    QCOMPARE(st.update({ids[0]}, "S").available, 3);
    QCOMPARE(st.update({}, "S").changed, 0);
    // Only the dealer list's letters, only the group's items.
    QVERIFY_THROWS_EXCEPTION(Error, st.update({ids[3]}, "A"));
    QVERIFY_THROWS_EXCEPTION(Error, st.update({ids[3] + 100}, "D"));
    QCOMPARE(st.status(ids[3]), QString("S"));
}

void TestDealerWindow::unwritableShipmentsFileChangesNothing() {
    Stock st;
    const QList<int> ids = st.groupItems(st.group.GroupIdCode);
    const int history = st.history();
    // A folder where the shipments file belongs: the records cannot be written, so the items
    // stay as they were and the clerk can try again once it is sorted out.
    QVERIFY(QDir().mkpath(st.shipFile()));
    QVERIFY_THROWS_EXCEPTION(Error, st.update({ids[0], ids[1]}, "B"));
    QCOMPARE(st.status(ids[0]), QString("S"));
    QCOMPARE(st.onHand(st.group.GroupIdCode), 5);
    QCOMPARE(st.history(), history);
    QVERIFY(QFileInfo(st.shipFile()).isDir());
    QVERIFY(QDir().rmdir(st.shipFile()));
    // A record that cannot be built (a license too wide for the host's field) stops the
    // change before anything is written; the records already in the file stay.
    st.update({ids[4]}, "B");
    const QStringList lines = st.shipLines();
    QCOMPARE(lines.size(), 1);
    st.s.execute(QStringLiteral("UPDATE BRDealer SET DMVLicense = 'LICENSE0011' WHERE DealerIdCode = 2"));
    QVERIFY_THROWS_EXCEPTION(Error, st.update({ids[0]}, "B"));
    QCOMPARE(st.status(ids[0]), QString("S"));
    QCOMPARE(st.shipLines(), lines);
    QCOMPARE(st.onHand(st.group.GroupIdCode), 4);
    // The same update that worked: once the folder is fine, it goes through.
    st.s.execute(QStringLiteral("UPDATE BRDealer SET DMVLicense = 'LIC9' WHERE DealerIdCode = 2"));
    QCOMPARE(st.update({ids[0], ids[1]}, "B").records, 2);
    QCOMPARE(st.shipLines().size(), 3);
}

void TestDealerWindow::dealerListUpdateDetailAndReturnList() {
    ScriptedMessageBoxes boxes;
    Stock st;
    TDealerInvTabFrm w(st.s.dm, Clerk, st.s.folder.dirs().ReportsDir);
    w.show();
    QCOMPARE(w.windowTitle(), QString("Dealer Inventory"));
    QCOMPARE(w.pages()->count(), 4);
    QStringList tabs;
    for (int i = 0; i < w.pages()->count(); ++i)
        tabs << w.pages()->tabText(i);
    QCOMPARE(tabs, QStringList({"Dealer List", "Manual Assign", "Purchase Orders", "Return List"}));
    QCOMPARE(w.pages()->currentWidget(), w.dealerList());
    // The first dealer by name is current: no groups yet.
    TInvDlrFra& list = *w.dealerList();
    QCOMPARE(list.dealerCombo()->currentText(), QString("ACME MOTORS"));
    QCOMPARE(list.groupRows()->rowCount(), 0);
    QVERIFY(!list.showDetailButton()->isEnabled());
    QVERIFY(!list.updateDetailButton()->isEnabled());
    // The quoted dealer, chosen from the list.
    list.dealerCombo()->setCurrentIndex(1);
    emit list.dealerCombo()->activated(1);
    QCOMPARE(w.currentDealerId(), st.quoted.DealerIdCode);
    QCOMPARE(list.dealerCombo()->currentText(), Quoted);
    QCOMPARE(list.groupRows()->rowCount(), 1);
    QCOMPARE(list.groupRows()->data(list.groupRows()->index(0, 0)).toString(), st.plates.IvDescription);
    QCOMPARE(list.itemRows()->rowCount(), 5);
    QCOMPARE(list.itemRows()->data(list.itemRows()->index(0, 1)).toString(), QString("On Hand"));
    // Selecting enables the buttons, unselecting disables them.
    list.itemGrid()->selectAllRows();
    QVERIFY(list.updateDetailButton()->isEnabled() && list.showDetailButton()->isEnabled());
    list.itemGrid()->unselectAllRows();
    QVERIFY(!list.updateDetailButton()->isEnabled() && !list.showDetailButton()->isEnabled());
    // Three items back to the vault through the status dialog.
    for (int row : {3, 1, 2})
        list.itemGrid()->selectionModel()->select(list.itemRows()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QStringList lines;
    chooseStatus(lineOf("B"), &lines);
    list.updateDetailButton()->click();
    QCOMPARE(lines, QStringList({"On hand", "Missing", "Damaged", "Pending Damaged",
                                 "Returned to DMV", "Pending Returned", "Transmitted", "Voided",
                                 "Vault Return"}));
    QCOMPARE(st.shipLines().size(), 3);
    QCOMPARE(list.groupRows()->data(list.groupRows()->index(0, 3)).toString(), QString("2"));
    QCOMPARE(list.itemRows()->data(list.itemRows()->index(3, 1)).toString(), QString("Vault Rtrn"));
    // The cursor is back on the first item selected, the selection kept.
    QCOMPARE(list.itemGrid()->currentRowIndex(), 3);
    QCOMPARE(list.itemGrid()->selectionModel()->selectedRows().size(), 3);
    QVERIFY(boxes.texts().isEmpty());
    // On the return list under the returning dealer, with the count of the series.
    w.pages()->setCurrentWidget(w.returnList());
    TVaultReturnFra& returns = *w.returnList();
    QCOMPARE(returns.itemRows()->rowCount(), 3);
    QCOMPARE(returns.itemRows()->data(returns.itemRows()->index(0, 1)).toString(), QString("1AB101"));
    QCOMPARE(returns.dealerLabel()->text(), Quoted);
    QCOMPARE(returns.countRows()->rowCount(), 1);
    QCOMPARE(returns.countRows()->item(0, 1)->text(), QString("3"));
    // Back on the dealer list, the same dealer shows.
    w.pages()->setCurrentWidget(w.manualAssign());
    QCOMPARE(w.manualAssign()->dealerCombo()->currentText(), Quoted);
    w.pages()->setCurrentWidget(w.dealerList());
    QCOMPARE(list.dealerCombo()->currentText(), Quoted);
    // The Purchase Orders page looks for the order file each time it is shown.
    QPushButton* newOrders = w.purchaseOrders()->button(QStringLiteral("NewOrdersButton"));
    w.pages()->setCurrentWidget(w.purchaseOrders());
    QVERIFY(!newOrders->isEnabled());
    QFile order(st.s.folder.dirs().ReportsDir + QStringLiteral("BRINVOrder"));
    QVERIFY(order.open(QIODevice::WriteOnly));
    order.close();
    w.pages()->setCurrentWidget(w.dealerList());
    w.pages()->setCurrentWidget(w.purchaseOrders());
    QVERIFY(newOrders->isEnabled());
    // The pages turn from the keyboard wherever the focus is.
    w.activateWindow();
    newOrders->setFocus();
    QTest::keyClick(newOrders, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(w.pages()->currentWidget(), w.returnList());
    QTest::keyClick(w.pages()->tabBar(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(w.pages()->currentWidget(), w.dealerList());
    QTest::keyClick(w.returnList(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(w.pages()->currentWidget(), w.returnList());
}

void TestDealerWindow::dealerDropDownJumpsByLetter() {
    Stock st;
    st.assign(st.stickers, st.zed, 2);
    TDealerInvTabFrm w(st.s.dm, Clerk, st.s.folder.dirs().ReportsDir);
    test::bringUp(&w);
    DealerCombo* combo = w.dealerList()->dealerCombo();
    combo->setFocus();
    // "z" finds "zed auto"; "O" the quoted dealer; a letter no dealer starts with stays.
    QTest::keyClick(combo, Qt::Key_Z);
    QCOMPARE(combo->currentText(), QString("zed auto"));
    QCOMPARE(w.currentDealerId(), st.zed.DealerIdCode);
    QCOMPARE(w.dealerList()->groupRows()->rowCount(), 1);
    QCOMPARE(w.dealerList()->itemRows()->rowCount(), 2);
    QTest::keyClick(combo, Qt::Key_O);
    QCOMPARE(w.currentDealerId(), st.quoted.DealerIdCode);
    QCOMPARE(w.dealerList()->itemRows()->rowCount(), 5);
    for (QWidget* page : {static_cast<QWidget*>(w.dealerList()), static_cast<QWidget*>(w.returnList())})
        QCOMPARE(test::cutCells(page), QStringList());
    QTest::keyClick(combo, Qt::Key_Q);
    QCOMPARE(w.currentDealerId(), st.quoted.DealerIdCode);
    QCOMPARE(FirstDealerStartingWith(st.s.dm.connection(), QChar('a')), st.acme.DealerIdCode);
    // Enter moves on from the drop-down.
    QTest::keyClick(combo, Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != combo);
    QVERIFY(w.isAncestorOf(QApplication::focusWidget()));
}

void TestDealerWindow::detailViewShowsTheItem() {
    Stock st;
    const QList<int> ids = st.groupItems(st.group.GroupIdCode);
    TfrmEditDetail detail(st.s.dm, ids[1], st.group.GroupIdCode, st.quoted.DealerIdCode);
    QCOMPARE(detail.windowTitle(), QString("Detail View"));
    QVERIFY(detail.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(detail.fieldText("Series"), st.plates.IvDescription);
    QCOMPARE(detail.fieldText("Serial"), QString("1AB101"));
    QCOMPARE(detail.fieldText("Dealer"), Quoted);
    QCOMPARE(detail.fieldText("Status"), QString("On Hand"));
    QCOMPARE(detail.fieldText("Assigned"), QDate::currentDate().toString("MM/dd/yyyy"));
    QCOMPARE(detail.fieldText("Clerk"), Clerk);
    // Alt+X closes it.
    test::bringUp(&detail);
    QTest::keyClick(&detail, Qt::Key_X, Qt::AltModifier);
    QVERIFY(!detail.isVisible());
}

void TestDealerWindow::manualAssignRefusalsAndOrder() {
    ScriptedMessageBoxes boxes;
    Stock st;
    TDealerInvTabFrm w(st.s.dm, Clerk, st.s.folder.dirs().ReportsDir);
    w.show();
    w.pages()->setCurrentWidget(w.manualAssign());
    TDlrAssignFra& page = *w.manualAssign();
    QCOMPARE(page.dealerCombo()->currentText(), QString("ACME MOTORS"));
    QCOMPARE(page.quantity()->value(), 1);
    QCOMPARE(page.quantity()->minimum(), 1);
    // Above the first batch's five: refused naming the count, one batch at a time and what the
    // series holds (a second batch of 10); the field shows the typed 8 while the clerk reads
    // it, and only then the count.
    receive(st.s.dm, st.plates, QStringLiteral("1AB200"), QStringLiteral("1AB209"), 10);
    QVERIFY(page.selectSeries(st.plates.TemplateIdCode));
    page.quantity()->setValue(8);
    int shownWithTheBox = 0;
    boxes.onShow([&](const ScriptedMessageBoxes::Shown&) {
        shownWithTheBox = page.quantity()->value();
    });
    page.orderButton()->click();
    boxes.onShow({});
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error),
             QStringList("Quanity Must Be Between \n1 and 5\n\nStock is assigned from one "
                         "batch at a time: the first batch with stock holds 5. The vault holds "
                         "15 PLATES 'A' \"NEW\" in all; order the rest once these are "
                         "assigned."));
    QCOMPARE(shownWithTheBox, 8);
    QCOMPARE(page.quantity()->value(), 5);
    QCOMPARE(page.quantity()->maximum(), 999);
    QVERIFY(page.orderButton()->isEnabled());
    QCOMPARE(st.s.count("SELECT COUNT(*) FROM IvGroups"), 1);
    // Within it: one group, the serials shown, a filled manual line.
    page.quantity()->setValue(3);
    page.orderButton()->click();
    QCOMPARE(page.assignedLabel()->text(), QString("1AB105 - 1AB107"));
    QCOMPARE(st.s.count("SELECT COUNT(*) FROM IvGroups WHERE IvDealerID = 1 AND IvCount = 3"), 1);
    QCOMPARE(st.s.count("SELECT COUNT(*) FROM IvOrders WHERE POnum = '9999999' AND ShipQty = 3"), 1);
    QCOMPARE(st.s.count("SELECT IvAvailable FROM IvMaster WHERE MasterIdCode = 1"), 2);
    // The dealer list shows the new group.
    QCOMPARE(w.dealerList()->groupRows()->rowCount(), 1);
    // A double click on Order with quantity 1 hands out one item, not two.
    page.quantity()->setValue(1);
    test::doubleClick(page.orderButton());
    QCOMPARE(st.s.count("SELECT COUNT(*) FROM IvGroups WHERE IvDealerID = 1"), 2);
    QCOMPARE(page.assignedLabel()->text(), QString("1AB108 - "));
    QCOMPARE(st.s.count("SELECT IvAvailable FROM IvMaster WHERE MasterIdCode = 1"), 1);
    // Titles with stock are refused; a series without stock says so.
    boxes.clear();
    QVERIFY(page.selectSeries(st.titles.TemplateIdCode));
    page.orderButton()->click();
    QVERIFY(page.selectSeries(st.empty.TemplateIdCode));
    page.orderButton()->click();
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information),
             QStringList({"Titles cannot be shipped to dealers",
                          "No inventory available\n\nEMPTY SERIES"}));
    QCOMPARE(w.focusWidget(), page.seriesGrid());
    QCOMPARE(st.s.count("SELECT COUNT(*) FROM IvGroups"), 3);
    // The quoted dealer gets stock too.
    page.dealerCombo()->setCurrentIndex(1);
    emit page.dealerCombo()->activated(1);
    QCOMPARE(w.currentDealerId(), st.quoted.DealerIdCode);
    QVERIFY(page.selectSeries(st.stickers.TemplateIdCode));
    page.quantity()->setValue(1);
    page.orderButton()->click();
    QCOMPARE(page.assignedLabel()->text(), QString("1ST100 - "));
    QCOMPARE(st.s.count("SELECT COUNT(*) FROM IvGroups WHERE IvDealerID = 2"), 2);
    // A batch with a hole assigns one group per run, and says so.
    st.s.execute(QStringLiteral("UPDATE IvDetail SET IvStat = 'D' WHERE IvSerial = '1ST102'"));
    st.s.execute(QStringLiteral("UPDATE IvMaster SET IvAvailable = 3 WHERE MasterIdCode = 2"));
    page.quantity()->setValue(3);
    page.orderButton()->click();
    QCOMPARE(page.assignedLabel()->text(), QString("1ST101, 1ST103 - 1ST104"));
    test::keepShot(&w, "manual-assign-runs");
    QCOMPARE(st.s.count("SELECT COUNT(*) FROM IvGroups WHERE IvDealerID = 2"), 4);
}

void TestDealerWindow::manualAssignViews() {
    Stock st;
    TDealerInvTabFrm w(st.s.dm, Clerk, st.s.folder.dirs().ReportsDir);
    TDlrAssignFra& page = *w.manualAssign();
    // A series without a tag type is a plate.
    st.s.execute(QStringLiteral("UPDATE IvTplate SET IvTagType = NULL WHERE IvDescription = 'EMPTY SERIES'"));
    const auto shown = [&] {
        QStringList names;
        page.seriesRows()->fetchAll();
        for (int r = 0; r < page.seriesRows()->rowCount(); ++r)
            names << page.seriesRows()->value(r, "IvDescription").toString();
        return names;
    };
    page.rebuildSeries();
    QCOMPARE(shown(), QStringList({"EMPTY SERIES", st.plates.IvDescription, "STICKERS", "TITLES"}));
    page.findChild<QRadioButton*>("PlatesView")->click();
    QCOMPARE(shown(), QStringList({"EMPTY SERIES", st.plates.IvDescription, "TITLES"}));
    page.findChild<QRadioButton*>("StickersView")->click();
    QCOMPARE(shown(), QStringList({"STICKERS"}));
    page.chooseView(0);
    QCOMPARE(shown().size(), 4);
}

void TestDealerWindow::frameKeepsOneDealerWindow() {
    ScriptedMessageBoxes boxes;
    test::TestFolder folder;
    TMain main;
    QVERIFY(main.initialise());
    test::putOnTestBackend(main.DM1());
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    makeDealer(main.DM1(), Quoted, "Q1", "L1");
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();
    main.resize(1000, 700);
    QAction* dealer = main.action("InvDealer1");
    QCOMPARE(dealer->text(), QString("&Dealer"));
    dealer->trigger();
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    QMdiSubWindow* frame = main.mdiArea()->subWindowList().first();
    auto* window = qobject_cast<TDealerInvTabFrm*>(frame->widget());
    QVERIFY(window);
    QCOMPARE(window->dealerList()->dealerCombo()->currentText(), Quoted);
    // Chosen again: the same window, in normal size.
    frame->showMinimized();
    dealer->trigger();
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    QVERIFY(!frame->isMinimized());
    // Alt+X closes it and the frame forgets it.
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    window->dealerList()->dealerCombo()->setFocus();
    QTRY_VERIFY(window->isAncestorOf(QApplication::focusWidget()));
    QPointer<QMdiSubWindow> closed = frame;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
    QTRY_VERIFY(closed.isNull());
    dealer->trigger();
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    main.LogOff();
    QVERIFY(main.mdiArea()->subWindowList().isEmpty());
    QVERIFY(boxes.texts().isEmpty());
}

QTEST_MAIN(TestDealerWindow)
#include "tst_dealerwindow.moc"
