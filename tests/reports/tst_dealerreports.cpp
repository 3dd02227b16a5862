// The dealer inventory reports (summary, detail, dealer listing), their selection window, and
// the vault audit with its run gathering: rows from real tables, pages inspected as laid out,
// rendered to PDF, and the menu items that open them.
#include "StockRows.h"
#include "LaidOut.h"
#include "GridFit.h"
#include "reports/core/DealerAuditRuns.h"
#include "reports/core/DealerReportQueries.h"
#include "reports/DlrRptFrm.h"
#include "reports/RptDlrDtl.h"
#include "reports/RptDlrSum.h"
#include "reports/rptDealerAudit.h"
#include "reports/rptdlrlst.h"

#include "OpenStore.h"
#include "RecordingReportDevices.h"
#include "ScriptedMessageBoxes.h"
#include "WindowDriving.h"
#include "CsvReader.h"
#include "maintenance/core/ProfileQueries.h"
#include "shell/BR_Main.h"
#include "shell/core/Clerk.h"
#include "toolkit/DataGrid.h"
#include "toolkit/ReportCsv.h"
#include "toolkit/ReportLayout.h"
#include "toolkit/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace brl;
using brl::test::layOut;
using brl::test::texts;

namespace {

// A fixed print time, so the footers compare exactly, for example "PRINTED:03/15/2005 9:30:00 AM"
// on the audit.
const QDateTime PrintedAt(QDate(2005, 3, 15), QTime(9, 30, 0));
// These names contain quotes and apostrophes. They pass through the selection queries, the page
// texts and the CSV files.
const QString OBrien = QStringLiteral("O'BRIEN \"BEST\" MOTORS");
const QString Johns = QStringLiteral("JOHN'S PLATES");

// Band names in order over all pages, without the title and footer.
QStringList bandsOf(const std::vector<Page>& pages) {
    // The audit's "header" band is dropped too, so only body bands remain to compare.
    QStringList bands;
    for (const Page& page : pages)
        for (const QString& band : page.bands)
            if (band != "title" && band != "footer" && band != "header")
                bands << band;
    return bands;
}

// Gives an empty list both when the file cannot be opened and when test::readCsv reports a parse
// failure.
QList<QStringList> readCsvFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool ok = false;
    const QList<QStringList> rows = test::readCsv(file.readAll(), &ok);
    return ok ? rows : QList<QStringList>{};
}

// Where the rendered pages of a report go for a look: BRL_WINDOW_SHOTS when set.
void keepPdf(const ReportJob& job, const QString& name) {
    // Nothing is written when the variable is unset or empty. Otherwise the file is <name>.pdf in
    // that folder.
    const QString folder = qEnvironmentVariable("BRL_WINDOW_SHOTS");
    if (!folder.isEmpty())
        writeReportPdf(job, folder + "/" + name + ".pdf");
}

// --- fixtures on the tables ---

struct Stock {
    // A reference to the store's module: a Stock must not outlive the store it posts into.
    TDM1& dm;

    // Returns the id given back by postDealer.
    int dealer(const QString& name, const QString& city = {}) {
        DealerRow row;
        row.Name = name;
        row.City = city;
        return ProfileQueries(dm.connection()).postDealer(row);
    }

    void contact(int dealerId, const QString& name, const QString& title, const QString& phone,
                 const QString& ext) {
        ContactRow row;
        row.DealerID = dealerId;
        row.Name = name;
        row.Title = title;
        row.Phone = phone;
        row.Ext = ext;
        ProfileQueries(dm.connection()).postContact(row);
    }

    // Returns the series' template id. The default mask is seven positions, three letters then
    // four digits, as the audit run tests assume.
    int series(const QString& description, const QString& mask = "AAA9999") {
        return AddSeries(dm, description, mask);
    }
    // The default received date shows as "02/03/2004" in the audit's RCVD column.
    int batch(int templateId, const QDate& received = QDate(2004, 2, 3)) {
        return AddBatch(dm, templateId, received);
    }
    // Items of a batch, each "serial:status", in the vault or at a dealer's group.
    void items(int masterId, const QStringList& serials, int dealerId = 0, int groupId = 0,
               const QDate& received = QDate(2004, 2, 3)) {
        // With dealerId and groupId left at 0, the items stay in the vault, where the audit looks.
        AddItems(dm, masterId, serials, dealerId, groupId, received);
    }

    // Each group is posted with status "S". The default date shows as "03/01/2004" in the summary
    // and detail. The summary's Used column is count less available.
    int group(int dealerId, const QString& description, const QString& beg, const QString& end,
              int count, int available, const QDate& received = QDate(2004, 3, 1)) {
        GroupRow row;
        row.IvDealerID = dealerId;
        row.IvDescription = description;
        row.IvStat = "S";
        row.IvSerialBeg = beg;
        row.IvSerialEnd = end;
        row.IvCount = count;
        row.IvAvailable = available;
        row.IvRcvdDate = received;
        return dm.postGroup(row, "ANNA");
    }
};

