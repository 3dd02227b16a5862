// The outstanding orders report: which order lines it lists, how it lays them out, and its
// preview from the main menu.
#include "reports/rptBackOrder.h"

#include "OpenStore.h"
#include "ScriptedMessageBoxes.h"
#include "StoreReads.h"
#include "maintenance/core/ProfileQueries.h"
#include "reports/core/BackOrderQueries.h"
#include "shell/BR_Main.h"
#include "shell/core/Clerk.h"
#include "toolkit/ReportLayout.h"
#include "toolkit/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QtTest>

using namespace brl;

namespace {

// A fixed print time, so the footer text can be compared exactly: it reads "03/15/2005 9:30:00 AM"
// on the page.
const QDateTime PrintedAt(QDate(2005, 3, 15), QTime(9, 30, 0));

// Returns the DealerIdCode that the row holds once postDealer has run, so later lines can point at
// the new dealer.
int addDealer(TDM1& dm, const QString& name) {
    DealerRow dealer;
    dealer.Name = name;
    ProfileQueries(dm.connection()).postDealer(dealer);
    return dealer.DealerIdCode;
}

// Every line gets the same POnum. std::nullopt for shipped means nothing shipped yet, and the
// report prints that shipped cell blank.
void addLine(TDM1& dm, int dealer, const QString& series, OptInt ordered, OptInt shipped) {
    OrderRow line;
    line.DealerID = dealer;
    line.POnum = "1234567";
    line.IvDescription = series;
    line.OrderQty = ordered;
    line.ShipQty = shipped;
    OrderQueries(dm.connection()).postOrder(line);
}

// Open, partly filled and filled lines of two dealers, entered out of name order, and a line
// of a dealer no longer on file.
void addOrders(TDM1& dm) {
    // Going by Expected, the report lists only the open and partly filled lines of dealers on
    // file. Each dealer's lines stay in the order entered, so Passenger Plates comes before Dealer
    // Plates.
    const int oneil = addDealer(dm, "O'NEIL'S AUTO");
    const int bayside = addDealer(dm, "BAYSIDE MOTORS");
    addLine(dm, oneil, "Passenger Plates", 10, std::nullopt);   // open
    addLine(dm, oneil, "Truck Plates", 5, 5);                   // filled
    addLine(dm, bayside, "Title Forms", 25, 10);                // partly filled
    addLine(dm, bayside, "Year Stickers", 8, std::nullopt);     // open
    addLine(dm, bayside, "Month Stickers", 3, 4);               // more shipped than ordered
    addLine(dm, oneil, "Dealer Plates", 0, std::nullopt);       // open line of nothing
    addLine(dm, 999, "Motorcycle Plates", 4, std::nullopt);     // dealer not on file
}

// Lays out the whole report at the fixed PrintedAt and collects every page in order. source is
// kept alive while layoutReport reads from it.
std::vector<Page> layOut(RowOpener rows) {
    const TBackOrderRpt report;
    std::vector<Page> pages;
    auto source = rows();
    layoutReport(*report.report(), *source, [&](Page&& page) { pages.push_back(std::move(page)); },
                 PrintedAt);
    return pages;
}

// Joins the "orders" texts of every page in page order, so a test can check lines across page
// breaks.
QStringList detailLines(const std::vector<Page>& pages) {
    QStringList lines;
    for (const Page& page : pages)
        lines << page.texts("orders");
    return lines;
}

// Each line has five texts: dealer, inventory, ordered, shipped and back ordered. Back ordered is
// ordered less shipped, for example 25 - 10 = 15. With nothing shipped it equals ordered, and the
// shipped cell is blank.
const QStringList Expected{
    "BAYSIDE MOTORS", "Title Forms",      "25", "10", "15",
    "BAYSIDE MOTORS", "Year Stickers",    "8",  "",   "8",
    "O'NEIL'S AUTO",  "Passenger Plates", "10", "",   "10",
    "O'NEIL'S AUTO",  "Dealer Plates",    "0",  "",   "0",
};

} // namespace

class TestBackOrderReport : public QObject {
    Q_OBJECT
private slots:
    void listsLinesStillOwedByDealerName();
    void emptyOrdersPrintOnePage();
    void pagesRepeatHeadingsAndNumberFooters();
    void menuItemPreviewsTheReport();
};

