// The item history report, fed from a plain fixture of history rows and from the history table.
#include "reports/rptVltDtlHistory.h"
#include "store/Query.h"

#include "OpenStore.h"
#include "RecordingReportDevices.h"
#include "maintenance/core/ProfileQueries.h"
#include "store/GridViews.h"
#include "toolkit/ReportLayout.h"
#include "toolkit/ReportPreview.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>


using namespace brl;

namespace {

// The same title is passed to every report built here and is expected back in the title band and
// in the recorded print job.
const QString Title = "Inventory History - A000123 Passenger Plates";
// A fixed print moment keeps the footer text predictable, shown as "Printed 03/15/2005 9:30:00
// AM".
const QDateTime PrintedAt(QDate(2005, 3, 15), QTime(9, 30, 0));

// History rows as the history table gives them: stored ISO text for the moment.
RowOpener history(int count) {
    // Each call of the returned opener builds a fresh source, so one opener can feed several
    // layouts. Row i falls on 5 Jan 2004 plus i days at hour 8 + i % 9, with place and status
    // cycling by 3 and clerk by 4. For example, i = 1 gives "2004-01-06 09:15:00", CENTRAL MOTORS,
    // Onhand, CLERK1.
    return [count]() -> std::unique_ptr<RowSource> {
        std::vector<QVariantList> rows;
        const QStringList places{"Vault", "CENTRAL MOTORS", "Vault"};
        const QStringList statuses{"Available", "Onhand", "Returned"};
        for (int i = 0; i < count; ++i)
            rows.push_back({QDateTime(QDate(2004, 1, 5).addDays(i), QTime(8 + i % 9, 15, 0))
                                .toString("yyyy-MM-dd HH:mm:ss"),
                            places[i % 3], statuses[i % 3], "CLERK" + QString::number(i % 4)});
        // The columns are named by the report's own field list, so the layout finds them as it
        // would in the history table's rows.
        return std::make_unique<ListRowSource>(TVltDtlHistoryRpt::Fields, std::move(rows));
    };
}

// Pages arrive through the callback in layout order and are kept in that order, stamped with the
// fixed print moment.
std::vector<Page> layOut(const TVltDtlHistoryRpt& report, int rows) {
    std::vector<Page> pages;
    auto source = history(rows)();
    layoutReport(*report.report(), *source, [&](Page&& page) { pages.push_back(std::move(page)); },
                 PrintedAt);
    return pages;
}

} // namespace

class TestHistoryReport : public QObject {
    Q_OBJECT
private slots:
    void linesUnderTitleAndHeadings();
    void pagesRepeatHeadingsAndNumberFooters();
    void emptyHistoryPrintsOnePage();
    void momentsReadAsStored_data();
    void momentsReadAsStored();
    void printsOneCopyStraightToPrinter();
    void writesPdf();
    void previewShowsHistory();
    void fedFromHistoryTable();
};

void TestHistoryReport::linesUnderTitleAndHeadings() {
    const TVltDtlHistoryRpt report(Title);
    const std::vector<Page> pages = layOut(report, 3);
    QCOMPARE(int(pages.size()), 1);
    const Page& page = pages[0];
    QCOMPARE(page.texts("title"), QStringList{Title});
    QVERIFY(page.item("title")->font.bold);
    QCOMPARE(page.item("title")->font.pointSize, 12.0);
    QCOMPARE(page.texts("headings"), (QStringList{"Date/Time", "Location", "Status", "Clerk ID"}));
    // Each row adds four texts in column order, and the stored ISO moment is shown month first
    // with a 12-hour clock and no leading zero on the hour.
    QCOMPARE(page.texts("history"),
             (QStringList{"01/05/2004 8:15:00 AM", "Vault", "Available", "CLERK0",
                          "01/06/2004 9:15:00 AM", "CENTRAL MOTORS", "Onhand", "CLERK1",
                          "01/07/2004 10:15:00 AM", "Vault", "Returned", "CLERK2"}));
    QCOMPARE(page.item("printed")->text, QString("Printed 03/15/2005 9:30:00 AM"));
    QCOMPARE(page.item("page")->text, QString("Page 1"));
    // Heading band in silver, across the page between the margins.
    const auto fill = std::find_if(page.items.begin(), page.items.end(), [](const PageItem& item) {
        return item.kind == PageItem::Kind::Fill && item.band == "headings";
    });
    QVERIFY(fill != page.items.end());
    QCOMPARE(fill->fill, SilverBand);
    // The band spans the page between 12.7 mm margins on a 215.9 mm wide page.
    QCOMPARE(fill->rect.left(), 12.7);
    QCOMPARE(fill->rect.right(), 215.9 - 12.7);
}