// Three dealers (one without groups), two series, groups with items in several statuses.
struct DealerFixture {
    // Ids kept so the tests can choose dealers and groups by field.
    int obrien = 0, bayside = 0, central = 0;
    int obrienPlates = 0, obrienJohns = 0, baysidePlates = 0;

    // Central is posted before Bayside but prints after it: the reports order dealers by name.
    explicit DealerFixture(TDM1& dm) {
        Stock s{dm};
        obrien = s.dealer(OBrien, "NORTHPORT");
        central = s.dealer("CENTRAL MOTORS", "MIDVALE"); // no groups
        bayside = s.dealer("BAYSIDE AUTO", "BAYSIDE");
        const int plates = s.series("PASSENGER PLATES");
        const int johns = s.series(Johns);
        const int platesBatch = s.batch(plates);
        const int johnsBatch = s.batch(johns);
        // Count 3 and 1 available give Used 2. The items hold three statuses, S, T and M, shown as
        // On Hand, Transmitted and Missing in the detail.
        obrienPlates = s.group(obrien, "PASSENGER PLATES", "ABC0001", "ABC0003", 3, 1);
        s.items(platesBatch, {"ABC0001:S", "ABC0002:T", "ABC0003:M"}, obrien, obrienPlates);
        obrienJohns = s.group(obrien, Johns, "JJJ0001", "JJJ0002", 2, 2);
        s.items(johnsBatch, {"JJJ0001:S", "JJJ0002:"}, obrien, obrienJohns); // no status
        // No item is available (count 2, 0 available), so Used is 2. Its items are Voided (X) and
        // Returned (R).
        baysidePlates = s.group(bayside, "PASSENGER PLATES", "ABC0010", "ABC0011", 2, 0);
        s.items(platesBatch, {"ABC0010:X", "ABC0011:R"}, bayside, baysidePlates);
    }
};

// Eleven status letters, one for each status box in the selection window, so "all checked" equals
// this string.
const QString AllStatuses = "USATMDCRQGX";

} // namespace

class TestDealerReports : public QObject {
    Q_OBJECT
private slots:
    void auditGathersRuns_data();
    void auditGathersRuns();
    void auditFromTablesLaidOut();
    void auditEmptyPrintsOnePage();
    void summaryListsGroupsUnderDealers_data();
    void summaryListsGroupsUnderDealers();
    void summaryLayoutAndOutputs();
    void detailNestsItemsUnderGroups_data();
    void detailNestsItemsUnderGroups();
    void detailLayoutAndCsv();
    void dealerListShowsFirstContact();
    void windowBuildsSelectionAndRuns();
    void menuItemsOpenTheReports();
};

// --- the audit's run gathering, on plain items ---

void TestDealerReports::auditGathersRuns_data() {
    QTest::addColumn<QStringList>("items"); // "template:serial:status"
    QTest::addColumn<QStringList>("lines"); // "range|A|M|D|K|blank after"

    // Each row feeds items in the given order. The gatherer joins neighbours into one line only
    // when the series, the status and the next counted serial all agree.
    QTest::newRow("three consecutive missing make one line")
        << QStringList{"1:ABC0001:M", "1:ABC0002:M", "1:ABC0003:M"}
        << QStringList{"ABC0001 - ABC0003|0|3|0|0|"};
    QTest::newRow("a gap starts a new line")
        << QStringList{"1:ABC0001:A", "1:ABC0002:A", "1:ABC0004:A"}
        << QStringList{"ABC0001 - ABC0002|2|0|0|0|", "ABC0004|1|0|0|0|"};
    QTest::newRow("a status change starts a new line")
        << QStringList{"1:ABC0001:A", "1:ABC0002:D"}
        << QStringList{"ABC0001|1|0|0|0|", "ABC0002|0|0|1|0|"};
    QTest::newRow("a single item shows its serial alone")
        << QStringList{"1:ABC0007:K"} << QStringList{"ABC0007|0|0|0|1|"};
    QTest::newRow("a new series after a blank line, even when the serial follows on")
        << QStringList{"1:ABC0001:A", "2:ABC0002:A", "2:ABC0003:A"}
        << QStringList{"ABC0001|1|0|0|0|blank", "ABC0002 - ABC0003|2|0|0|0|"};
    QTest::newRow("a series without template: a line per item")
        << QStringList{"9:ABC0001:M", "9:ABC0002:M"}
        << QStringList{"ABC0001|0|1|0|0|", "ABC0002|0|1|0|0|"};
    // Series 4 has the lowercase mask "aaa9999", so the letters count too and ABC9999 is followed
    // by ABD0000.
    QTest::newRow("counting carries into counting letters")
        << QStringList{"4:ABC9999:A", "4:ABD0000:A"} << QStringList{"ABC9999 - ABD0000|2|0|0|0|"};
    QTest::newRow("an x position counts as the serial has it there")
        << QStringList{"5:AB1999:A", "5:AB2000:A", "5:AB2002:A"}
        << QStringList{"AB1999 - AB2000|2|0|0|0|", "AB2002|1|0|0|0|"};
    QTest::newRow("a shorter serial counts within its own length")
        << QStringList{"1:ABC0001:A", "1:AB001:A", "1:AB002:A"}
        << QStringList{"ABC0001|1|0|0|0|", "AB001 - AB002|2|0|0|0|"};
    // Series 1 has mask AAA9999, where the letters do not count. So ABD0000 cannot follow ABC9999
    // and each stays alone.
    QTest::newRow("no run past the mask's last serial")
        << QStringList{"1:ABC9999:A", "1:ABD0000:A"}
        << QStringList{"ABC9999|1|0|0|0|", "ABD0000|1|0|0|0|"};
    // Series 3's mask "PLATE" has no counting positions, so equal serials are never joined.
    QTest::newRow("the same serial twice is no run")
        << QStringList{"3:PLATE:A", "3:PLATE:A"} << QStringList{"PLATE|1|0|0|0|", "PLATE|1|0|0|0|"};
    QTest::newRow("no items, no lines") << QStringList{} << QStringList{};
}

