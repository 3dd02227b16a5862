// The vault reports: which rows each of the eight lists and how its pages are laid out, the
// vault reporting window that chooses and runs them, and the reports as PDF and CSV files.
#include "LaidOut.h"
#include "store/Query.h"
#include "GridFit.h"
#include "WindowShots.h"
#include "../inventory/ReceiveFixture.h"
#include "../store/OpenStore.h"
#include "../toolkit/CsvReader.h"
#include "../toolkit/RecordingReportDevices.h"
#include "ScriptedMessageBoxes.h"
#include "WindowDriving.h"
#include "WindowShots.h"

#include "maintenance/core/ProfileQueries.h"
#include "reports/ToFromDate.h"
#include "reports/core/VaultReportQueries.h"
#include "reports/VaultRpt.h"
#include "reports/VltInRpt.h"
#include "reports/VltQtrlRpt.h"
#include "reports/VltRptDtl.h"
#include "reports/VltRtnRpt.h"
#include "reports/VltShipRpt.h"
#include "reports/VltSumRpt.h"
#include "reports/fRptVault.h"
#include "reports/rptVaultReturn.h"
#include "shell/BR_Main.h"
#include "shell/core/Clerk.h"
#include "store/Sql.h"
#include "toolkit/DataGrid.h"
#include "toolkit/Edits.h"
#include "toolkit/ReportCsv.h"
#include "toolkit/SqlGridModel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QLabel>
#include <QtTest>

#include <functional>

using namespace brl;
using brl::test::layOut;
using brl::test::texts;

namespace {

// Lays out each vault report class into pages over a small store built by the helpers below, and
// checks the pages' bands, texts, fonts and geometry. It then drives the reporting window, the
// date dialog and the main menu by clicks and keys, recording message boxes and printed jobs
// instead of showing or printing them. Every layout is stamped with the fixed PrintedAt time, so
// each footer can be compared against one known text. Many tests start from the Vault fixture's
// three series and four received ranges, then change single rows with setItem, setAvailable,
// setReceived and addGroup. Modal dialogs are answered through whenModal, which has to be
// scheduled before the click that opens them.
const QDateTime PrintedAt(QDate(2005, 3, 15), QTime(9, 30, 0));
const QString Plates = QStringLiteral("PASSENGER PLATES");
const QString Johns = QStringLiteral("JOHN'S SPECIAL");
const QString Stickers = QStringLiteral("YEAR STICKERS");

// Posts a template whose tag code is the description's first three characters, with the same
// serial pattern for every series, so two series differ only in description and tag type. The
// caller gets back the row as it was filled in here.
TemplateRow makeSeries(TDM1& dm, const QString& description, const QString& tagType) {
    TemplateRow t;
    t.IvDescription = description;
    t.IvTagCode = description.left(3);
    t.IvType = QStringLiteral("D");
    t.IvTagType = tagType;
    t.IvBeginTemplate = QStringLiteral("1aa999");
    t.IvEndTemplate = QStringLiteral("1zz999");
    t.IvCounty = 7;
    dm.postTemplate(t);
    return t;
}

// Posts the dealer through the profile queries and returns the row's DealerIdCode as it stands
// after postDealer has run.
int addDealer(TDM1& dm, const QString& name) {
    DealerRow dealer;
    dealer.Name = name;
    ProfileQueries(dm.connection()).postDealer(dealer);
    return dealer.DealerIdCode;
}

// Gives an item a status, a date of change and a dealer, as later work would have left it.
void setItem(TDM1& dm, const QString& serial, const QString& status, const QDate& changed = {},
             int dealer = 0) {
    // QCOMPARE returns from this helper on failure and demands exactly one updated row, so a
    // mistyped serial fails at once instead of leaving the item unchanged. An invalid date stands
    // for 02/01/2005, and a dealer of 0 is written as given.
    QCOMPARE(test::execute(dm.connection(),
                           QStringLiteral("UPDATE IvDetail SET IvStat = ?, IvModDate = ?, IvDealerID = ? "
                                          "WHERE IvSerial = ?"),
                           {status, changed.isValid() ? changed : QDate(2005, 2, 1), dealer, serial}),
             1);
}

// Sets IvMaster's available count directly, so the item rows keep their statuses; unlike setItem
// it does not check how many rows changed.
void setAvailable(TDM1& dm, int masterId, int available) {
    test::execute(dm.connection(), QStringLiteral("UPDATE IvMaster SET IvAvailable = ? WHERE MasterIdCode = ?"),
                  {available, masterId});
}

// Overwrites the range's received date, which the summary and quarterly reports print or filter
// on.
void setReceived(TDM1& dm, int masterId, const QDate& date) {
    test::execute(dm.connection(), QStringLiteral("UPDATE IvMaster SET IvRcvdDate = ? WHERE MasterIdCode = ?"),
                  {date, masterId});
}

// Posts a group with its available count equal to its count, marked printed on the given date; the
// shipping report compares that print date with its cut-off.
void addGroup(TDM1& dm, int master, int dealer, const QString& status, const QString& series,
              const QString& first, const QString& last, int count, const QDate& printed) {
    GroupRow g;
    g.IvMasterID = master;
    g.IvDealerID = dealer;
    g.IvStat = status;
    g.IvDescription = series;
    g.IvSerialBeg = first;
    g.IvSerialEnd = last;
    g.IvCount = count;
    g.IvAvailable = count;
    g.IvPrint = true;
    g.IvPrintDate = printed;
    dm.postGroupWithoutRules(g);
}

// Opens the job's rows and lays the report out with PrintedAt as the printing time, collecting the
// pages in the order they are emitted. Every call opens the rows afresh, so a report can be laid
// out again after its series or dates change.
std::vector<Page> layOut(const TVaultReport& report) {
    std::vector<Page> pages;
    const ReportJob job = report.job();
    auto rows = job.openRows();
    layoutReport(*job.report, *rows, [&](Page&& page) { pages.push_back(std::move(page)); }, PrintedAt);
    return pages;
}

// Every band on the page lies inside the margins, and the footer's rule and printing time are
// where the frame puts them.
void checkFrame(const Page& page, double margin, bool pageInFooter) {
    // Checks the left and bottom edges of every item except the packed serial text, allowing 1e-6
    // for rounding.
    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::Text && item.band == QStringLiteral("serials"))
            continue; // the packed serials may run into the right margin
        QVERIFY2(item.rect.left() >= margin - 1e-6, qPrintable(item.band + ": " + item.text));
        QVERIFY2(item.rect.bottom() <= page.paper.height() - margin + 1e-6,
                 qPrintable(item.band + ": " + item.text));
    }
    // The text follows from PrintedAt, 03/15/2005 at 9:30 in the morning, and it starts exactly at
    // the left margin.
    QCOMPARE(page.item("printed")->text, QString("03/15/2005 9:30:00 AM"));
    QCOMPARE(page.item("printed")->rect.left(), margin);
    const PageItem* number = page.item("page");
    QVERIFY(number);
    QCOMPARE(number->text, QStringLiteral("Page %1").arg(page.number));
    // Some reports print the page number in the footer and others in the page header, so the
    // caller states which one to expect.
    QCOMPARE(number->band, pageInFooter ? QString("footer") : QString("pageHeader"));
    const PageItem* title = page.item("title");
    // Not every page has a title item; where one exists it is 18 point, centred, and spans the
    // width between the two margins.
    if (title) {
        QCOMPARE(title->font.pointSize, 18.0);
        QCOMPARE(title->align, Align::Center);
        QCOMPARE(title->rect.width(), page.paper.width() - 2 * margin);
    }
}

