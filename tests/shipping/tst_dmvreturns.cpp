// The DMV return list: batch numbers, the build's runs and status moves on real tables (one
// transaction, cancel), the return list window driven as a clerk does, the shipping list and
// label pages as laid out and rendered to PDF, and the menu item that opens the window.
#include "StockRows.h"
#include "LaidOut.h"
#include "GridFit.h"
#include "shipping/core/DmvReturns.h"
#include "shipping/ShpList.h"
#include "shipping/ShpListSel.h"
#include "shipping/rptShipDmvLabel.h"

#include "OpenStore.h"
#include "RecordingReportDevices.h"
#include "ScriptedMessageBoxes.h"
#include "WindowDriving.h"
#include "WindowShots.h"
#include "maintenance/core/ProfileQueries.h"
#include "shell/BR_Main.h"
#include "shell/core/Clerk.h"
#include "store/Query.h"
#include "toolkit/DataGrid.h"
#include "toolkit/ReportLayout.h"
#include "toolkit/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

using namespace brl;
using brl::test::layOut;
using brl::test::texts;
using Kind = test::ScriptedMessageBoxes::Kind;

namespace {

const QDateTime PrintedAt(QDate(2005, 3, 15), QTime(9, 30, 0));

const PageItem* itemWithText(const Page& page, const QString& text) {
    for (const PageItem& item : page.items)
        if (item.kind == PageItem::Kind::Text && item.text == text)
            return &item;
    return nullptr;
}

// The pages rendered to PDF and from there to PNG images for a look (pdftoppm), in
// BRL_WINDOW_SHOTS when it is set.
void keepShots(const ReportJob& job, const QString& name) {
    const QString folder = qEnvironmentVariable("BRL_WINDOW_SHOTS");
    if (folder.isEmpty())
        return;
    const QString pdf = folder + "/" + name + ".pdf";
    QVERIFY(writeReportPdf(job, pdf) > 0);
    QProcess::execute("pdftoppm", {"-png", "-r", "60", pdf, folder + "/" + name});
}

// Items on file, posted through the data module (with their history rows), in the order given.
struct Stock {
    TDM1& dm;

    // A series with one range; the range's id.
    int series(const QString& description) { return AddBatch(dm, AddSeries(dm, description)); }
    // "serial:status" items of a range; their ids, in order.
    QList<int> items(int masterId, const QStringList& serials) {
        return AddItems(dm, masterId, serials);
    }

    void office(const QString& name, const QString& city) {
        DMVRow row;
        row.Name = name;
        row.Address1 = "100 STATE ST";
        row.Address2 = "RETURNS DESK";
        row.City = city;
        row.State = "BR";
        row.Zip = "12345-0001";
        ProfileQueries(dm.connection()).postDMV(row);
    }

    void agency() {
        AgencyRow row;
        row.Name = "NORTH VAULT";
        row.Address1 = "9 VAULT RD";
        row.Address2 = "SUITE 2";
        row.City = "RIVERTON";
        row.State = "BR";
        row.Zip = "54321";
        row.Phone = "(555) 123-4567";
        row.Contact = "MARY O'NEIL";
        ProfileQueries(dm.connection()).postAgency(row);
    }

    QString status(int detailId) { return dm.item(detailId)->IvStat; }

    // Run rows of a batch: "description|first|last|quantity|first item id".
    QStringList runs(const QString& batch) {
        Query q(dm.connection(), "SELECT Description, IvBegSerial, IvEndSerial, ShipQTY, "
                                 "IvDetailIdCode FROM SpDetail WHERE BatchNumber = ? "
                                 "ORDER BY DetailIdCode");
        q.bind(1, batch);
        QStringList rows;
        while (q.next())
            rows << QStringList{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)}.join('|');
        return rows;
    }
};

} // namespace

class TestDmvReturns : public QObject {
    Q_OBJECT
private slots:
    void batchNumber_data();
    void batchNumber();
    void buildGathersRunsAndMovesStatuses();
    void cancelledBuildLeavesEverythingAsItWas();
    void batchListSortsAsText();
    void shippingListPages();
    void labelPages();
    void windowBuildsOncePerOpening();
    void windowWithNothingPending();
    void windowWithoutPrinterOrAddress();
    void windowViewReprintDelete();
    void windowLabels();
    void menuItemOpensTheWindow();
};