void TestBackOrderReport::listsLinesStillOwedByDealerName() {
    test::OpenStore store;
    addOrders(store.dm);
    const std::vector<Page> pages = layOut(backOrderRows(store.dm));
    QCOMPARE(int(pages.size()), 1);
    const Page& page = pages[0];
    QCOMPARE(page.texts("title"), QStringList{TBackOrderRpt::Title});
    QCOMPARE(page.item("title")->align, Align::Center);
    QCOMPARE(page.item("title")->font.pointSize, 18.0);
    QCOMPARE(page.texts("headings"),
             (QStringList{"Dealer", "Inventory", "Ordered", "Shipped", "Back ordered"}));
    QCOMPARE(page.texts("orders"), Expected);
    QCOMPARE(page.item("printed")->text, QString("03/15/2005 9:30:00 AM"));
    QCOMPARE(page.item("page")->text, QString("Page 1"));
    // 215.9 by 279.4 mm is 8.5 by 11 inches, which is US letter.
    QCOMPARE(page.paper, QSizeF(215.9, 279.4));
}

void TestBackOrderReport::emptyOrdersPrintOnePage() {
    test::OpenStore store;
    // The only line is fully filled, so no detail rows are listed. The single page still carries
    // the title, the headings and the footer.
    addLine(store.dm, addDealer(store.dm, "BAYSIDE MOTORS"), "Title Forms", 5, 5);
    const std::vector<Page> pages = layOut(backOrderRows(store.dm));
    QCOMPARE(int(pages.size()), 1);
    QCOMPARE(pages[0].bands, (std::vector<QString>{"title", "headings", "footer"}));
}

void TestBackOrderReport::pagesRepeatHeadingsAndNumberFooters() {
    test::OpenStore store;
    const int dealer = addDealer(store.dm, "CENTRAL MOTORS");
    constexpr int Lines = 120;
    for (int i = 0; i < Lines; ++i)
        addLine(store.dm, dealer, "Series " + QString::number(i), 10, i % 2 ? OptInt(3) : std::nullopt);
    const std::vector<Page> pages = layOut(backOrderRows(store.dm));
    QVERIFY(pages.size() >= 2);
    for (const Page& page : pages) {
        QCOMPARE(page.texts("headings").first(), QString("Dealer"));
        QCOMPARE(page.item("page")->text, QString("Page %1").arg(page.number));
    }
    const QStringList lines = detailLines(pages);
    // Five texts for each of the 120 lines over all pages: no line is lost or repeated at a page
    // break.
    QCOMPARE(lines.size(), 5 * Lines);
    // The last line is i = 119, which is odd, so it shows 10 ordered, 3 shipped and 7 back
    // ordered. It also shows that entry order holds across pages.
    QCOMPARE(lines.mid(5 * (Lines - 1)),
             (QStringList{"CENTRAL MOTORS", "Series 119", "10", "3", "7"}));
}

void TestBackOrderReport::menuItemPreviewsTheReport() {
    test::TestFolder folder;
    test::ScriptedMessageBoxes boxes;
    TMain main;
    QVERIFY(main.initialise());
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    addOrders(main.DM1());
    // The clerk is set before SetMenuItems, and the item is then checked to be enabled.
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();
    QAction* item = main.action("OutstandingOrders1");
    QVERIFY(item && item->isEnabled());
    QString caption;
    QStringList lines;
    // trigger shows the preview modally and returns only when it closes. So this check is queued
    // before trigger and runs inside the modal loop. It reads the page and closes the preview to
    // let trigger return.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
        QVERIFY(preview);
        caption = preview->windowTitle();
        QVERIFY(preview->page());
        lines = preview->page()->texts("orders");
        preview->close();
    });
    item->trigger();
    QCOMPARE(caption, QString("Print Preview - Outstanding Dealer Inventory Orders"));
    QCOMPARE(lines, Expected);
    // A clean run shows no information box.
    QVERIFY(boxes.texts(test::ScriptedMessageBoxes::Kind::Information).isEmpty());
    main.LogOff();
}

QTEST_MAIN(TestBackOrderReport)
#include "tst_backorderreport.moc"