// The gatherer pulls items through the first callback until it returns false, and looks up each
// series' mask through the second. next() then yields lines until it gives nullopt.
void TestDealerReports::auditGathersRuns() {
    QFETCH(QStringList, items);
    QFETCH(QStringList, lines);
    // The item cursor, captured by reference. It must stay alive for as long as the gatherer pulls
    // items.
    qsizetype next = 0;
    AuditRunGatherer gatherer(
        [&](AuditItem& item) {
            if (next == items.size())
                return false;
            const QStringList parts = items[next++].split(':');
            item.templateId = parts[0].toInt();
            item.serial = parts[1];
            item.status = parts[2];
            // The description and received date are filled in for each item but are never compared
            // here.
            item.description = "SERIES " + parts[0];
            item.rcvdDate = "02/03/2004";
            return true;
        },
        [](int templateId) -> std::optional<QString> {
            // Template 9 has no mask, which the "without template" row relies on.
            if (templateId == 9)
                return std::nullopt;
            // Series 3 has a mask with nothing to count; series 4 counts its letters too;
            // series 5 takes its first three positions from each serial.
            if (templateId == 3)
                return QString("PLATE");
            if (templateId == 5)
                return QString("xxx999");
            return templateId == 4 ? QString("aaa9999") : QString("AAA9999");
        });
    QStringList got;
    // Each line is written in the same "range|A|M|D|K|blank" form as the test data for a direct
    // comparison.
    while (std::optional<AuditLine> line = gatherer.next())
        got << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(line->range)
                   .arg(line->available)
                   .arg(line->missing)
                   .arg(line->damaged)
                   .arg(line->skipped)
                   .arg(line->seriesChanges ? "blank" : "");
    QCOMPARE(got, lines);
}

// --- the audit from the tables ---