void TestDmvReturns::batchNumber_data() {
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("number");
    QTest::newRow("noon") << QDateTime(QDate(2003, 10, 15), QTime(12, 0)) << "73150343200000";
    QTest::newRow("just after midnight, shorter")
        << QDateTime(QDate(2003, 10, 15), QTime(0, 0, 0, 5)) << "7315035";
    QTest::newRow("day one counts as 1") << QDateTime(QDate(1, 1, 1), QTime(0, 0)) << "10";
    QTest::newRow("last millisecond of a day")
        << QDateTime(QDate(2003, 10, 15), QTime(23, 59, 59, 999)) << "73150386399999";
}

void TestDmvReturns::batchNumber() {
    QFETCH(QDateTime, at);
    QFETCH(QString, number);
    QCOMPARE(DmvBatchNumber(at), number);
    QVERIFY(number.size() <= 14); // BatchNumber is CHAR(14)
}

void TestDmvReturns::buildGathersRunsAndMovesStatuses() {
    test::OpenStore store;
    Stock s{store.dm};
    const int plates = s.series("PASSENGER PLATES");
    const int stickers = s.series("STICKERS");
    // A001..A003 follow each other in serial and id: one run.
    const QList<int> a = s.items(plates, {"A001:C", "A002:Q", "A003:C"});
    s.items(plates, {"Z001:A"}); // ids of other statuses end each case's run
    // B001, B002 of one series and B003 of another, ids following: one run under the first.
    const QList<int> b = s.items(plates, {"B001:Q", "B002:Q"});
    const QList<int> b3 = s.items(stickers, {"B003:C"});
    s.items(plates, {"Z002:A"});
    // C001 and C002 follow in serial, but an item of another status sits between their ids.
    const QList<int> c = s.items(plates, {"C001:C", "C900:A", "C002:C"});
    // Other statuses stay out of it.
    const QList<int> other = s.items(plates, {"D001:D", "D002:R", "D003:S", "D004:B"});
    const int history = store.count("SELECT COUNT(*) FROM IvHistry");
    const DetailRow before = *store.dm.item(a[0]);
    QCOMPARE(b3[0], b[1] + 1);

    int calls = 0;
    qint64 lastTotal = 0;
    const DmvBuildResult result =
        BuildDmvReturns(store.dm, "7315035", PrintedAt, [&](qint64 done, qint64 total) {
            ++calls;
            lastTotal = total;
            return done <= total;
        });
    QCOMPARE(result.items, 8);
    QCOMPARE(result.runs, 4);
    QCOMPARE(calls, 1); // the end of the work, fewer than a thousand items
    QCOMPARE(lastTotal, 8);
    QCOMPARE(s.runs("7315035"),
             (QStringList{"PASSENGER PLATES|A001|A003|3|" + QString::number(a[0]),
                          "PASSENGER PLATES|B001|B003|3|" + QString::number(b[0]),
                          "PASSENGER PLATES|C001|C001|1|" + QString::number(c[0]),
                          "PASSENGER PLATES|C002|C002|1|" + QString::number(c[2])}));
    QCOMPARE(store.count("SELECT COUNT(*) FROM SpDetail WHERE ProcessDate = '2005-03-15'"), 4);

    QCOMPARE(s.status(a[0]), QString("D"));
    QCOMPARE(s.status(a[1]), QString("R"));
    QCOMPARE(s.status(b3[0]), QString("D"));
    QCOMPARE(s.status(c[1]), QString("A"));
    QStringList others;
    for (const int id : other)
        others << s.status(id);
    QCOMPARE(others, (QStringList{"D", "R", "S", "B"}));
    // No history row, no stamp: the item is as it was but for its status.
    QCOMPARE(store.count("SELECT COUNT(*) FROM IvHistry"), history);
    const DetailRow after = *store.dm.item(a[0]);
    QCOMPARE(after.IvModDate, before.IvModDate);
    QCOMPARE(after.IvClerk, before.IvClerk);

    // Nothing pending any more: a second build writes nothing.
    QCOMPARE(BuildDmvReturns(store.dm, "7315036", PrintedAt).items, 0);
    QCOMPARE(store.count("SELECT COUNT(*) FROM SpDetail"), 4);
}

