// The Purchase Orders page as a clerk drives it: New Orders imports the host's order file,
// Process and Vault Rtn fill the selected orders, Edit changes a line's quantity; the button
// rules, the keys, and a bad record of the order file seen through the program's error handler.
#include "GridFit.h"
#include "ReceiveFixture.h"
#include "ScriptedMessageBoxes.h"
#include "WindowDriving.h"
#include "../store/OpenStore.h"

#include "inventory/EditPoQty.h"
#include "inventory/core/OrderImport.h"
#include "inventory/PurchaseOrderFra.h"
#include "inventory/core/PurchaseOrders.h"
#include "shell/BrlApplication.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"
#include "toolkit/DataGrid.h"
#include "toolkit/ReportPreview.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace brl;
using brl::test::onNextModal;
using brl::test::OpenStore;
using brl::test::ScriptedMessageBoxes;
using Kind = brl::test::ScriptedMessageBoxes::Kind;

namespace {

const QString Clerk = QStringLiteral("ANNA");
const QString QuotedDealer = QStringLiteral("O'Brien \"Best\" Motors");

// Pictures of a window for a look at it by eye, when asked for.
void shootWidget(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("BRL_WINDOW_SHOTS");
    if (!dir.isEmpty())
        window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QByteArray record(const QString& cmf, const QString& tag, int quantity, const QString& po) {
    QString r(OvraRecordSize, QLatin1Char(' '));
    WriteOvraField(r, 2, cmf);
    WriteOvraField(r, 3, tag);
    WriteOvraField(r, 4, QString::number(quantity));
    WriteOvraField(r, 9, QStringLiteral("LIC-1"));
    WriteOvraField(r, 10, QStringLiteral("HOST"));
    WriteOvraField(r, 11, po);
    WriteOvraField(r, 12, QStringLiteral("20261201"));
    return r.toLatin1() + "\r\n";
}

// Two dealers (one named with quotes), a plate series with 50 items in the vault and a title
// series, the page on its own with the message boxes scripted.
struct Fixture {
    OpenStore s;
    ScriptedMessageBoxes boxes;
    DealerRow quoted = dealer(QStringLiteral("OB'1"), QuotedDealer);
    DealerRow zed = dealer(QStringLiteral("ZED1"), QStringLiteral("Zed Cars"));
    TemplateRow plates = series(QStringLiteral("PLATES"), QStringLiteral("PL1"), QStringLiteral("A"));
    TemplateRow titles = series(QStringLiteral("TITLES"), QStringLiteral("TT1"), QStringLiteral("T"));
    int batch = brl::test::receive(s.dm, plates, QStringLiteral("1AA001"),
                                   QStringLiteral("1AA050"), 50);
    std::unique_ptr<TPurchaseOrderFra> page;

    DealerRow dealer(const QString& code, const QString& name) {
        DealerRow d;
        d.QelCode = code;
        d.Name = name;
        d.DMVLicense = QStringLiteral("LIC-1");
        postRow(s.dm.connection(), d);
        return d;
    }
    TemplateRow series(const QString& description, const QString& tag, const QString& tagType) {
        TemplateRow t;
        t.IvDescription = description;
        t.IvTagCode = tag;
        t.IvType = QStringLiteral("D");
        t.IvTagType = tagType;
        t.IvBeginTemplate = QStringLiteral("1aa999");
        t.IvEndTemplate = QStringLiteral("1zz999");
        s.dm.postTemplate(t);
        return t;
    }
    QString orderFile() const { return OrderFilePath(s.folder.dirs().ReportsDir); }
    void writeOrderFile(const QByteArray& bytes) const {
        QFile f(orderFile());
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the order file");
    }
    void openPage() {
        page = std::make_unique<TPurchaseOrderFra>(s.dm, Clerk, s.folder.dirs().ReportsDir,
                                                   nullptr);
        page->resize(page->sizeHint());
        brl::test::bringUp(page.get());
    }
    // Imports order lines without the page, for the tests that start from orders on file.
    void importOrders(const QByteArray& bytes) {
        writeOrderFile(bytes);
        const OrderImportOutcome outcome = ImportOrderFile(s.dm.connection(),
                                                           s.folder.dirs().ReportsDir);
        if (outcome.stopped())
            qFatal("import stopped: %s", qPrintable(outcome.error));
    }
    QPushButton* button(const char* name) const { return brl::test::button(page.get(), name); }
    void click(const char* name) const {
        // Through the application, as a clerk's click: an error reaches its handler.
        QTest::mouseClick(button(name), Qt::LeftButton);
    }
    // Clicks a row of the order list (Ctrl adds or removes it).
    void clickOrder(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        DataGrid* grid = page->orderGrid();
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    QStringList orderListTexts() const {
        QStringList texts;
        SqlGridModel* rows = page->orderRows();
        for (int r = 0; r < rows->rowCount(); ++r)
            texts << rows->data(rows->index(r, 0)).toString() + QLatin1Char('|')
                         + rows->data(rows->index(r, 1)).toString();
        return texts;
    }
    QList<OrderRow> lines() { return selectRows<OrderRow>(s.dm.connection()); }
    void shoot(const QString& name) const { shootWidget(page.get(), name); }
};

QString range(const QString& beginning, const QString& ending) {
    return beginning + QLatin1Char('-') + ending;
}

} // namespace

class TestPurchaseOrders : public QObject {
    Q_OBJECT

private slots:
    void importAndProcessThroughThePage();
    void buttonRules();
    void quantityChangeMarksRevised();
    void vaultReturnFillsTheOneSelectedOrder();
    void badThirdRecordSeenThroughTheWindow();
    void reportPreviewsOutstandingOrders();
};

void TestPurchaseOrders::importAndProcessThroughThePage() {
    Fixture f;
    f.writeOrderFile(record(QStringLiteral("OB'1"), QStringLiteral("PL1"), 5, QStringLiteral("1001"))
                     + record(QStringLiteral("OB'1"), QStringLiteral("PL1"), 3, QStringLiteral("1001"))
                     + record(QStringLiteral("ZED1"), QStringLiteral("PL1"), 4, QStringLiteral("3105417"))
                     + record(QStringLiteral("ZED1"), QStringLiteral("TT1"), 2, QStringLiteral("3105417")));
    f.openPage();
    QVERIFY(f.button("NewOrdersButton")->isEnabled());
    QCOMPARE(f.page->orderRows()->rowCount(), 0);

    // Alt+N is New Orders.
    QTest::keyClick(f.page->orderGrid(), Qt::Key_N, Qt::AltModifier);
    QVERIFY(!QFile::exists(f.orderFile()));
    QVERIFY(!f.button("NewOrdersButton")->isEnabled());
    QCOMPARE(f.boxes.texts(), QStringList());
    // Quotes in a dealer's name are only text.
    QCOMPARE(f.orderListTexts(),
             (QStringList{QuotedDealer + QStringLiteral("|1001"), QStringLiteral("Zed Cars|3105417")}));
    QCOMPARE(f.page->lineRows()->rowCount(), 2); // the first order's lines
    f.shoot(QStringLiteral("purchase-orders-imported"));
    // Every order number, name, date and heading shown whole.
    QCOMPARE(brl::test::cutCells(f.page.get()), QStringList());

    QSignalSpy moved(f.page.get(), &TPurchaseOrderFra::stockMoved);
    QAction* selectAll = nullptr;
    for (QAction* action : f.page->orderGrid()->actions())
        if (action->text() == QStringLiteral("&Select all"))
            selectAll = action;
    QVERIFY(selectAll);
    selectAll->trigger();
    QVERIFY(f.button("ProcessButton")->isEnabled());
    // A double click processes once.
    brl::test::doubleClick(f.button("ProcessButton"));

    // One answer: what was filled, what stays open and why, and what went to whom.
    QCOMPARE(f.boxes.texts(Kind::Information),
             QStringList{QStringLiteral("Processing Complete\n\n"
                                        "3 order lines filled.\n"
                                        "1 order line left open: titles cannot be shipped to "
                                        "dealers.\n\n"
                                        "Items sent (12 in all):\n") +
                         QuotedDealer + QStringLiteral(": 8\nZed Cars: 4")});
    QCOMPARE(moved.count(), 1);

    const QList<OrderRow> lines = f.lines();
    QCOMPARE(lines.size(), 4);
    QList<GroupRow> groups = selectRows<GroupRow>(f.s.dm.connection());
    QCOMPARE(groups.size(), 3);
    QStringList expected{QStringLiteral("1AA001-1AA005"), QStringLiteral("1AA006-1AA008"),
                         QStringLiteral("1AA009-1AA012")};
    for (int k = 0; k < 3; ++k) {
        const OrderRow& line = lines[k];
        const GroupRow& group = groups[k];
        QCOMPARE(line.ShipQty, line.OrderQty);
        QCOMPARE(line.BackOrderQty, OptInt());
        QCOMPARE(line.IvGroupID, group.GroupIdCode);
        QCOMPARE(line.ClerkID, Clerk);
        QCOMPARE(group.IvDealerID, line.DealerID);
        QCOMPARE(group.IvCount, line.OrderQty);
        QCOMPARE(range(group.IvSerialBeg, group.IvSerialEnd), expected[k]);
        QCOMPARE(range(line.IvSerialBeg, line.IvSerialEnd), expected[k]);
        QVERIFY(!group.IvPrint);
    }
    QCOMPARE(lines[3].ShipQty, OptInt()); // the title line stays open
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'S' AND IvGroupID > 0 "
                       "AND IvDealerID > 0 AND IvAssignDate IS NOT NULL"),
             12);
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvHistry WHERE IvOldStat = 'A' AND IvNewStat = 'S' "
                       "AND IvAction = 'T' AND IvClerk = 'ANNA'"),
             12);
    QCOMPARE(f.s.dm.batch(f.batch)->IvAvailable, OptInt(38));
    // The line list shows the fill.
    SqlGridModel* shown = f.page->lineRows();
    QCOMPARE(shown->data(shown->index(0, 2)).toString(), QStringLiteral("5"));
    f.shoot(QStringLiteral("purchase-orders-processed"));
}