void TestDealerReports::auditFromTablesLaidOut() {
    test::OpenStore store;
    Stock s{store.dm};
    const int dealer = s.dealer(OBrien);
    const int plates = s.series("PASSENGER PLATES");
    const int johns = s.series(Johns);
    const int trucks = s.series("TRUCK PLATES", "AAA999");
    const int platesBatch = s.batch(plates);
    // The missing items ABC0001-0003 form one run. The gap at 0004 leaves ABC0005 alone, and
    // ABC0006 is available. ABC0007 (S) and ABC0008 (Q) appear on no audit line.
    s.items(platesBatch, {"ABC0001:M", "ABC0002:M", "ABC0003:M", "ABC0005:M", "ABC0006:A",
                          "ABC0007:S", "ABC0008:Q"});
    s.items(platesBatch, {"ABC0009:M", "ABC0010:M"}, dealer); // at a dealer: never audited
    // This batch is received on 2004-05-06, so its lines show "05/06/2004". The D item is counted
    // as damaged, and the two K items form a skipped run of 2.
    s.items(s.batch(johns, QDate(2004, 5, 6)), {"JJJ0001:D", "JJJ0002:K", "JJJ0003:K"}, 0, 0,
            QDate(2004, 5, 6));
    // The truck mask AAA999 has three digits, so TRK100 and TRK101 count as neighbours and make
    // one line.
    s.items(s.batch(trucks), {"TRK100:A", "TRK101:A"});

    const TqrDealerAudit report;
    const std::vector<Page> pages = layOut(*report.report(), dealerAuditRows(store.dm));
    QCOMPARE(int(pages.size()), 1);
    const Page& page = pages[0];
    // Series by description, last first; within a series by range, status and item.
    QCOMPARE(page.texts("line"),
             (QStringList{"TRUCK PLATES",     "02/03/2004", "TRK100 - TRK101",   "2", "0", "0", "0",
                          "PASSENGER PLATES", "02/03/2004", "ABC0006",           "1", "0", "0", "0",
                          "PASSENGER PLATES", "02/03/2004", "ABC0001 - ABC0003", "0", "3", "0", "0",
                          "PASSENGER PLATES", "02/03/2004", "ABC0005",           "0", "1", "0", "0",
                          Johns,              "05/06/2004", "JJJ0001",           "0", "0", "1", "0",
                          Johns,              "05/06/2004", "JJJ0002 - JJJ0003", "0", "0", "0", "2"}));
    // A "seriesGap" band separates the three series: two gaps, none before the first series.
    QCOMPARE(bandsOf(pages), (QStringList{"headings", "line", "seriesGap", "line", "line", "line",
                                          "seriesGap", "line", "line"}));
    QCOMPARE(page.item("title")->text, TqrDealerAudit::Title);
    QCOMPARE(page.item("title")->align, Align::Center);
    QCOMPARE(page.item("page")->text, QString("PAGE:1"));
    QCOMPARE(page.item("page")->align, Align::Right);
    QCOMPARE(page.item("printed")->text, QString("PRINTED:03/15/2005 9:30:00 AM"));
    QCOMPARE(page.texts("headings"), (QStringList{"INVENTORY TYPE", "RCVD", "SERIES", "Available",
                                                  "Missing", "Damaged", "Skipped"}));
    // Every text in the headings band is underlined.
    for (const PageItem& item : page.items)
        if (item.band == "headings" && item.kind == PageItem::Kind::Text)
            QVERIFY(item.font.underline);
    const auto fill = std::find_if(page.items.begin(), page.items.end(), [](const PageItem& item) {
        return item.kind == PageItem::Kind::Fill && item.band == "headings";
    });
    QVERIFY(fill != page.items.end());
    // The headings band has a light grey fill behind it.
    QCOMPARE(fill->fill, QColor(238, 238, 238));
    // Counts flush right under their headings; the body in 9 points; half-inch margins.
    for (const char* name : {"Available", "Missing", "Damaged", "Skipped"}) {
        // Each count field is named "qrl" followed by its heading text.
        const PageItem* count = page.item(QString("qrl") + name);
        QVERIFY(count);
        QCOMPARE(count->align, Align::Right);
        const auto heading = std::find_if(page.items.begin(), page.items.end(), [&](const PageItem& i) {
            return i.band == "headings" && i.text == QLatin1String(name);
        });
        QCOMPARE(heading->rect.right(), count->rect.right());
        QCOMPARE(count->font.pointSize, 9.0);
    }
    // 12.7 mm is half an inch. The series description starts 1 mm inside that margin.
    QCOMPARE(page.item("qrlSeriesDesc")->rect.left(), 12.7 + 1);

    // Saved: the lines as CSV, the pages as PDF.
    QTemporaryDir dir;
    const ReportJob job = report.job(dealerAuditRows(store.dm));
    // The return value is 6, the number of audit lines. The file's first row holds the headings.
    QCOMPARE(writeReportCsv(job, dir.filePath("audit.csv")), qint64(6));
    const auto rows = readCsvFile(dir.filePath("audit.csv"));
    QCOMPARE(rows.first(), (QStringList{"INVENTORY TYPE", "RCVD", "SERIES", "Available", "Missing",
                                        "Damaged", "Skipped"}));
    QCOMPARE(rows.last(), (QStringList{Johns, "05/06/2004", "JJJ0002 - JJJ0003", "0", "0", "0", "2"}));
    QCOMPARE(writeReportPdf(job, dir.filePath("audit.pdf")), 1);
    keepPdf(job, "audit");
}

// Only S and R items are in the vault, so no audit line prints. Even so, one page comes out with
// its header, headings and footer.
void TestDealerReports::auditEmptyPrintsOnePage() {
    test::OpenStore store;
    Stock s{store.dm};
    s.items(s.batch(s.series("PASSENGER PLATES")), {"ABC0001:S", "ABC0002:R"});
    const TqrDealerAudit report;
    const std::vector<Page> pages = layOut(*report.report(), dealerAuditRows(store.dm));
    QCOMPARE(int(pages.size()), 1);
    QCOMPARE(pages[0].bands, (std::vector<QString>{"header", "headings", "footer"}));
}

// --- the summary ---

void TestDealerReports::summaryListsGroupsUnderDealers_data() {
    QTest::addColumn<QStringList>("dealers"); // chosen by name; empty: all
    QTest::addColumn<QStringList>("series");
    QTest::addColumn<QStringList>("lines");   // dealer names and group series, in order

    // Bayside sorts before O'Brien, and Central, which has no groups, is left out.
    const QStringList all{"dealer:BAYSIDE AUTO", "PASSENGER PLATES", "dealer:" + OBrien,
                          "PASSENGER PLATES", Johns};
    QTest::newRow("all dealers, all series; a dealer without groups gets no band")
        << QStringList{} << QStringList{} << all;
    QTest::newRow("a chosen dealer with quotes in its name")
        << QStringList{OBrien} << QStringList{}
        << QStringList{"dealer:" + OBrien, "PASSENGER PLATES", Johns};
    QTest::newRow("a chosen series with an apostrophe; a dealer without it gets no band")
        << QStringList{} << QStringList{Johns} << QStringList{"dealer:" + OBrien, Johns};
    QTest::newRow("only a dealer without groups: nothing")
        << QStringList{"CENTRAL MOTORS"} << QStringList{} << QStringList{};
}