void TestDmvReturns::cancelledBuildLeavesEverythingAsItWas() {
    test::OpenStore store;
    Stock s{store.dm};
    const int plates = s.series("PLATES");
    QStringList serials;
    for (int i = 0; i < 2500; ++i)
        serials << QString("P%1:%2").arg(i, 5, 10, QChar('0')).arg(i % 3 ? "C" : "Q");
    const QList<int> ids = s.items(plates, serials);
    QList<qint64> heard;
    QVERIFY_THROWS_EXCEPTION(Cancelled, BuildDmvReturns(store.dm, "1", PrintedAt,
                                                         [&](qint64 done, qint64) {
                                                             heard << done;
                                                             return done < 2000;
                                                         }));
    QCOMPARE(heard, (QList<qint64>{1000, 2000}));
    QCOMPARE(store.count("SELECT COUNT(*) FROM SpDetail"), 0);
    QCOMPARE(store.count("SELECT COUNT(*) FROM IvDetail WHERE IvStat IN ('D', 'R')"), 0);
    QCOMPARE(s.status(ids.first()), QString("Q"));
    // Done again to the end it is one run of them all.
    QCOMPARE(BuildDmvReturns(store.dm, "2", PrintedAt).runs, 1);
    QCOMPARE(store.count("SELECT COUNT(*) FROM IvDetail WHERE IvStat IN ('D', 'R')"), 2500);
}

void TestDmvReturns::batchListSortsAsText() {
    test::OpenStore store;
    Stock s{store.dm};
    const int plates = s.series("PLATES");
    s.items(plates, {"A001:C"});
    BuildDmvReturns(store.dm, "73150343200000", QDateTime(QDate(2003, 10, 15), QTime(12, 0)));
    s.items(plates, {"A002:Q", "A003:A", "A004:Q"});
    BuildDmvReturns(store.dm, "7315035", QDateTime(QDate(2003, 10, 15), QTime(0, 0, 0, 5)));
    const QList<DmvBatch> batches = DmvBatches(store.dm);
    QCOMPARE(batches.size(), 2);
    // The early batch, made later in the list's order of text, sorts after.
    QCOMPARE(batches[0].batchNumber, QString("73150343200000"));
    QCOMPARE(batches[1].batchNumber, QString("7315035"));
    QCOMPARE(batches[1].processDate, QDate(2003, 10, 15));
    // A number of any text is a value, never SQL.
    QCOMPARE(DeleteDmvBatch(store.dm, "7315035\" OR \"1\" = \"1"), 0);
    QCOMPARE(DeleteDmvBatch(store.dm, "7315035"), 2);
    QCOMPARE(DmvBatches(store.dm).size(), 1);
}