void TestHistoryReport::pagesRepeatHeadingsAndNumberFooters() {
    const TVltDtlHistoryRpt report(Title);
    const std::vector<Page> pages = layOut(report, 100);
    QVERIFY(pages.size() >= 2);
    int lines = 0;
    for (const Page& page : pages) {
        QCOMPARE(page.texts("headings").first(), QString("Date/Time"));
        QCOMPARE(page.item("page")->text, QString("Page %1").arg(page.number));
        // Each history line yields four texts, so dividing by four counts lines; the total must
        // account for all 100 rows with none lost or repeated at page breaks.
        lines += page.texts("history").size() / 4;
    }
    QCOMPARE(lines, 100);
    // A second page is known to exist from the check above.
    QVERIFY(pages[1].texts("title").isEmpty()); // the title band is on the first page only
}

void TestHistoryReport::emptyHistoryPrintsOnePage() {
    const TVltDtlHistoryRpt report(Title);
    const std::vector<Page> pages = layOut(report, 0);
    QCOMPARE(int(pages.size()), 1);
    // With no rows, no history band appears at all, but the title, headings and footer still print
    // on one page.
    QCOMPARE(pages[0].bands, (std::vector<QString>{"title", "headings", "footer"}));
}

void TestHistoryReport::momentsReadAsStored_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ISO text") << QVariant("2004-02-29 13:05:01") << "02/29/2004 1:05:01 PM";
    QTest::newRow("ISO with T") << QVariant("2004-02-29T13:05:01") << "02/29/2004 1:05:01 PM";
    QTest::newRow("date-time value")
        << QVariant(QDateTime(QDate(2003, 10, 15), QTime(0, 0, 5))) << "10/15/2003 12:00:05 AM";
    // A stored time of exactly midnight drops the clock part. A real date-time value at 00:00:05
    // still shows its time.
    QTest::newRow("midnight shows the date") << QVariant("2003-10-15 00:00:00") << "10/15/2003";
    QTest::newRow("bare date") << QVariant("2003-10-15") << "10/15/2003";
    // A null value yields an empty string rather than a date.
    QTest::newRow("empty") << QVariant() << "";
}

void TestHistoryReport::momentsReadAsStored() {
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QCOMPARE(historyMoment(stored), shown);
}

void TestHistoryReport::printsOneCopyStraightToPrinter() {
    // Print jobs issued while this object exists are captured in its prints list instead of
    // reaching a device.
    test::RecordingReportDevices devices;
    const TVltDtlHistoryRpt report(Title);
    report.print(history(5));
    QCOMPARE(devices.prints.size(), 1);
    QCOMPARE(devices.prints[0].title, Title);
    QCOMPARE(devices.prints[0].copies, 1);
    QVERIFY(!devices.prints[0].choosePrinter);
    // Five rows of four texts make 20, all on the first page.
    QCOMPARE(devices.prints[0].pages.front().texts("history").size(), 20);
}

void TestHistoryReport::writesPdf() {
    QTemporaryDir dir;
    const QString path = dir.filePath("history.pdf");
    const TVltDtlHistoryRpt report(Title);
    ReportJob job = report.job(history(100));
    job.printedAt = PrintedAt;
    // The returned count is the number of pages written, compared below with what an outside
    // reader reports.
    const int pages = writeReportPdf(job, path);
    QVERIFY(pages >= 2);
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    // The PDF's own page count, as a PDF reader sees it, when the reader is installed.
    QProcess info;
    // If pdfinfo is missing, times out or fails, the outside checks are skipped and the test still
    // passes on the header check.
    info.start("pdfinfo", {path});
    if (info.waitForFinished(10000) && info.exitCode() == 0) {
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(out.contains(QRegularExpression(QString("Pages:\\s+%1\\b").arg(pages))),
                 qPrintable(out));
        // Letter size is accepted either in millimetres or in points.
        QVERIFY(out.contains("215.9 x 279.4") || out.contains("612 x 792"));
    }
    // Keep a copy for looking at when asked to.
    if (const QByteArray keep = qgetenv("BRL_KEEP_PDF"); !keep.isEmpty())
        QFile::copy(path, QString::fromLocal8Bit(keep));
}