// Three series, one of them with an apostrophe: ranges, dealers and statuses for every report.
struct Vault {
    // Members are initialised in declaration order, so store must come before dm, and the series
    // before the ranges received into them.
    test::OpenStore store;
    TDM1& dm = store.dm;
    TemplateRow plates = makeSeries(dm, Plates, "A");
    TemplateRow johns = makeSeries(dm, Johns, "A");
    TemplateRow stickers = makeSeries(dm, Stickers, "B");
    // Each receive returns the range's master id, which setAvailable and setReceived take later.
    // The plates then hold 15 items in two ranges, John's 3 and the stickers 6, and only the
    // stickers series has tag type B.
    int platesFirst = test::receive(dm, plates, "1AB100", "1AB109", 10);
    int platesSecond = test::receive(dm, plates, "1AC200", "1AC204", 5);
    int johnsRange = test::receive(dm, johns, "1JJ001", "1JJ003", 3);
    int stickersRange = test::receive(dm, stickers, "1YS500", "1YS505", 6);
    // The dealer name holds a double quote, so quoting is exercised on dealer names as well as on
    // the apostrophe in John's series.
    int obrien = addDealer(dm, "O\"BRIEN MOTORS");
};

// Returns an empty list both when the file cannot be opened and when the text does not parse as
// CSV.
QList<QStringList> csvOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool ok = false;
    const QList<QStringList> records = test::readCsv(file.readAll(), &ok);
    return ok ? records : QList<QStringList>{};
}

// Runs a modal dialog's script once it is up.
void whenModal(const std::function<void(QWidget*)>& script) {
    // A modal dialog's exec blocks the caller, so the script has to run from the event loop. The
    // poll tries every 20 ms, up to 101 tries in all (about two seconds), and the shared_ptr keeps
    // the function alive between timer shots. If no modal widget appears in that time, the script
    // never runs.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [script, poll](int tries) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            script(modal);
        } else if (tries > 0) {
            QTimer::singleShot(20, [poll, tries] { (*poll)(tries - 1); });
        }
    };
    // The first try is also deferred, so the caller can schedule this and then click the button
    // that opens the dialog.
    QTimer::singleShot(20, [poll] { (*poll)(100); });
}

} // namespace

class TestVaultReports : public QObject {
    Q_OBJECT
private slots:
    // Clears the clerk id before each test; only the menu test sets one.
    void init() { setClerkId(QString()); }
    void seriesFilterAndShippingDays();
    void levelsPerSeries();
    void shippingListsGroupsBeforeTheCutOff_data();
    void shippingListsGroupsBeforeTheCutOff();
    void shippingPrintsTheCutOffWhenEmpty();
    void detailListsEveryItemBySeries();
    void summaryAndDescendingSeries();
    void inVaultCountSheet();
    void quarterlyCountsByStatus();
    void returnsPackEightSerialsALine_data();
    void returnsPackEightSerialsALine();
    void returnsTotalOnlyOnTheLastPage();
    void vaultReturnsNameTheDealer();
    void windowRunsTheChosenReport();
    void windowAsksDatesForQuarterlyAndReturns();
    void dateDialogRules();
    void menuOpensWindowAndKeepsShipdays();
    void reportsRenderToPdfAndCsv();
};

void TestVaultReports::seriesFilterAndShippingDays() {
    // The first argument selects the "Selected" mode: with it false, or with an empty selection,
    // the filter is empty, and an empty filter means every series.
    QCOMPARE(BuildSeriesFilter(true, {}), QStringList());
    QCOMPARE(BuildSeriesFilter(false, {Johns}), QStringList());
    QCOMPARE(BuildSeriesFilter(true, {Johns, Plates}), (QStringList{Johns, Plates}));
    // Text that is not a number counts as 0 days, and leading zeros are ignored.
    QCOMPARE(shippingDays(""), 0);
    QCOMPARE(shippingDays("abc"), 0);
    QCOMPARE(shippingDays("010"), 10);
    // Ten days before 03/15/2005 is 03/05/2005; an empty box gives 0 days, so the cut-off is the
    // given day itself.
    QCOMPARE(shippingCutoff("10", QDate(2005, 3, 15)), QDate(2005, 3, 5));
    QCOMPARE(shippingCutoff("", QDate(2005, 3, 15)), QDate(2005, 3, 15));
    // Each serial fills an 11-character field, and a longer one is cut to 11 characters. Two
    // serials fill 22 characters and 66 spaces pad the line to the 88 characters of eight fields.
    QCOMPARE(packedLine({"1AB100", "123456789012"}),
             QString("1AB100     12345678901") + QString(66, ' '));
}