void TestDmvReturns::shippingListPages() {
    test::OpenStore store;
    Stock s{store.dm};
    s.agency();
    s.office("DMV SOUTH \"B\" OFFICE", "SOUTHPORT");
    s.office("DMV CAPITOL", "CAPITAL CITY");
    const int plates = s.series("PASSENGER PLATES");
    s.items(plates, {"A001:C", "A002:C", "A003:Q", "A009:A", "A010:Q"});
    BuildDmvReturns(store.dm, "73150343200000", PrintedAt);

    const TrptShpList report;
    const std::vector<Page> pages =
        layOut(*report.report(), ShippingListRows(store.dm, "73150343200000"));
    // The whole batch once under each office, each office on a page of its own, by name.
    QCOMPARE(pages.size(), size_t(2));
    QCOMPARE(pages[0].texts("shipTo"),
             (QStringList{"Ship To:", "DMV CAPITOL", "100 STATE ST", "RETURNS DESK",
                          "CAPITAL CITY BR 12345-0001", "9 VAULT RD", "SUITE 2",
                          "RIVERTON BR 54321", "(555) 123-4567", "MARY O'NEIL", "Batch No.:",
                          "73150343200000"}));
    QCOMPARE(pages[1].texts("shipTo")[1], QString("DMV SOUTH \"B\" OFFICE"));
    for (const Page& page : pages) {
        QCOMPARE(page.texts("header"), (QStringList{"Packing List", "Printed: 03/15/2005"}));
        QCOMPARE(page.texts("headings"), (QStringList{"Quantity", "Description", "Series Shipped",
                                                      "Packed By", "Received By"}));
        QCOMPARE(page.texts("line"), (QStringList{"3", "PASSENGER PLATES", "A001-A003", "1",
                                                  "PASSENGER PLATES", "A010-A010"}));
        QCOMPARE(page.texts("signature"), (QStringList{"Received By", "Signature", "Date"}));
        QCOMPARE(page.texts("footer"), QStringList{"Page " + QString::number(page.number)});
    }
    const Page& page = pages[0];
    // The agency's name is not printed; the office's lines are bold, the sender's are not.
    QVERIFY(!itemWithText(page, "NORTH VAULT"));
    QVERIFY(itemWithText(page, "DMV CAPITOL")->font.bold);
    QVERIFY(itemWithText(page, "73150343200000")->font.bold);
    QVERIFY(!itemWithText(page, "9 VAULT RD")->font.bold);
    // Title centred in 18 points; the sender at the right of the addressee.
    const PageItem* title = page.item("title");
    QCOMPARE(title->font.pointSize, 18.0);
    QCOMPARE(title->align, Align::Center);
    QVERIFY(itemWithText(page, "9 VAULT RD")->rect.left() > itemWithText(page, "DMV CAPITOL")->rect.right());
    // Headings white on a black band, under the batch number and above the lines.
    const PageItem* quantity = itemWithText(page, "Quantity");
    QCOMPARE(quantity->color, QColor(Qt::white));
    bool blackBand = false;
    for (const PageItem& item : page.items)
        if (item.kind == PageItem::Kind::Fill && item.band == "headings" && item.fill == Qt::black)
            blackBand = true;
    QVERIFY(blackBand);
    QVERIFY(quantity->rect.top() > itemWithText(page, "Batch No.:")->rect.bottom());
    const PageItem* qty = itemWithText(page, "3");
    QVERIFY(qty->rect.top() > quantity->rect.bottom());
    QCOMPARE(qty->align, Align::Right);
    // Each line ruled above and below, with two boxes to sign in.
    int rules = 0, boxes = 0;
    for (const PageItem& item : page.items) {
        if (item.band != "line")
            continue;
        rules += item.kind == PageItem::Kind::Line;
        boxes += item.kind == PageItem::Kind::Box;
    }
    QCOMPARE(rules, 4);
    QCOMPARE(boxes, 4);
    // The signature lines after the last line, the page number at the foot.
    QVERIFY(itemWithText(page, "Signature")->rect.top() > itemWithText(page, "A010-A010")->rect.bottom());
    QVERIFY(page.item("page")->rect.top() > 250);

    // Nothing prints for a batch that is not on file.
    QCOMPARE(layOut(*report.report(), ShippingListRows(store.dm, "1")).size(), size_t(0));

    ReportJob job = report.job(ShippingListRows(store.dm, "73150343200000"));
    job.printedAt = PrintedAt;
    keepShots(job, "shippinglist");
}