// Dealer names map to fixture ids. Any name other than O'Brien or Central maps to Bayside.
void TestDealerReports::summaryListsGroupsUnderDealers() {
    QFETCH(QStringList, dealers);
    QFETCH(QStringList, series);
    QFETCH(QStringList, lines);
    test::OpenStore store;
    const DealerFixture f(store.dm);
    DealerReportSelection chosen;
    for (const QString& name : dealers)
        chosen.dealerIds << (name == OBrien ? f.obrien : name == "CENTRAL MOTORS" ? f.central : f.bayside);
    chosen.series = series;
    const TrptDlrSummary report;
    const std::vector<Page> pages = layOut(*report.report(), dealerSummaryRows(store.dm, chosen));
    QStringList got;
    // Dealer lines come from items named "Name"; group lines come from IvDescription in the
    // "group" band.
    for (const Page& page : pages)
        for (const PageItem& item : page.items)
            if (item.name == "Name")
                got << "dealer:" + item.text;
            else if (item.band == "group" && item.name == "IvDescription")
                got << item.text;
    QCOMPARE(got, lines);
    // Unlike the audit, the summary yields no page at all when nothing is selected for printing.
    QCOMPARE(int(pages.size()), lines.isEmpty() ? 0 : 1); // nothing to print: no page at all
}

void TestDealerReports::summaryLayoutAndOutputs() {
    test::OpenStore store;
    const DealerFixture f(store.dm);
    const TrptDlrSummary report;
    const std::vector<Page> pages = layOut(*report.report(), dealerSummaryRows(store.dm, {}));
    QCOMPARE(int(pages.size()), 1);
    const Page& page = pages[0];
    QCOMPARE(page.item("title")->text, QString("Dealer Inventory Summary"));
    QCOMPARE(page.item("title")->font.pointSize, 18.0);
    QCOMPARE(page.item("title")->align, Align::Center);
    QCOMPARE(page.item("title")->rect.left(), 10.0); // 10 mm margins
    QCOMPARE(bandsOf(pages), (QStringList{"dealer", "headings", "group", "dealer", "headings",
                                          "group", "group"}));
    QCOMPARE(page.texts("headings").mid(0, 6),
             (QStringList{"Series", "Received", "Serial Numbers", "Used", "Onhand", "Total"}));
    // Used is the count less the available: 3 - 1, 2 - 2 (none used), 2 - 0.
    QCOMPARE(page.texts("group"),
             (QStringList{"PASSENGER PLATES", "03/01/2004", "ABC0010", "-", "ABC0011", "2", "0", "2",
                          "PASSENGER PLATES", "03/01/2004", "ABC0001", "-", "ABC0003", "2", "1", "3",
                          Johns,              "03/01/2004", "JJJ0001", "-", "JJJ0002", "0", "2", "2"}));
    // The dealer name is printed white and bold on the dealer band's black fill.
    const PageItem* name = page.item("Name");
    QCOMPARE(name->color, QColor(Qt::white));
    QVERIFY(name->font.bold);
    const auto fillOf = [&page](const QString& band) {
        return std::find_if(page.items.begin(), page.items.end(), [&](const PageItem& item) {
            return item.kind == PageItem::Kind::Fill && item.band == band;
        })->fill;
    };
    QCOMPARE(fillOf("dealer"), QColor(Qt::black));
    QCOMPARE(fillOf("headings"), SilverBand);
    QVERIFY(page.item("IvDescription")->font.bold);
    QVERIFY(page.item("IvRcvdDate")->font.italic);
    QCOMPARE(page.item("Used")->align, Align::Right);
    QCOMPARE(page.item("printed")->text, QString("03/15/2005 9:30:00 AM"));
    QCOMPARE(page.item("page")->text, QString("Page 1"));

    QTemporaryDir dir;
    const ReportJob job = report.job(dealerSummaryRows(store.dm, {}));
    // One CSV row per group (3). Each row repeats the dealer name and writes the range as one
    // cell, "JJJ0001-JJJ0002", with no spaces.
    QCOMPARE(writeReportCsv(job, dir.filePath("summary.csv")), qint64(3));
    const auto rows = readCsvFile(dir.filePath("summary.csv"));
    QCOMPARE(rows.first(), (QStringList{"Dealer", "Series", "Received", "Serial Numbers", "Used",
                                        "Onhand", "Total"}));
    QCOMPARE(rows.last(), (QStringList{OBrien, Johns, "03/01/2004", "JJJ0001-JJJ0002", "0", "2", "2"}));
    QCOMPARE(writeReportPdf(job, dir.filePath("summary.pdf")), 1);
    keepPdf(job, "summary");
}