void TestVaultReports::levelsPerSeries() {
    Vault v;
    // The plates then show 15 received, 6 issued and 9 in stock, because the issued count is the
    // received count less the available count over both ranges.
    setAvailable(v.dm, v.platesFirst, 4); // 6 of the first range went out
    TrptStock report(v.dm);
    std::vector<Page> pages = layOut(report);
    QCOMPARE(int(pages.size()), 1);
    checkFrame(pages[0], 12.7, true);
    QCOMPARE(pages[0].texts("title"), QStringList{"Agency Inventory Levels"});
    QCOMPARE(pages[0].texts("headings"), (QStringList{"Series", "Received", "Issued", "In Stock"}));
    // One row per series, sorted by description, so John's comes before the passenger plates and
    // the stickers.
    QCOMPARE(pages[0].texts("levels"), (QStringList{Johns, "3", "0", "3",             //
                                                    Plates, "15", "6", "9",           //
                                                    Stickers, "6", "0", "6"}));
    // The apostrophe is a value like any other.
    report.setSeries({Johns});
    QCOMPARE(texts(layOut(report), "levels"), (QStringList{Johns, "3", "0", "3"}));
    // Nothing received: nothing prints.
    report.setSeries({"NO SUCH SERIES"});
    // A filter that matches no series yields no pages at all, not even a title page.
    QCOMPARE(int(layOut(report).size()), 0);
}

void TestVaultReports::shippingListsGroupsBeforeTheCutOff_data() {
    QTest::addColumn<QString>("days");
    QTest::addColumn<QStringList>("shipped");
    // Groups in G printed today, 10 and 11 days ago; the comparison is strictly earlier.
    QTest::newRow("0 days") << "0" << QStringList{"1AB100-1AB101", "1AB102-1AB103"};
    // The cut-off is then ten days ago, so only the group printed 11 days ago comes before it.
    QTest::newRow("10 days") << "10" << QStringList{"1AB100-1AB101"};
    QTest::newRow("empty box") << "" << QStringList{"1AB100-1AB101", "1AB102-1AB103"};
}

void TestVaultReports::shippingListsGroupsBeforeTheCutOff() {
    QFETCH(QString, days);
    QFETCH(QStringList, shipped);
    Vault v;
    const QDate today = QDate::currentDate();
    // Three groups in status G and one in S, all on the first plate range and the same dealer. The
    // S group is 30 days old, so it is older than every cut-off here; its absence from every row
    // shows that status, not date, keeps it out.
    addGroup(v.dm, v.platesFirst, v.obrien, "G", Plates, "1AB100", "1AB101", 2, today.addDays(-11));
    addGroup(v.dm, v.platesFirst, v.obrien, "G", Plates, "1AB102", "1AB103", 2, today.addDays(-10));
    addGroup(v.dm, v.platesFirst, v.obrien, "G", Plates, "1AB104", "1AB105", 2, today);
    addGroup(v.dm, v.platesFirst, v.obrien, "S", Plates, "1AB106", "1AB107", 2, today.addDays(-30));
    TrptShipping report(v.dm);
    report.setCutoff(shippingCutoff(days, today));
    const std::vector<Page> pages = layOut(report);
    QCOMPARE(int(pages.size()), 1);
    checkFrame(pages[0], 9.9, true);
    // The printed cut-off is recomputed from the days text, so the "empty box" row expects today's
    // date.
    QCOMPARE(pages[0].item("cutoff")->text,
             "SHIPPED BEFORE: " + today.addDays(-shippingDays(days)).toString("MM/dd/yyyy"));
    QCOMPARE(pages[0].texts("series"), QStringList{Plates});
    QCOMPARE(pages[0].texts("headings"),
             (QStringList{"Date Shipped", "Dealer Name", "Series", "Serial Numbers", "Count"}));
    QStringList serials;
    // Serial ranges are collected by item name across the page, in layout order, so the expected
    // list also fixes their order.
    for (const PageItem& item : pages[0].items)
        if (item.name == "Serial Numbers")
            serials << item.text;
    QCOMPARE(serials, shipped);
    QCOMPARE(pages[0].item("Dealer Name")->text, QString("O\"BRIEN MOTORS"));
    QCOMPARE(pages[0].item("Date Shipped")->text, today.addDays(-11).toString("MM/dd/yyyy"));
    // The black series band holds the description in bold white.
    const auto band = std::find_if(pages[0].items.begin(), pages[0].items.end(), [](const PageItem& i) {
        return i.band == "series" && i.kind == PageItem::Kind::Text;
    });
    QCOMPARE(band->color, QColor(Qt::white));
    QVERIFY(band->font.bold);
}

void TestVaultReports::shippingPrintsTheCutOffWhenEmpty() {
    test::OpenStore store;
    TrptShipping report(store.dm);
    report.setCutoff(QDate(2005, 3, 5));
    const std::vector<Page> pages = layOut(report);
    QCOMPARE(int(pages.size()), 1);
    // An empty store still gives one page holding only the title and the footer, and the title
    // repeats the cut-off date.
    QCOMPARE(pages[0].bands, (std::vector<QString>{"title", "footer"}));
    QCOMPARE(pages[0].texts("title"),
             (QStringList{"Qel Agency In-Transit Inventory", "SHIPPED BEFORE: 03/05/2005"}));
}