void TestDmvReturns::labelPages() {
    test::OpenStore store;
    Stock s{store.dm};
    const TrptShipDmvLabel report;
    // A page prints even with no office on file.
    QCOMPARE(layOut(*report.report(), DmvLabelRows(store.dm)).size(), size_t(1));
    s.office("DMV SOUTH", "SOUTHPORT");
    s.office("DMV CAPITOL", "CAPITAL CITY");
    s.office("DMV CAPITOL", "CAPITAL CITY"); // the same address twice: one label page
    const std::vector<Page> pages = layOut(*report.report(), DmvLabelRows(store.dm));
    QCOMPARE(pages.size(), size_t(2));
    const QStringList capitol{"DMV CAPITOL", "100 STATE ST", "RETURNS DESK", "CAPITAL CITY BR 12345-0001"};
    QCOMPARE(pages[0].texts("labels"), capitol + capitol);
    QCOMPARE(pages[1].texts("labels")[0], QString("DMV SOUTH"));
    const Page& page = pages[0];
    const auto box = [&page](const QString& name) -> const PageItem* {
        for (const PageItem& item : page.items)
            if (item.kind == PageItem::Kind::Box && item.name == name)
                return &item;
        return nullptr;
    };
    const PageItem* first = box("frame");
    const PageItem* second = box("frame_2");
    QVERIFY(first && second);
    QCOMPARE(first->kind, PageItem::Kind::Box);
    QVERIFY(first->penWidth >= 1);
    QVERIFY(second->rect.top() > first->rect.bottom() + 10); // a gap between the two
    QCOMPARE(first->rect.size(), second->rect.size());
    const PageItem* name = itemWithText(page, "DMV CAPITOL");
    QVERIFY(first->rect.contains(name->rect));
    QCOMPARE(name->font.pointSize, 24.0);
    QVERIFY(name->font.bold);
    ReportJob job = report.job(DmvLabelRows(store.dm));
    keepShots(job, "dmvlabels");
}

void TestDmvReturns::windowBuildsOncePerOpening() {
    test::OpenStore store;
    test::ScriptedMessageBoxes boxes;
    test::RecordingReportDevices devices;
    Stock s{store.dm};
    s.agency();
    s.office("DMV CAPITOL", "CAPITAL CITY");
    s.office("DMV SOUTH", "SOUTHPORT");
    const int plates = s.series("PLATES");
    const QList<int> ids = s.items(plates, {"A001:C", "A002:Q"});

    const QDateTime opened(QDate(2003, 10, 15), QTime(12, 0));
    TfrmShpListSel window(store.dm, nullptr, opened);
    test::bringUp(&window);
    QCOMPARE(test::cutCells(&window), QStringList());
    QCOMPARE(window.windowTitle(), QString("Return List Selection"));
    auto* buildNo = test::field(&window, "txtBuildNo");
    QCOMPARE(buildNo->text(), QString("73150343200000"));
    QVERIFY(buildNo->isReadOnly());
    QVERIFY(!test::button(&window, "spView")->isEnabled()); // no batch on file yet
    QVERIFY(!test::button(&window, "spDelete")->isEnabled());
    QVERIFY(!test::button(&window, "spReprint")->isEnabled());

    // No at the question: nothing happens, and the build stays possible.
    boxes.answer(Answer::No);
    test::button(&window, "spBuild")->click();
    QCOMPARE(boxes.texts(Kind::YesNo),
             QStringList{"Inventory will be marked to complete returns before printing.\r"
                         "Do you wish to continue?"});
    QCOMPARE(s.status(ids[0]), QString("C"));
    QVERIFY(devices.prints.isEmpty());
    QVERIFY(test::button(&window, "spBuild")->isEnabled());

    boxes.answer(Answer::Yes);
    test::button(&window, "spBuild")->click();
    QCOMPARE(s.status(ids[0]), QString("D"));
    QCOMPARE(s.status(ids[1]), QString("R"));
    QCOMPARE(devices.prints.size(), 1);
    QCOMPARE(devices.prints[0].title, QString("Packing List"));
    QCOMPARE(devices.prints[0].copies, 2);
    QCOMPARE(devices.prints[0].pages.size(), size_t(2)); // one per office
    QCOMPARE(texts(devices.prints[0].pages, "line"),
             (QStringList{"2", "PLATES", "A001-A002", "2", "PLATES", "A001-A002"}));
    QVERIFY(!test::button(&window, "spBuild")->isEnabled());
    QCOMPARE(window.batchRows()->rowCount(), 1);
    QCOMPARE(window.batchRows()->item(0, 1)->text(), QString("73150343200000"));
    QCOMPARE(window.batchRows()->item(0, 0)->text(), QDate::currentDate().toString("MM/dd/yyyy"));
    QVERIFY(test::button(&window, "spView")->isEnabled());
    QVERIFY(boxes.texts(Kind::Error).isEmpty());

    // Opened again, the window has a new number and may build again.
    TfrmShpListSel again(store.dm, nullptr, opened.addMSecs(1));
    QCOMPARE(again.batchNumber(), QString("73150343200001"));
    QVERIFY(test::button(&again, "spBuild")->isEnabled());
    QCOMPARE(again.batchRows()->rowCount(), 1);
}