void TestPurchaseOrders::buttonRules() {
    Fixture f;
    f.importOrders(record(QStringLiteral("OB'1"), QStringLiteral("PL1"), 5, QStringLiteral("1001"))
                   + record(QStringLiteral("ZED1"), QStringLiteral("PL1"), 60, QStringLiteral("2002")));
    f.openPage();
    const auto states = [&] {
        QString s;
        for (const char* name : {"NewOrdersButton", "ReportButton", "EditButton", "ProcessButton",
                                 "VaultRtnButton"})
            s += f.button(name)->isEnabled() ? u'1' : u'0';
        return s;
    };
    // No order file, nothing selected; the first order's open line is current.
    QCOMPARE(states(), QStringLiteral("01100"));
    f.clickOrder(0);
    QCOMPARE(states(), QStringLiteral("01111"));
    f.clickOrder(1, Qt::ControlModifier);
    QCOMPARE(f.page->selectedOrders().size(), 2);
    QCOMPARE(states(), QStringLiteral("01110"));
    f.clickOrder(0, Qt::ControlModifier); // Ctrl+click takes it out again
    QCOMPARE(f.page->selectedOrders().size(), 1);
    QCOMPARE(f.page->selectedOrders().front().dealerId, f.zed.DealerIdCode);
    QCOMPARE(states(), QStringLiteral("01111"));
    f.clickOrder(1); // a plain click: that order alone, its lines shown
    QCOMPARE(f.page->selectedOrders().size(), 1);
    QCOMPARE(f.page->lineRows()->rowCount(), 1);

    // Zed's 60 exceed the 50 in the vault: the filled part can no longer be edited, the open
    // remainder can.
    f.click("ProcessButton");
    QCOMPARE(f.page->lineRows()->rowCount(), 2);
    QCOMPARE(f.page->currentLineId(), f.lines()[1].IdCode);
    QCOMPARE(states().at(2), QChar(u'0'));
    QTest::keyClick(f.page->lineGrid(), Qt::Key_Down);
    QCOMPARE(states().at(2), QChar(u'1'));

    // Unselect all from the list's menu; an order file arriving shows at the next visit.
    for (QAction* action : f.page->orderGrid()->actions())
        if (action->text() == QStringLiteral("&Unselect all"))
            action->trigger();
    QCOMPARE(states(), QStringLiteral("01100"));
    f.writeOrderFile(record(QStringLiteral("ZED1"), QStringLiteral("PL1"), 1, QStringLiteral("3")));
    f.page->pageShown();
    QCOMPARE(states().at(0), QChar(u'1'));
    // A disabled button's letter does nothing.
    QTest::keyClick(f.page->orderGrid(), Qt::Key_P, Qt::AltModifier); // disabled: nothing
    QCOMPARE(f.boxes.texts(Kind::Information),
             QStringList{QStringLiteral("Processing Complete\n\n"
                                        "1 order line filled, 1 of them in part: the rest stays "
                                        "on an open line for a later fill.\n\n"
                                        "Items sent (50 in all):\nZed Cars: 50")});
    // Nothing left in the vault: a second Process says why the line stays open.
    f.clickOrder(1);
    f.boxes.clear();
    f.click("ProcessButton");
    QCOMPARE(f.boxes.texts(Kind::Information),
             QStringList{QStringLiteral("Processing Complete\n\nNo order line was filled.\n"
                                        "1 order line left open: no stock for them.")});
}