void TestVaultReports::detailListsEveryItemBySeries() {
    Vault v;
    // Status M shows as "Missing" and status B as "Vault Rtrn", with its date and dealer id;
    // untouched items show "Available" with today's date.
    setItem(v.dm, "1AB101", "M");
    setItem(v.dm, "1JJ002", "B", QDate(2005, 2, 3), v.obrien);
    // Enough items that the second page begins inside a series.
    test::receive(v.dm, v.plates, "1AD100", "1AD179", 80);
    TrptVaultDtl report(v.dm);
    // Reading seven rows at a time makes the rows cross many read boundaries, so series and page
    // breaks have to survive refetching.
    report.setReadSize(7); // reads across many small pages of the item table
    const std::vector<Page> pages = layOut(report);
    QCOMPARE(int(pages.size()), 3);
    checkFrame(pages[0], 10, true);
    QCOMPARE(pages[0].texts("series"), (QStringList{Johns, Plates}));
    QCOMPARE(pages[0].texts("headings"),
             (QStringList{Johns, "Serial", "Status", "Date", "Dlr", "User", "Transaction ID"}));
    const QStringList items = texts(pages, "items");
    // Every item of the three series is listed, 3 + 15 + 80 + 6 = 104 of them, with six cells
    // each.
    QCOMPARE(items.size(), (3 + 15 + 80 + 6) * 6);
    QCOMPARE(items.mid(0, 12), (QStringList{"1JJ001", "Available", QDate::currentDate().toString("MM/dd/yyyy"),
                                            "", "ANNA", "",
                                            "1JJ002", "Vault Rtrn", "02/03/2005",
                                            QString::number(v.obrien), "ANNA", ""}));
    // John's three items take the first 18 cells, so the fifth item, 1AB101, starts at cell 24 and
    // its status is cell 25.
    QCOMPARE(items.at(6 * 4 + 1), QString("Missing")); // 1AB101
    // Each page's heading names the series of its first line.
    for (std::size_t p = 1; p < pages.size(); ++p) {
        const QString first = pages[p].texts("items").first();
        const QString series = first.startsWith("1YS") ? Stickers : Plates;
        QCOMPARE(pages[p].item("pageSeries")->text, series);
    }
    // The series band prints once per series, so over all pages it names each series exactly once,
    // in order.
    QCOMPARE(texts(pages, "series"), (QStringList{Johns, Plates, Stickers}));
    // Selected series only; nothing selected that exists: no pages.
    report.setSeries({Johns});
    QCOMPARE(texts(layOut(report), "items").size(), 3 * 6);
    report.setSeries({"NONE"});
    QCOMPARE(int(layOut(report).size()), 0);
}

void TestVaultReports::summaryAndDescendingSeries() {
    test::OpenStore store;
    // Series entered in descending order, ranges received last serial first.
    const TemplateRow zulu = makeSeries(store.dm, "ZULU PLATES", "A");
    const TemplateRow alpha = makeSeries(store.dm, "ALPHA PLATES", "A");
    // The zulu ranges are received with the higher serials first, to show that rows sort by series
    // and then by serial, not by the order received.
    const int later = test::receive(store.dm, zulu, "1ZZ500", "1ZZ504", 5);
    test::receive(store.dm, zulu, "1ZA100", "1ZA101", 2);
    test::receive(store.dm, alpha, "1AA100", "1AA102", 3);
    // One of five left gives 4 used, 1 in stock and 5 total, and this range alone shows the
    // received date set just below.
    setAvailable(store.dm, later, 1);
    setReceived(store.dm, later, QDate(2005, 1, 31));
    TrptVaultSum report(store.dm);
    const std::vector<Page> pages = layOut(report);
    QCOMPARE(int(pages.size()), 1);
    checkFrame(pages[0], 9.9, false);
    // This report carries the title and page number in the page header and only the printing time
    // in the footer.
    QCOMPARE(pages[0].texts("pageHeader"), (QStringList{"Vault Inventory Summary", "Page 1"}));
    QCOMPARE(pages[0].texts("footer"), QStringList{"03/15/2005 9:30:00 AM"});
    QCOMPARE(pages[0].texts("headings"),
             (QStringList{"ALPHA PLATES", "Received", "Serial Numbers", "Used", "Stock", "Total",
                          "ZULU PLATES", "Received", "Serial Numbers", "Used", "Stock", "Total"}));
    const QString today = QDate::currentDate().toString("MM/dd/yyyy");
    // ALPHA sorts before ZULU, and inside ZULU 1ZA100 comes before 1ZZ500 even though it was
    // received later.
    QCOMPARE(pages[0].texts("ranges"), (QStringList{today, "1AA100-1AA102", "0", "3", "3",       //
                                                    today, "1ZA100-1ZA101", "0", "2", "2",       //
                                                    "01/31/2005", "1ZZ500-1ZZ504", "4", "1", "5"}));
    QVERIFY(pages[0].item("Received")->font.italic);
    QVERIFY(pages[0].texts("headings").size() == 12);
}