void TestDmvReturns::windowWithNothingPending() {
    test::OpenStore store;
    test::ScriptedMessageBoxes boxes;
    test::RecordingReportDevices devices;
    Stock s{store.dm};
    s.office("DMV CAPITOL", "CAPITAL CITY");
    s.items(s.series("PLATES"), {"A001:A", "A002:D"});
    TfrmShpListSel window(store.dm);
    test::bringUp(&window);
    // Said at once, nothing asked, nothing built; the number stays unused.
    test::button(&window, "spBuild")->click();
    QCOMPARE(boxes.texts(), QStringList{"There are no pending returns to process."});
    QCOMPARE(boxes.shown().front().kind, Kind::Information);
    QVERIFY(devices.prints.isEmpty());
    QVERIFY(test::button(&window, "spBuild")->isEnabled());
    QCOMPARE(window.batchRows()->rowCount(), 0);
    QCOMPARE(store.count("SELECT COUNT(*) FROM SpDetail"), 0);
}

void TestDmvReturns::windowWithoutPrinterOrAddress() {
    test::OpenStore store;
    test::ScriptedMessageBoxes boxes;
    test::RecordingReportDevices devices;
    devices.printerInstalled = false;
    Stock s{store.dm};
    s.agency();
    const QList<int> ids = s.items(s.series("PLATES"), {"A001:C", "A002:Q"});
    TfrmShpListSel window(store.dm);
    test::bringUp(&window);

    // No DMV office: the list would be addressed to nobody; the clerk learns where to add one.
    test::button(&window, "spBuild")->click();
    QCOMPARE(boxes.texts(), QStringList{NoDmvAddressText()});
    QVERIFY(NoDmvAddressText().contains("Maintenance > DMV"));
    QCOMPARE(s.status(ids[0]), QString("C"));

    // No printer, and the clerk cancels the PDF file box: nothing is marked or kept.
    s.office("DMV CAPITOL", "CAPITAL CITY");
    boxes.clear();
    boxes.answer(Answer::Yes);
    test::button(&window, "spBuild")->click();
    QCOMPARE(boxes.texts().mid(1, 1), QStringList{NoPrinterText()});
    QCOMPARE(devices.asked, QStringList{"Save as PDF: Packing List.pdf"});
    QCOMPARE(s.status(ids[0]), QString("C"));
    QCOMPARE(s.status(ids[1]), QString("Q"));
    QCOMPARE(store.count("SELECT COUNT(*) FROM SpDetail"), 0);
    QCOMPARE(window.batchRows()->rowCount(), 0);
    QVERIFY(test::button(&window, "spBuild")->isEnabled());
    QVERIFY(boxes.texts().last().startsWith("The packing list was neither printed nor saved"));

    // Saved as PDF: the batch is kept once the file exists.
    QTemporaryDir temp;
    const QString pdf = temp.filePath("returns.pdf");
    devices.saveAnswers = {pdf};
    boxes.answer(Answer::Yes);
    test::button(&window, "spBuild")->click();
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5).startsWith("%PDF"));
    QCOMPARE(s.status(ids[0]), QString("D"));
    QCOMPARE(s.status(ids[1]), QString("R"));
    QCOMPARE(window.batchRows()->rowCount(), 1);
    QVERIFY(!test::button(&window, "spBuild")->isEnabled());
    test::keepShot(&window, "return-list-built-to-pdf");
}