void TestPurchaseOrders::quantityChangeMarksRevised() {
    Fixture f;
    f.importOrders(record(QStringLiteral("OB'1"), QStringLiteral("PL1"), 5, QStringLiteral("1001")));
    f.openPage();
    const int id = f.page->currentLineId();
    QVERIFY(id > 0);
    QVERIFY(f.button("EditButton")->isEnabled());

    onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmEditPoQty*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QuotedDealer);
        QCOMPARE(brl::test::child<QLabel>(dialog, "LineLabel")->text(), QStringLiteral("(5) PLATES"));
        QSpinBox* changeTo = dialog->changeTo();
        QCOMPARE(changeTo->value(), 5);
        QCOMPARE(changeTo->minimum(), MinOrderQuantity);
        QCOMPARE(changeTo->maximum(), MaxOrderQuantity);
        // Only digits go in; the arrow steps by one.
        changeTo->selectAll();
        QTest::keyClicks(changeTo, QStringLiteral("x7"));
        QTest::keyClick(changeTo, Qt::Key_Up);
        QCOMPARE(dialog->quantity(), 8);
        shootWidget(dialog, QStringLiteral("change-quantity"));
        QTest::keyClick(changeTo, Qt::Key_Return); // OK is the default
    });
    f.click("EditButton");
    std::optional<OrderRow> line = findRow<OrderRow>(f.s.dm.connection(), id);
    QCOMPARE(line->OrderQty, OptInt(8));
    QCOMPARE(line->OrderChangeFlag, QStringLiteral("R"));
    QCOMPARE(line->BackOrderQty, OptInt());
    QCOMPARE(f.page->lineRows()->data(f.page->lineRows()->index(0, 1)).toString(),
             QStringLiteral("8"));

    // A second change keeps the mark and carries a back order along.
    line->BackOrderQty = 2;
    postRow(f.s.dm.connection(), *line);
    onNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmEditPoQty*>(modal);
        QVERIFY(dialog);
        dialog->changeTo()->setValue(3);
        brl::test::button(dialog, "OkButton")->click();
    });
    f.click("EditButton");
    line = findRow<OrderRow>(f.s.dm.connection(), id);
    QCOMPARE(line->OrderQty, OptInt(3));
    QCOMPARE(line->BackOrderQty, OptInt(3));
    QCOMPARE(line->OrderChangeFlag, QStringLiteral("R"));

    // Cancel, and an empty field (0), and the bounds of the routine itself.
    onNextModal([](QWidget* modal) { brl::test::button(modal, "CancelButton")->click(); });
    f.click("EditButton");
    QCOMPARE(findRow<OrderRow>(f.s.dm.connection(), id)->OrderQty, OptInt(3));
    onNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmEditPoQty*>(modal);
        dialog->changeTo()->clear();
        QCOMPARE(dialog->quantity(), 0);
        dialog->accept();
    });
    f.click("EditButton");
    QCOMPARE(findRow<OrderRow>(f.s.dm.connection(), id)->OrderQty, OptInt(0));
    QVERIFY(!f.button("EditButton")->isEnabled()); // nothing left to ship
    QVERIFY_THROWS_EXCEPTION(Error, ChangeOrderQuantity(f.s.dm.connection(), id, 10001));
    QVERIFY_THROWS_EXCEPTION(Error, ChangeOrderQuantity(f.s.dm.connection(), id, -1));
    QVERIFY(ChangeOrderQuantity(f.s.dm.connection(), id, 10000));
    QVERIFY(!ChangeOrderQuantity(f.s.dm.connection(), id, 10000)); // unchanged: no post
}