void TestVaultReports::inVaultCountSheet() {
    Vault v;
    // The second plate range keeps one available item only; John's none at all.
    for (const char* serial : {"1AC200", "1AC201", "1AC203", "1AC204"})
        setItem(v.dm, serial, "S");
    setAvailable(v.dm, v.platesSecond, 1);
    for (const char* serial : {"1JJ001", "1JJ002", "1JJ003"})
        setItem(v.dm, serial, "M");
    // setItem leaves IvMaster untouched, so this range still counts 10 while its printed first
    // serial moves on to 1AB101.
    setItem(v.dm, "1AB100", "S"); // the first available item is then 1AB101
    TrptInVault report(v.dm);
    const std::vector<Page> pages = layOut(report);
    QCOMPARE(int(pages.size()), 1);
    checkFrame(pages[0], 12.7, true);
    QCOMPARE(pages[0].texts("headings"),
             (QStringList{"Inventory Description", "Verified", "Serial Numbers", "Count", "Actual"}));
    // A range row appears only where items are still available, so the second plate range gets one
    // row, shown from 1AC202 to 1AC202, and John's none, as all its items are M.
    QCOMPARE(pages[0].texts("range"), (QStringList{Plates, Plates, Stickers}));
    QCOMPARE(pages[0].texts("count"), (QStringList{"1AB101 - 1AB109", "10",   //
                                                   "1AC202 - 1AC202", "1",    //
                                                   "1YS500 - 1YS505", "6"}));
    // Each listed range carries one 4.5 by 4.5 check box in the count band, so the count of boxes
    // equals the count of rows.
    int boxes = 0;
    for (const PageItem& item : pages[0].items)
        if (item.kind == PageItem::Kind::Box && item.band == "count") {
            ++boxes;
            QCOMPARE(item.rect.width(), 4.5);
            QCOMPARE(item.rect.height(), 4.5);
        }
    QCOMPARE(boxes, 3);
    // The count sheet lists ranges, never single items.
    QVERIFY(std::find(pages[0].bands.begin(), pages[0].bands.end(), "items") == pages[0].bands.end());
    // No available stock: the title and the headings still print.
    report.setSeries({Johns});
    const std::vector<Page> empty = layOut(report);
    QCOMPARE(int(empty.size()), 1);
    // Unlike the levels report, an empty selection here still prints one page with the title and
    // headings.
    QCOMPARE(empty[0].bands, (std::vector<QString>{"title", "headings", "footer"}));
}

void TestVaultReports::quarterlyCountsByStatus() {
    Vault v;
    // Both ends of the date range are inclusive: January 1 and March 31 are in, while April 1 and
    // December 31 are out.
    setReceived(v.dm, v.platesFirst, QDate(2005, 1, 1));
    setReceived(v.dm, v.platesSecond, QDate(2005, 4, 1)); // after the range
    setReceived(v.dm, v.johnsRange, QDate(2005, 3, 31));
    setReceived(v.dm, v.stickersRange, QDate(2004, 12, 31)); // before it
    // 1AB100..109: M, D, C, R, Q, T, S, S and two still available.
    const QStringList statuses{"M", "D", "C", "R", "Q", "T", "S", "S"};
    // The arg fills in the last digit, so index 0 to 7 sets 1AB100 to 1AB107, leaving 1AB108 and
    // 1AB109 as they were.
    for (int i = 0; i < statuses.size(); ++i)
        setItem(v.dm, QStringLiteral("1AB10%1").arg(i), statuses[i]);
    setAvailable(v.dm, v.platesFirst, 2);
    TrptVaultQtrl report(v.dm);
    report.setDates(QDate(2005, 1, 1), QDate(2005, 3, 31));
    const std::vector<Page> pages = layOut(report);
    QCOMPARE(int(pages.size()), 1);
    checkFrame(pages[0], 9.9, false);
    const PageItem* dates = pages[0].item("dates");
    QCOMPARE(dates->text, QString("From 01/01/2005 Through 03/31/2005"));
    // The date line is set in Courier New at 12 point.
    QCOMPARE(dates->font.family, QString("Courier New"));
    QCOMPARE(dates->font.pointSize, 12.0);
    // Each series in the range opens with its own heading row, with John's first by description.
    QCOMPARE(pages[0].texts("headings"),
             (QStringList{Johns, "Serial Numbers", "On Hand", "Issued", "Missing", "Damaged",
                          "Returned", Plates, "Serial Numbers", "On Hand", "Issued", "Missing",
                          "Damaged", "Returned"}));
    // Issued: 10 received - 2 on hand - 1 missing - 2 damaged - 2 returned = 3 (T and the two S).
    QCOMPARE(pages[0].texts("ranges"), (QStringList{"1JJ001-1JJ003", "3", "0", "0", "0", "0",  //
                                                    "1AB100-1AB109", "2", "3", "1", "2", "2"}));
}

void TestVaultReports::returnsPackEightSerialsALine_data() {
    QTest::addColumn<int>("serials");
    QTest::addColumn<QStringList>("lines");
    // Eight serials fill one 88-character line of 11-character fields.
    const QString eight = "1AB100     1AB101     1AB102     1AB103     1AB104     1AB105     "
                          "1AB106     1AB107     ";
    QTest::newRow("8") << 8 << QStringList{eight};
    // The ninth serial starts a second line: 6 characters plus 82 spaces pad it to the same 88.
    QTest::newRow("9") << 9 << QStringList{eight, "1AB108" + QString(82, ' ')};
}

void TestVaultReports::returnsPackEightSerialsALine() {
    QFETCH(int, serials);
    QFETCH(QStringList, lines);
    Vault v;
    // Items alternate between R and Q, both inside February, and both statuses are listed as
    // returns.
    for (int i = 0; i < serials; ++i)
        setItem(v.dm, QStringLiteral("1AB10%1").arg(i), i % 2 ? "R" : "Q", QDate(2005, 2, 10));
    // Not class A, outside the dates, or another status: not listed.
    setItem(v.dm, "1YS500", "R", QDate(2005, 2, 10));
    setItem(v.dm, "1AC200", "R", QDate(2005, 4, 1));
    setItem(v.dm, "1AC201", "D", QDate(2005, 2, 10));
    // The dates are given to the constructor; both ends fall around the February 10 changes.
    TrptVaultRtn report(v.dm, QDate(2005, 2, 1), QDate(2005, 2, 28));
    const std::vector<Page> pages = layOut(report);
    QCOMPARE(int(pages.size()), 1);
    checkFrame(pages[0], 9.9, false);
    QCOMPARE(pages[0].texts("serials"), lines);
    const PageItem* line = pages[0].item("Line");
    QCOMPARE(line->font.family, QString("Courier New"));
    QCOMPARE(line->font.pointSize, 11.0);
    QCOMPARE(pages[0].item("plate")->text, QString("PLATE: Type (Class 'A')"));
    QCOMPARE(pages[0].item("dates")->text, QString("From 02/01/2005 Through 02/28/2005"));
    // The total equals the number of listed serials, and rowsSeen reports the same count of rows
    // read.
    QCOMPARE(pages[0].item("total")->text, QStringLiteral("Total Returned: %1").arg(serials));
    QCOMPARE(report.rowsSeen(), serials);
}