// --- the detail ---

void TestDealerReports::detailNestsItemsUnderGroups_data() {
    QTest::addColumn<QString>("statuses");
    QTest::addColumn<QStringList>("series");
    QTest::addColumn<QStringList>("bands");
    QTest::addColumn<QStringList>("items");

    // Bayside lists its X and R items. O'Brien lists its S, T and M plates, and JJJ0001 under its
    // second group. Central gets only a dealer band.
    QTest::newRow("every status; an item without a status never prints")
        << AllStatuses << QStringList{}
        << QStringList{"dealer", "headings", "group", "item", "item",            // BAYSIDE
                       "dealer",                                                   // CENTRAL
                       "dealer", "headings", "group", "item", "item", "item", "group", "item"}
        << QStringList{"ABC0010", "Voided", "ABC0011", "Returned", "ABC0001", "On Hand", "ABC0002",
                       "Transmitted", "ABC0003", "Missing", "JJJ0001", "On Hand"};
    // With no status chosen, no item band prints. Headings still come after the dealer bands of
    // Bayside and O'Brien.
    QTest::newRow("no status checked: dealers and groups only")
        << QString() << QStringList{}
        << QStringList{"dealer", "headings", "group", "dealer", "dealer", "headings", "group", "group"}
        << QStringList{};
    // "MX" keeps only Bayside's voided ABC0010 and O'Brien's missing ABC0003. O'Brien's JOHN'S
    // group prints with no item.
    QTest::newRow("some statuses")
        << QString("MX") << QStringList{}
        << QStringList{"dealer", "headings", "group", "item", "dealer", "dealer", "headings",
                       "group", "item", "group"}
        << QStringList{"ABC0010", "Voided", "ABC0003", "Missing"};
    // All three dealers still print. Only O'Brien holds the chosen series, so it alone gets
    // headings, a group and JJJ0001.
    QTest::newRow("a series with an apostrophe")
        << AllStatuses << QStringList{Johns}
        << QStringList{"dealer", "dealer", "dealer", "headings", "group", "item"}
        << QStringList{"JJJ0001", "On Hand"};
}

void TestDealerReports::detailNestsItemsUnderGroups() {
    QFETCH(QString, statuses);
    QFETCH(QStringList, series);
    QFETCH(QStringList, bands);
    QFETCH(QStringList, items);
    test::OpenStore store;
    const DealerFixture f(store.dm);
    DealerReportSelection chosen;
    chosen.statuses = statuses;
    chosen.series = series;
    const TrptDlrDetail report;
    const std::vector<Page> pages = layOut(*report.report(), dealerDetailRows(store.dm, chosen));
    QCOMPARE(bandsOf(pages), bands);
    QCOMPARE(texts(pages, "item"), items);
}

void TestDealerReports::detailLayoutAndCsv() {
    test::OpenStore store;
    const DealerFixture f(store.dm);
    DealerReportSelection chosen;
    chosen.statuses = AllStatuses;
    // O'Brien is chosen before Central, yet Central prints first: dealers are ordered by name, not
    // by choice.
    chosen.dealerIds = {f.obrien, f.central};
    const TrptDlrDetail report;
    const std::vector<Page> pages = layOut(*report.report(), dealerDetailRows(store.dm, chosen));
    QCOMPARE(int(pages.size()), 1);
    const Page& page = pages[0];
    QCOMPARE(page.item("title")->text, QString("Dealer Inventory Detail Status"));
    QCOMPARE(texts(pages, "dealer"), (QStringList{"CENTRAL MOTORS", OBrien}));
    QCOMPARE(page.texts("headings"), (QStringList{"Series", "Received", "Serial #", "Status", "Shipped"}));
    // The group line shows its range with spaced dashes, then IvCount: 3 for plates and 2 for
    // JOHN'S.
    QCOMPARE(page.texts("group"), (QStringList{"PASSENGER PLATES", "03/01/2004", "ABC0001 - ABC0003", "3",
                                               Johns, "03/01/2004", "JJJ0001 - JJJ0002", "2"}));
    const PageItem* range = page.item("range");
    QVERIFY(range->font.italic);
    QCOMPARE(page.item("IvSerial")->rect.left(), range->rect.left()); // items under "Serial #"
    QCOMPARE(page.item("IvCount")->align, Align::Right);
    QVERIFY(page.item("IvCount")->font.italic);
    // Items sit below their group line.
    QVERIFY(page.item("IvSerial")->rect.top() > range->rect.top());

    // A dealer's headings follow its first group: none when that group holds no item at all.
    Stock s{store.dm};
    // A dealer whose only group has no items: its run below gets a dealer and a group band but no
    // headings.
    const int lone = s.dealer("AARDVARK CARS");
    s.group(lone, "PASSENGER PLATES", "ZZZ0001", "ZZZ0002", 2, 2);
    DealerReportSelection only;
    only.statuses = AllStatuses;
    only.dealerIds = {lone};
    QCOMPARE(bandsOf(layOut(*report.report(), dealerDetailRows(store.dm, only))),
             (QStringList{"dealer", "group"}));

    QTemporaryDir dir;
    const ReportJob job = report.job(dealerDetailRows(store.dm, chosen));
    // Four item lines: O'Brien's ABC0001 to ABC0003 and JJJ0001. JJJ0002 has no status, and the
    // newly added dealer is not chosen.
    QCOMPARE(writeReportCsv(job, dir.filePath("detail.csv")), qint64(4)); // the item lines
    const auto rows = readCsvFile(dir.filePath("detail.csv"));
    QCOMPARE(rows.first(), (QStringList{"Dealer", "Series", "Received", "Serial #", "Status"}));
    QCOMPARE(rows[1], (QStringList{OBrien, "PASSENGER PLATES", "03/01/2004", "ABC0001", "On Hand"}));
    QCOMPARE(writeReportPdf(job, dir.filePath("detail.pdf")), 1);
    DealerReportSelection everything;
    everything.statuses = AllStatuses;
    // With no dealer chosen, every dealer is printed, including the one added above.
    keepPdf(report.job(dealerDetailRows(store.dm, everything)), "detail");
}