void TestPurchaseOrders::vaultReturnFillsTheOneSelectedOrder() {
    Fixture f;
    f.importOrders(record(QStringLiteral("OB'1"), QStringLiteral("PL1"), 4, QStringLiteral("1001"))
                   + record(QStringLiteral("ZED1"), QStringLiteral("PL1"), 4, QStringLiteral("2002")));
    // Items 1AA011 to 1AA013 came back from a dealer.
    QList<DetailRow> returned;
    for (const DetailRow& item :
         selectRows<DetailRow>(f.s.dm.connection(),
                               QStringLiteral("IvSerial IN ('1AA011', '1AA012', '1AA013')")))
        returned << item;
    for (DetailRow& item : returned)
        item.IvStat = QStringLiteral("B");
    f.s.dm.postItemStatuses(returned, Clerk);
    f.openPage();
    QSignalSpy moved(f.page.get(), &TPurchaseOrderFra::stockMoved);

    f.clickOrder(1); // Zed Cars
    QVERIFY(f.button("VaultRtnButton")->isEnabled());
    // The clerk is asked first, No preselected; No changes nothing.
    const QString question = QStringLiteral("Fill the open lines of purchase order 2002 of Zed "
                                            "Cars from the stock dealers returned to the vault?"
                                            "\n\n3 returned items of these series wait in the "
                                            "vault.");
    f.boxes.answer(Answer::No);
    f.click("VaultRtnButton");
    QCOMPARE(f.boxes.texts(), QStringList{question});
    QVERIFY(f.boxes.shown().front().noPreselected);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'B'"), 3);
    f.boxes.clear();
    f.boxes.answer(Answer::Yes);
    f.click("VaultRtnButton");
    QCOMPARE(f.boxes.texts(Kind::Information),
             QStringList{QStringLiteral("Vault Return Processing Complete\n\n"
                                        "1 order line filled, 1 of them in part: the rest stays "
                                        "on an open line for a later fill.\n\n"
                                        "Items sent (3 in all):\nZed Cars: 3")});
    QCOMPARE(moved.count(), 1);

    const QList<OrderRow> lines = f.lines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].ShipQty, OptInt()); // the other dealer's order is untouched
    QCOMPARE(lines[1].DealerID, f.zed.DealerIdCode);
    QCOMPARE(lines[1].ShipQty, OptInt(3));
    QCOMPARE(lines[1].OrderQty, OptInt(3));
    QCOMPARE(range(lines[1].IvSerialBeg, lines[1].IvSerialEnd), QStringLiteral("1AA011-1AA013"));
    // The one item the returns lacked waits on an open line for the next Process.
    QCOMPARE(lines[2].OrderQty, OptInt(1));
    QCOMPARE(lines[2].ShipQty, OptInt());
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'S'"), 3);
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvHistry WHERE IvOldStat = 'B' AND IvNewStat = 'S'"), 3);
    QCOMPARE(f.page->lineRows()->rowCount(), 2);

    // With two orders selected Vault Rtn stays off, whatever the keys.
    f.clickOrder(0, Qt::ControlModifier);
    QVERIFY(!f.button("VaultRtnButton")->isEnabled());
    QTest::keyClick(f.page->orderGrid(), Qt::Key_V, Qt::AltModifier);
    QCOMPARE(moved.count(), 1);
}