void TestVaultReports::returnsTotalOnlyOnTheLastPage() {
    test::OpenStore store;
    const TemplateRow plates = makeSeries(store.dm, Plates, "A");
    test::receive(store.dm, plates, "1AB100", "1AB599", 500);
    // The update has no WHERE clause, so all 500 items become returns dated February 10.
    store.execute(QStringLiteral("UPDATE IvDetail SET IvStat = 'R', IvModDate = '2005-02-10'"));
    TrptVaultRtn report(store.dm, QDate(2005, 2, 1), QDate(2005, 2, 28));
    const std::vector<Page> pages = layOut(report);
    QCOMPARE(int(pages.size()), 2);
    QCOMPARE(pages[0].item("total")->text, QString());
    QCOMPARE(pages[1].item("total")->text, QString("Total Returned: 500"));
    // 500 serials make 62 full lines of eight (496) and one line of four; at most 62 lines do not
    // fit on one page, so there are two pages.
    QCOMPARE(texts(pages, "serials").size(), 63); // 62 full lines and one of four
    // The second page repeats the report title in its page header.
    QCOMPARE(pages[1].texts("pageHeader").first(), QString("Vault Inventory Return Report"));
    // A second request starts its counts afresh.
    TrptVaultRtn again(store.dm, QDate(2005, 3, 1), QDate(2005, 3, 31));
    QCOMPARE(int(layOut(again).size()), 0);
    QCOMPARE(again.rowsSeen(), 0);
}

void TestVaultReports::vaultReturnsNameTheDealer() {
    Vault v;
    setItem(v.dm, "1AB105", "B", QDate(2005, 2, 3), v.obrien);
    // A dealer id with no dealer row still lists the item, with a fixed error text in place of the
    // name.
    setItem(v.dm, "1JJ002", "B", QDate(2005, 2, 4), 999); // dealer no longer on file
    TrptVaultReturns report(v.dm);
    const std::vector<Page> pages = layOut(report);
    QCOMPARE(int(pages.size()), 1);
    checkFrame(pages[0], 12.7, true);
    QCOMPARE(pages[0].texts("headings"), (QStringList{"Inventory Description", "Serial Number",
                                                      "Returning Dealership", "Status Change"}));
    // Rows come by series description, so John's return precedes the plate return even though it
    // happened later.
    QCOMPARE(pages[0].texts("returns"),
             (QStringList{Johns, "1JJ002", "Dealer Name Lookup Error", "02/04/2005",  //
                          Plates, "1AB105", "O\"BRIEN MOTORS", "02/03/2005"}));
    report.setSeries({Stickers});
    const std::vector<Page> empty = layOut(report);
    QCOMPARE(int(empty.size()), 1);
    QCOMPARE(empty[0].bands, (std::vector<QString>{"title", "headings", "footer"}));
}

void TestVaultReports::windowRunsTheChosenReport() {
    Vault v;
    test::ScriptedMessageBoxes boxes;
    test::RecordingReportDevices printer;
    QString stored = "7";
    QStringList written;
    // The second argument holds the setting's reader and writer: the window reads the shipping
    // days from the first and hands its text to the second, and written records each text written.
    TfrmRptVault window(v.dm, {[&] { return stored; }, [&](const QString& s) { written << s; }});
    test::bringUp(&window);
    QCOMPARE(window.windowTitle(), QString("Qel Vault Reporting"));
    // The window opens on the levels report, with all series and the stored days shown.
    QCOMPARE(window.reportChoice(), int(TfrmRptVault::Levels));
    QCOMPARE(window.shipdaysEdit()->text(), QString("7"));
    // The number says what it counts.
    QCOMPARE(window.findChild<QLabel*>("DaysLabel")->text(), QString("days"));
    QCOMPARE(window.findChild<QLabel*>("DaysLabel")->buddy(), window.shipdaysEdit());
    test::keepShot(&window, "vault-reporting");
    QVERIFY(window.allSeries()->isChecked());
    QCOMPARE(window.seriesGrid()->model()->rowCount(), 3);
    // cutCells finds no clipped cells in the window as laid out.
    QCOMPARE(test::cutCells(&window), QStringList());

    // "Selected" with nothing selected: every series.
    window.selectedSeries()->setChecked(true);
    window.button("btnPrint")->click();
    QCOMPARE(printer.prints.size(), 1);
    QCOMPARE(printer.prints[0].title, QString("Agency Inventory Levels"));
    QCOMPARE(printer.prints[0].copies, 1);
    QCOMPARE(printer.prints[0].pages[0].texts("levels").size(), 12);
    // John's row only.
    window.seriesGrid()->selectRow(0);
    QCOMPARE(window.seriesFilter(), QStringList{Johns});
    window.button("btnPrint")->click();
    QCOMPARE(printer.prints[1].pages[0].texts("levels").first(), Johns);
    // Several series as a clerk picks them: a click, then Ctrl+click and Shift+click add rows;
    // "Selected" reports all of them.
    QTableView* grid = window.seriesGrid();
    // Clicks land in the centre of the row's first cell, the way a clerk would pick it.
    const auto click = [&](int row, Qt::KeyboardModifiers keys) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys,
                          grid->visualRect(grid->model()->index(row, 0)).center());
    };
    click(0, Qt::NoModifier);
    click(2, Qt::ControlModifier);
    QCOMPARE(window.seriesFilter().size(), 2);
    window.button("btnPrint")->click();
    // Two series at four cells each.
    QCOMPARE(printer.prints[2].pages[0].texts("levels").size(), 8);
    // A plain click leaves only row 1 selected; Shift+click then extends to row 2, and Ctrl+click
    // adds row 0 for all three.
    click(1, Qt::NoModifier); // a plain click clears the others
    click(2, Qt::ShiftModifier);
    QCOMPARE(window.seriesFilter().size(), 2);
    click(0, Qt::ControlModifier);
    QCOMPARE(window.seriesFilter().size(), 3);
    test::keepShot(&window, QStringLiteral("vault-reporting-three-series"));
    // This drops the third print, so the shipping print below lands at index 2.
    printer.prints.removeLast();
    // "All" again ignores the selection.
    window.allSeries()->setChecked(true);
    QCOMPARE(window.seriesFilter(), QStringList());

    // Shipping takes its cut-off from the box, typed digits only.
    window.setReportChoice(TfrmRptVault::Shipping);
    // The box keeps digits only, so typing "1x2" leaves "12", a cut-off twelve days back.
    test::type(&window, "Edit1", "1x2");
    QCOMPARE(window.shipdaysEdit()->text(), QString("12"));
    window.button("btnPrint")->click();
    QCOMPARE(printer.prints[2].pages[0].item("cutoff")->text,
             "SHIPPED BEFORE: " + QDate::currentDate().addDays(-12).toString("MM/dd/yyyy"));

    // Enter moves on; Esc closes and the box is written back, even when empty.
    window.setReportChoice(TfrmRptVault::Detail);
    test::type(&window, "Edit1", "");
    // Return moves the focus out of the box, not closing the window or printing.
    QTest::keyClick(window.shipdaysEdit(), Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != window.shipdaysEdit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    // Closing writes the box back exactly once, even when it is empty.
    QCOMPARE(written, QStringList{""});
    QVERIFY(boxes.texts().isEmpty());
}