void TestHistoryReport::previewShowsHistory() {
    const TVltDtlHistoryRpt report(Title);
    ReportPreview preview(report.job(history(60)));
    preview.resize(900, 1000);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.page()->texts("title"), QStringList{Title});
    preview.lastPage();
    // lastPage moves to the final page, which for 60 rows is reported as page 2.
    QCOMPARE(preview.currentPage(), 2);
    preview.firstPage();
    // Left on screen a while when asked to, for a look at it.
    if (const int seconds = qEnvironmentVariableIntValue("BRL_PREVIEW_SECONDS"); seconds > 0)
        QTest::qWait(seconds * 1000);
}

void TestHistoryReport::fedFromHistoryTable() {
    // 1,200 history rows of one item (more than a page of the row source), among rows of
    // another item; every third at a dealer.
    test::OpenStore store;
    DealerRow dealer;
    dealer.Name = "CENTRAL MOTORS";
    ProfileQueries(store.dm.connection()).postDealer(dealer);
    constexpr int Rows = 1200;
    {
        Transaction transaction = store.dm.connection().transaction();
        Query insert(store.dm.connection(),
                     QStringLiteral("INSERT INTO IvHistry (IvDetailID, IvDealerID, IvNewStat, IvModDate, "
                                    "IvClerk) VALUES (?, ?, ?, ?, ?)"));
        // There are 1500 insertions. Those with i % 5 == 4, 300 in all, belong to item 9, leaving
        // exactly 1200 for item 5.
        for (int i = 0; i < Rows + 300; ++i) {
            // When i % 3 == 1, the row gets the dealer and status "S". Otherwise it has no dealer
            // and status "A", which the report shows as Vault and Available.
            insert.bindAll({i % 5 == 4 ? 9 : 5, i % 3 == 1 ? QVariant(dealer.DealerIdCode) : QVariant(),
                            QString::fromLatin1(i % 3 == 1 ? "S" : "A"),
                            QDateTime(QDate(2004, 1, 5), QTime(8, 0)).addSecs(i * 60)
                                .toString("yyyy-MM-dd HH:mm:ss"),
                            "CLK" + QString::number(i)}); // within the field's 8 characters
            insert.exec();
            // The statement is reset before the next set of values is bound to it.
            insert.reset();
        }
        // All rows are committed together, before the report reads them.
        transaction.commit();
    }
    const TVltDtlHistoryRpt report(Title);
    std::vector<Page> pages;
    // Only item 5's rows are requested; item 9's rows must not appear.
    auto source = itemHistoryRows(store.dm, 5)();
    layoutReport(*report.report(), *source, [&](Page&& page) { pages.push_back(std::move(page)); },
                 PrintedAt);
    QStringList lines;
    for (const Page& page : pages)
        lines << page.texts("history");
    QCOMPARE(lines.size(), 4 * Rows);
    // The same number of pages as the same count of rows from a list.
    QCOMPARE(pages.size(), layOut(report, Rows).size());
    // Insertions 0 and 1 are both item 5. Insertion 1 shows the dealer name and "S" shown as "On
    // Hand".
    QCOMPARE(lines.mid(0, 8), (QStringList{"01/05/2004 8:00:00 AM", "Vault", "Available", "CLK0",
                                           "01/05/2004 8:01:00 AM", "CENTRAL MOTORS", "On Hand",
                                           "CLK1"}));
    // In the table's order, across the row source's pages: the last is insertion 1498.
    QCOMPARE(lines.last(), QString("CLK1498"));
}

// The test main creates the application object, which the preview widget needs.
QTEST_MAIN(TestHistoryReport)
#include "tst_historyreport.moc"