// --- the dealer listing ---

void TestDealerReports::dealerListShowsFirstContact() {
    test::OpenStore store;
    const DealerFixture f(store.dm);
    Stock s{store.dm};
    // O'Brien has two contacts, but only the first, PAT O'BRIEN, is listed. Central has none and
    // gets four blank cells.
    s.contact(f.obrien, "PAT O'BRIEN", "OWNER", "555-0101", "12");
    s.contact(f.obrien, "SAM JONES", "CLERK", "555-0102", "");
    s.contact(f.bayside, "LEE \"DOC\" WONG", "MANAGER", "555-0200", "7");
    const TrptDlrList report;
    const std::vector<Page> pages = layOut(*report.report(), dealerListRows(store.dm));
    QCOMPARE(int(pages.size()), 1);
    const Page& page = pages[0];
    QCOMPARE(page.item("title")->text, QString("Qel Agency Dealer Listing"));
    QCOMPARE(page.texts("headings"), (QStringList{"DEALER NAME", "CONTACT", "TITLE", "PHONE", "EXT"}));
    QVERIFY(page.item("title")->font.pointSize == 18.0);
    QCOMPARE(page.texts("dealer"),
             (QStringList{"BAYSIDE AUTO", "LEE \"DOC\" WONG", "MANAGER", "555-0200", "7",
                          "CENTRAL MOTORS", "", "", "", "",
                          OBrien, "PAT O'BRIEN", "OWNER", "555-0101", "12"}));
    QTemporaryDir dir;
    const ReportJob job = report.job(dealerListRows(store.dm));
    // One CSV row per dealer: three.
    QCOMPARE(writeReportCsv(job, dir.filePath("list.csv")), qint64(3));
    QCOMPARE(readCsvFile(dir.filePath("list.csv")).first(),
             (QStringList{"DEALER NAME", "CONTACT", "TITLE", "PHONE", "EXT"}));
    keepPdf(job, "dealerlist");
}

// --- the selection window ---