void TestDmvReturns::windowViewReprintDelete() {
    test::OpenStore store;
    test::ScriptedMessageBoxes boxes;
    test::RecordingReportDevices devices;
    Stock s{store.dm};
    s.office("DMV CAPITOL", "CAPITAL CITY");
    const int plates = s.series("PLATES");
    const QList<int> first = s.items(plates, {"A001:C", "A002:C"});
    BuildDmvReturns(store.dm, "111", PrintedAt);
    const QList<int> second = s.items(plates, {"B001:Q"});
    BuildDmvReturns(store.dm, "222", PrintedAt);

    TfrmShpListSel window(store.dm);
    test::bringUp(&window);
    QCOMPARE(window.batchRows()->rowCount(), 2);
    const auto select = [&](std::initializer_list<int> rows) {
        window.batchGrid()->clearSelection();
        for (const int row : rows)
            window.batchGrid()->selectionModel()->select(
                window.batchRows()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };

    // Nothing selected.
    test::button(&window, "spReprint")->click();
    test::button(&window, "spView")->click();
    test::button(&window, "spDelete")->click();
    QCOMPARE(boxes.texts(Kind::Information),
             (QStringList{"No batch selected to print.", "No batch selected to print.",
                          "No batch selected to delete."}));
    QVERIFY(devices.prints.isEmpty());

    // Reprint takes the first selected row, prints once, and clears the selection.
    select({1, 0});
    test::button(&window, "spReprint")->click();
    QCOMPARE(devices.prints.size(), 1);
    QCOMPARE(devices.prints[0].copies, 1);
    QCOMPARE(texts(devices.prints[0].pages, "line"), (QStringList{"2", "PLATES", "A001-A002"}));
    QVERIFY(window.selectedBatch().isEmpty());

    // View previews the selected batch.
    select({1});
    QStringList previewed;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
        QVERIFY(preview);
        previewed = preview->page()->texts("line");
        preview->reject();
    });
    test::button(&window, "spView")->click();
    QCOMPARE(previewed, (QStringList{"1", "PLATES", "B001-B001"}));

    // Delete removes the batch from the list; its items keep their final statuses.
    select({0});
    test::button(&window, "spDelete")->click();
    QCOMPARE(window.batchRows()->rowCount(), 1);
    QCOMPARE(window.batchRows()->item(0, 1)->text(), QString("222"));
    QCOMPARE(s.runs("111"), QStringList());
    QCOMPARE(s.status(first[0]), QString("D"));
    QCOMPARE(s.status(second[0]), QString("R"));
    select({0});
    test::button(&window, "spDelete")->click();
    QCOMPARE(window.batchRows()->rowCount(), 0);
    QVERIFY(!test::button(&window, "spDelete")->isEnabled());
    QVERIFY(!test::button(&window, "spView")->isEnabled());
}

void TestDmvReturns::windowLabels() {
    test::OpenStore store;
    test::ScriptedMessageBoxes boxes;
    Stock s{store.dm};
    TfrmShpListSel window(store.dm);
    test::bringUp(&window);
    test::button(&window, "spLabels")->click();
    QCOMPARE(boxes.texts(Kind::Information), QStringList{NoDmvAddressText()});

    s.office("DMV CAPITOL", "CAPITAL CITY");
    QString caption;
    bool buttonOff = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        caption = modal->windowTitle();
        buttonOff = !test::button(&window, "spLabels")->isEnabled();
        modal->close();
    });
    test::button(&window, "spLabels")->click();
    QCOMPARE(caption, QString("Print Preview - DMV Labels"));
    QVERIFY(buttonOff);
    QVERIFY(test::button(&window, "spLabels")->isEnabled());
}

void TestDmvReturns::menuItemOpensTheWindow() {
    test::TestFolder folder;
    test::ScriptedMessageBoxes boxes;
    TMain main;
    QVERIFY(main.initialise());
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();
    QString caption;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        caption = modal->windowTitle();
        modal->close();
    });
    main.action("DmvPackingList1")->trigger();
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(caption, QString("Return List Selection"));
    main.LogOff();
}

QTEST_MAIN(TestDmvReturns)
#include "tst_dmvreturns.moc"