void TestPurchaseOrders::badThirdRecordSeenThroughTheWindow() {
    Fixture f;
    const QByteArray third = record(QStringLiteral("ZED1"), QStringLiteral("ZZ9"), 1,
                                    QStringLiteral("2002"));
    const QByteArray fourth = record(QStringLiteral("ZED1"), QStringLiteral("PL1"), 2,
                                     QStringLiteral("2002"));
    f.writeOrderFile(record(QStringLiteral("OB'1"), QStringLiteral("PL1"), 5, QStringLiteral("1001"))
                     + record(QStringLiteral("ZED1"), QStringLiteral("PL1"), 3, QStringLiteral("2002"))
                     + third + fourth);
    f.openPage();
    f.click("NewOrdersButton");

    // The clerk reads how far it came, which record stopped it and why, and what to do; the
    // details are in the error log.
    QCOMPARE(f.boxes.texts(Kind::Error),
             QStringList{QStringLiteral(
                 "New Orders stopped at record 3 of the host's order file.\n\n"
                 "2 order lines were imported before it.\n"
                 "The order is for the series code \"ZZ9\", which no inventory template has.\n\n"
                 "Ask the host to send the order file again. If the series is new, add it "
                 "(Maintenance > Inventory Template) with that tag code, then choose New Orders "
                 "again. Record 3 and the records after it wait in the order file; none of them "
                 "was imported. The details are in Error.log.")});
    QFile log(f.s.folder.dirs().LogsDir + QStringLiteral("Error.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    QVERIFY2(logged.contains("\"Invalid Tag Code:ZZ9 (record 3 of "), logged.constData());
    QCOMPARE(logged.count('\n'), 1);

    // The first two are stored and listed; the file starts with the bad record.
    QCOMPARE(f.lines().size(), 2);
    QCOMPARE(f.orderListTexts().size(), 2);
    QFile file(f.orderFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), third + fourth);
    QVERIFY(f.button("NewOrdersButton")->isEnabled());
    QVERIFY(f.button("NewOrdersButton")->isVisible());
}

void TestPurchaseOrders::reportPreviewsOutstandingOrders() {
    Fixture f;
    f.importOrders(record(QStringLiteral("OB'1"), QStringLiteral("PL1"), 5, QStringLiteral("1001")));
    f.openPage();
    QString title;
    int pages = 0;
    onNextModal([&](QWidget* modal) {
        auto* preview = qobject_cast<ReportPreview*>(modal);
        QVERIFY(preview);
        title = preview->windowTitle();
        pages = preview->pagesLaidOut();
        preview->reject();
    });
    QTest::keyClick(f.page->orderGrid(), Qt::Key_R, Qt::AltModifier);
    QCOMPARE(title, QStringLiteral("Print Preview - Outstanding Dealer Inventory Orders"));
    QCOMPARE(pages, 1);
}

int main(int argc, char* argv[]) {
    // The program's own application object: errors of a click reach its handler.
    BrlApplication app(argc, argv);
    TestPurchaseOrders tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_purchaseorders.moc"