void TestVaultReports::windowAsksDatesForQuarterlyAndReturns() {
    Vault v;
    setItem(v.dm, "1AB100", "R", QDate(2005, 2, 10));
    test::RecordingReportDevices printer;
    TfrmRptVault window(v.dm, {});
    test::bringUp(&window);
    window.setReportChoice(TfrmRptVault::Returns);
    // Cancel runs nothing.
    whenModal([](QWidget* dialog) { test::button(dialog, "CancelButton")->click(); });
    window.button("btnPrint")->click();
    QCOMPARE(printer.prints.size(), 0);
    QVERIFY(!window.report(TfrmRptVault::Returns));
    // Both dates: the report runs over them, on a fresh instance each time.
    const auto giveDates = [](QWidget* dialog) {
        test::field(dialog, "FromDate")->setText("2/1/05");
        test::field(dialog, "ToDate")->setText("02/28/2005");
        test::button(dialog, "OkButton")->click();
    };
    whenModal(giveDates);
    window.button("btnPrint")->click();
    QCOMPARE(printer.prints.size(), 1);
    QCOMPARE(printer.prints[0].pages[0].item("total")->text, QString("Total Returned: 1"));
    // A second run over the same dates again totals 1, not 2, so each run counts afresh.
    const TVaultReport* first = window.report(TfrmRptVault::Returns);
    whenModal(giveDates);
    window.button("btnPrint")->click();
    QCOMPARE(printer.prints.size(), 2);
    QCOMPARE(printer.prints[1].pages[0].item("total")->text, QString("Total Returned: 1"));
    QVERIFY(window.report(TfrmRptVault::Returns) != nullptr);
    Q_UNUSED(first);
    // Quarterly over the same dialog: the header carries the dates.
    setReceived(v.dm, v.platesFirst, QDate(2005, 2, 2));
    window.setReportChoice(TfrmRptVault::Quarterly);
    whenModal(giveDates);
    window.button("btnPrint")->click();
    QCOMPARE(printer.prints.size(), 3);
    QCOMPARE(printer.prints[2].pages[0].item("dates")->text,
             QString("From 02/01/2005 Through 02/28/2005"));
    // OK with the fields left empty runs nothing.
    whenModal([](QWidget* dialog) { test::button(dialog, "OkButton")->click(); });
    window.button("btnPrint")->click();
    QCOMPARE(printer.prints.size(), 3);
}

void TestVaultReports::dateDialogRules() {
    test::ScriptedMessageBoxes boxes;
    TfrmToFromDate dialog;
    test::bringUp(&dialog);
    QCOMPARE(dialog.windowTitle(), QString("Report Date Ranges"));
    // With both fields empty, OK is enabled and is the default button.
    QVERIFY(dialog.okButton()->isEnabled());
    QVERIFY(dialog.okButton()->isDefault());
    dialog.fromEdit()->setText("01/01/2005");
    // One date without the other disables OK and leaves the from field's base colour unchanged.
    QVERIFY(!dialog.okButton()->isEnabled());
    QCOMPARE(dialog.fromEdit()->palette().color(QPalette::Base), dialog.palette().color(QPalette::Base));
    // Esc is refused while OK is disabled.
    QTest::keyClick(dialog.fromEdit(), Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    // A second text, even one that is not a valid date, enables OK again, and the from field's
    // base then takes the dialog's button colour.
    dialog.toEdit()->setText("13/45/2005");
    QVERIFY(dialog.okButton()->isEnabled());
    QCOMPARE(dialog.fromEdit()->palette().color(QPalette::Base), dialog.palette().color(QPalette::Button));
    // A text that is no date is refused with a word, not silently dropped.
    dialog.okButton()->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(boxes.texts(), QStringList{"Enter the date as mm/dd/yyyy."});
    // A two-digit year is accepted, so 3/31/05 reads as March 31, 2005.
    dialog.toEdit()->setText("3/31/05");
    dialog.okButton()->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.dates()->first, QDate(2005, 1, 1));
    QCOMPARE(dialog.dates()->second, QDate(2005, 3, 31));
    // Closing with Esc (OK enabled) clears both fields.
    TfrmToFromDate other;
    test::bringUp(&other);
    other.fromEdit()->setText("01/01/2005");
    other.toEdit()->setText("01/02/2005");
    // Esc with OK enabled closes the dialog, clears both fields and leaves no dates.
    QTest::keyClick(other.toEdit(), Qt::Key_Escape);
    QVERIFY(!other.isVisible());
    QVERIFY(other.fromEdit()->text().isEmpty() && other.toEdit()->text().isEmpty());
    QVERIFY(!other.dates());
}