void TestDealerReports::windowBuildsSelectionAndRuns() {
    test::OpenStore store;
    const DealerFixture f(store.dm);
    test::ScriptedMessageBoxes boxes;
    test::RecordingReportDevices devices;
    TfrmDealerInvRpt window(store.dm);
    test::bringUp(&window);
    QCOMPARE(window.windowTitle(), QString("Dealer Inventory Reporting"));
    QCOMPARE(test::cutCells(&window), QStringList());

    // Summary first; the status box shows only for the detail, every status checked.
    QVERIFY(window.summaryButton()->isChecked());
    QVERIFY(!window.statusBox()->isVisible());
    // Eleven boxes, one for each letter of AllStatuses. All start checked.
    QCOMPARE(int(window.statusBoxes().size()), 11);
    QCOMPARE(window.selection().statuses, AllStatuses);
    window.detailButton()->click();
    QVERIFY(window.statusBox()->isVisible());
    if (const QString folder = qEnvironmentVariable("BRL_WINDOW_SHOTS"); !folder.isEmpty())
        window.grab().save(folder + "/window.png");
    QTest::keyClick(&window, Qt::Key_F4); // Clear all
    QCOMPARE(window.selection().statuses, QString());
    // Box 4 is Missing, whose letter is "M".
    window.statusBoxes()[4].box->click(); // Missing
    QCOMPARE(window.selection().statuses, QString("M"));
    QTest::keyClick(&window, Qt::Key_F3); // Select all
    QCOMPARE(window.selection().statuses, AllStatuses);

    // "Selected" with nothing selected means all; then the rows selected, in selection order.
    window.selectedDealersButton()->click();
    window.selectedSeriesButton()->click();
    QVERIFY(window.selection().dealerIds.isEmpty());
    QVERIFY(window.selection().series.isEmpty());
    DataGrid* dealers = window.gridDealer();
    QCOMPARE(dealers->model()->rowCount(), 3);
    // The dealer grid lists rows by name: Bayside, Central, O'Brien. Selecting row 2 and then row
    // 0 gives the ids in that selection order.
    dealers->selectionModel()->select(dealers->model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dealers->selectionModel()->select(dealers->model()->index(0, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(window.selection().dealerIds, (QList<int>{f.obrien, f.bayside}));
    DataGrid* series = window.gridSeries();
    // Row 0 of the series grid is JOHN'S PLATES, ahead of PASSENGER PLATES.
    series->selectionModel()->select(series->model()->index(0, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(window.selection().series, QStringList{Johns});

    // Print goes to the default printer, once; a second run reflects the new choice.
    window.printButton()->click();
    // RecordingReportDevices captures the print job. It records one job, with no printer dialog
    // and one copy.
    QCOMPARE(devices.prints.size(), 1);
    QCOMPARE(devices.prints[0].title, QString("Dealer Inventory Detail Status"));
    QCOMPARE(devices.prints[0].copies, 1);
    QVERIFY(!devices.prints[0].choosePrinter);
    // The detail for O'Brien and Bayside, limited to JOHN'S PLATES with all statuses, has just the
    // one item, JJJ0001.
    QCOMPARE(texts(devices.prints[0].pages, "item"), (QStringList{"JJJ0001", "On Hand"}));
    window.summaryButton()->click();
    QVERIFY(!window.statusBox()->isVisible());
    // A button's letter presses it as a click animates: a moment later.
    QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(devices.prints.size(), 2);
    QCOMPARE(devices.prints[1].title, QString("Dealer Inventory Summary"));
    QCOMPARE(texts(devices.prints[1].pages, "group").first(), Johns);

    // Display previews the chosen report.
    QString caption;
    // A repeating timer is used because the preview opens only after the animated Alt+D click. One
    // early timeout could fire before the preview is there.
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        if (auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget())) {
            caption = preview->windowTitle();
            // reject closes the preview, which lets the key press return.
            preview->reject();
        }
    });
    watch.start(20);
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    QTRY_COMPARE(caption, QString("Print Preview - Dealer Inventory Summary"));
    watch.stop();

    // Alt+X closes the window, once it has the keyboard back from the preview.
    QApplication::setActiveWindow(&window);
    QTRY_VERIFY(window.isActiveWindow());
    QTest::keyClick(&window, Qt::Key_X, Qt::AltModifier);
    // The window is hidden after Alt+X.
    QVERIFY(!window.isVisible());
}

// --- the menu ---

void TestDealerReports::menuItemsOpenTheReports() {
    test::TestFolder folder;
    test::ScriptedMessageBoxes boxes;
    TMain main;
    QVERIFY(main.initialise());
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    const DealerFixture f(main.DM1());
    Stock s{main.DM1()};
    // Every fixture item sits at a dealer, so these two vault items give the audit its only line.
    s.items(s.batch(s.series("TRUCK PLATES")), {"TRK0001:A", "TRK0002:A"});
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();

    struct Opened {
        QString caption;
        QStringList lines;
    };
    // The check is queued before trigger because the opened window is modal. The modal window may
    // be a preview or the selection window; lines are read only from a preview. opened is filled
    // before trigger returns.
    const auto open = [](QAction* item, const QString& band) {
        Opened opened;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            opened.caption = modal->windowTitle();
            if (auto* preview = qobject_cast<ReportPreview*>(modal); preview && preview->page())
                opened.lines = preview->page()->texts(band);
            modal->close();
        });
        item->trigger();
        return opened;
    };
    const Opened audit = open(main.action("VaultAudit1"), "line");
    QCOMPARE(audit.caption, "Print Preview - " + TqrDealerAudit::Title);
    QCOMPARE(audit.lines, (QStringList{"TRUCK PLATES", "02/03/2004", "TRK0001 - TRK0002", "2", "0", "0", "0"}));
    const Opened list = open(main.action("DealerList1"), "dealer");
    QCOMPARE(list.caption, QString("Print Preview - Qel Agency Dealer Listing"));
    QCOMPARE(list.lines.first(), QString("BAYSIDE AUTO"));
    // The selection window is no preview, so no band is read and only its caption is checked.
    const Opened window = open(main.action("DealerInvReports1"), {});
    QCOMPARE(window.caption, QString("Dealer Inventory Reporting"));
    // The outstanding orders item is also enabled once a clerk is set.
    QVERIFY(main.action("OutstandingOrders1")->isEnabled());
    QVERIFY(boxes.texts(test::ScriptedMessageBoxes::Kind::Information).isEmpty());
    main.LogOff();
}

QTEST_MAIN(TestDealerReports)
#include "tst_dealerreports.moc"