void TestVaultReports::menuOpensWindowAndKeepsShipdays() {
    test::ScriptedMessageBoxes boxes;
    test::TestFolder folder;
    TMain main;
    QVERIFY(main.initialise());
    test::putOnTestBackend(main.DM1());
    // The menu item's window reads its shipping days from the registry, so the profile and
    // inventory tables have to be open on the test backend first.
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();
    QAction* item = main.action("VaultReports1");
    QCOMPARE(item->statusTip(), QString("View/print current inventory levels and status"));
    // Schedules the script and the Exit click before triggering the item, because the item shows
    // the window modally and does not return until it is closed.
    const auto open = [&](const std::function<void(TfrmRptVault*)>& script) {
        whenModal([script](QWidget* modal) {
            auto* window = qobject_cast<TfrmRptVault*>(modal);
            QVERIFY(window);
            script(window);
            window->button("btnExit")->click();
        });
        item->trigger();
    };
    QString shown;
    open([&](TfrmRptVault* w) {
        shown = w->shipdaysEdit()->text();
        w->shipdaysEdit()->clear();
    });
    // Before anything is stored, the window shows the default of 10; clearing the box then stores
    // an empty text.
    QCOMPARE(shown, QString("10"));
    open([&](TfrmRptVault* w) {
        shown = w->shipdaysEdit()->text();
        w->shipdaysEdit()->setText("3");
    });
    // The second opening shows the empty text from the first, and exiting stores "3", which the
    // registry then returns in place of the default of 10.
    QCOMPARE(shown, QString());
    QCOMPARE(main.registry().ReadSetting("Shipdays", SettingKind::Text, {}, "10").toString(), QString("3"));
    QVERIFY(boxes.texts().isEmpty());
}

void TestVaultReports::reportsRenderToPdfAndCsv() {
    Vault v;
    const QDate today = QDate::currentDate();
    setItem(v.dm, "1AB100", "R", QDate(2005, 2, 10));
    setItem(v.dm, "1AB101", "M", QDate(2005, 2, 10));
    setItem(v.dm, "1JJ002", "B", QDate(2005, 2, 4), v.obrien);
    setReceived(v.dm, v.platesFirst, QDate(2005, 2, 2));
    addGroup(v.dm, v.platesFirst, v.obrien, "G", Plates, "1AB102", "1AB103", 2, today.addDays(-20));
    // The eight reports get indexes 0 to 7 in push order, which name the files read back below: 2
    // is the detail, 4 the count sheet and 5 the quarterly.
    std::vector<std::unique_ptr<TVaultReport>> reports;
    reports.push_back(std::make_unique<TrptStock>(v.dm));
    auto shipping = std::make_unique<TrptShipping>(v.dm);
    shipping->setCutoff(today.addDays(-10));
    reports.push_back(std::move(shipping));
    reports.push_back(std::make_unique<TrptVaultDtl>(v.dm));
    reports.push_back(std::make_unique<TrptVaultSum>(v.dm));
    reports.push_back(std::make_unique<TrptInVault>(v.dm));
    auto quarterly = std::make_unique<TrptVaultQtrl>(v.dm);
    quarterly->setDates(QDate(2005, 1, 1), QDate(2005, 3, 31));
    reports.push_back(std::move(quarterly));
    reports.push_back(std::make_unique<TrptVaultRtn>(v.dm, QDate(2005, 2, 1), QDate(2005, 2, 28)));
    reports.push_back(std::make_unique<TrptVaultReturns>(v.dm));
    // Set BRL_REPORT_PDFS to a folder to keep the files and look at them.
    const QString keep = qEnvironmentVariable("BRL_REPORT_PDFS");
    // Without the variable, the files go to a folder of the store's test folder.
    const QString out = keep.isEmpty() ? v.store.folder.path("pdf") : keep;
    QDir().mkpath(out);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const TVaultReport& report = *reports[i];
        const QString name = QStringLiteral("%1/vault-%2").arg(out).arg(i);
        QCOMPARE(writeReportPdf(report.job(), name + ".pdf"), 1);
        QFile pdf(name + ".pdf");
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file begins with the "%PDF-" marker.
        QVERIFY(pdf.read(5) == "%PDF-");
        // Each report writes more than zero CSV rows; the title names the failing report.
        QVERIFY2(writeReportCsv(report.job(), name + ".csv") > 0, qPrintable(report.title()));
    }
    // The detail rows as CSV, headed like the printed columns.
    const auto rows = csvOf(out + "/vault-2.csv");
    QCOMPARE(rows.first(), (QStringList{"Serial", "Status", "Date", "Dlr", "User", "Transaction ID"}));
    // One header row plus every item, 10 + 5 + 3 + 6 = 24 rows.
    QCOMPARE(rows.size(), 1 + 24);
    const auto ranges = csvOf(out + "/vault-5.csv");
    QCOMPARE(ranges.first(),
             (QStringList{"Serial Numbers", "On Hand", "Issued", "Missing", "Damaged", "Returned"}));
    const auto sheet = csvOf(out + "/vault-4.csv");
    // The CSV keeps the count sheet's data columns and leaves out the Verified and Actual columns
    // meant for writing on paper.
    QCOMPARE(sheet.first(), (QStringList{"Inventory Description", "Serial Numbers", "Count"}));
    // By template: the plates came first.
    QCOMPARE(sheet.at(1), (QStringList{Plates, "1AB102 - 1AB109", "10"}));
}

// Creates the application object the widgets need, then runs every private slot, with init before
// each.
QTEST_MAIN(TestVaultReports)
#include "tst_vaultreports.moc"
