// Dealer packing lists and labels: the rows and the save on real tables, the pages as laid out
// and as PDF, the selection window driven as a clerk does, and its menu item.
#include "LaidOut.h"
#include "GridFit.h"
#include "shipping/PackList.h"
#include "shipping/core/PackListQueries.h"
#include "shipping/core/PackListQueries.h"
#include "shipping/PkListArchive.h"
#include "shipping/PkListSel.h"
#include "shipping/rptShipLabel.h"

#include "OpenStore.h"
#include "RecordingReportDevices.h"
#include "ScriptedMessageBoxes.h"
#include "WindowDriving.h"
#include "inventory/core/Assignment.h"
#include "inventory/core/Receiving.h"
#include "shell/BR_Main.h"
#include "shell/core/Clerk.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"
#include "toolkit/ReportLayout.h"
#include "toolkit/ReportOutput.h"
#include "toolkit/ReportPreview.h"
#include "toolkit/core/AutoLog.h"
#include "toolkit/core/Error.h"

#include <QStandardItemModel>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace brl;
using brl::test::layOut;
using brl::test::texts;

namespace {

// Tests dealer packing lists and shipping labels against a store opened per test, checking query
// rows, the save, laid-out pages, PDFs, the selection window and the main menu item. Stock posts
// single agency, dealer, group and order-line rows, and Fixture uses it to build a shared scene of
// four dealers, six groups and four lines. Each test lays pages out with layOut, or drives
// TfrmPackListSel through buttons, keys and scripted message boxes. Saves go through
// SavePrintedPackingLists, and the shipments file is read back with fileLines. Nothing is shared
// between tests because each one opens its own store.
const QDateTime PrintedAt(QDate(2005, 3, 15), QTime(9, 30, 0));
// Passed as the save time; the save must stamp its date on each group it marks and on re-dated
// partial lines.
const QDateTime SavedAt(QDate(2005, 3, 16), QTime(14, 5, 0));
// The embedded double quote checks that dealer names with quotes go through the queries, the save
// and the archive as literal text. The name is 14 characters long, so Stock gives it the agency id
// "D14".
const QString OBrien = QStringLiteral("O\"BRIEN MOTORS");

// Band names of one page in order, the page's own header and footer left out.
QStringList bandsOf(const Page& page) {
    // Keeps page order, so tests can compare the band sequence, repeated bands included.
    QStringList bands;
    for (const QString& band : page.bands)
        if (band != "header" && band != "footer")
            bands << band;
    return bands;
}

// Any item of that element name (Page::item finds texts only).
const PageItem* anyItem(const Page& page, const QString& name) {
    // Returns the first match as a pointer into page.items. It stays valid only while the page
    // lives, and it is null when no item has the name.
    for (const PageItem& item : page.items)
        if (item.name == name)
            return &item;
    return nullptr;
}

// The PDF of a report for a look: REPORT_SHOTS when set, a temporary folder otherwise.
int writePdf(const ReportJob& job, const QString& name) {
    // The temporary folder and the PDF in it are deleted when the function returns. Only the page
    // count and the header check outlive the call.
    QTemporaryDir temp;
    const QString folder = qEnvironmentVariable("REPORT_SHOTS", temp.path());
    const QString path = folder + "/" + name + ".pdf";
    // Returns -1 when the file can't be opened or doesn't begin with the PDF signature, otherwise
    // the page count reported by writeReportPdf.
    const int pages = writeReportPdf(job, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.read(5).startsWith("%PDF"))
        return -1;
    return pages;
}

// Posts one row per call into the store behind dm and returns the new row's id. Every field other
// than the arguments is fixed, so tests can assert exact texts such as "12 MAIN ST" or "NORTHPORT
// BR 55501".
struct Stock {
    TDM1& dm;

    int dealer(const QString& name, const QString& route = "AB", const QString& sched = "7") {
        DealerRow row;
        row.Name = name;
        row.Address1 = "12 MAIN ST";
        row.Address2 = "SUITE 4";
        row.City = "NORTHPORT";
        row.State = "BR";
        row.Zip = "55501";
        row.Phone = "(555) 123-4567";
        // The id depends only on the name's length: "BAYSIDE AUTO" (12 characters) gives "D12",
        // and O"BRIEN MOTORS gives "D14".
        row.AgencyId = "D" + QString::number(name.size());
        row.County = "HARBOR";
        row.Route = route;
        row.SchedCode = sched;
        return postRow(dm.connection(), row);
    }

    int group(int dealerId, const QString& description, const QString& beg, const QString& end,
              int count, bool printed = false) {
        GroupRow row;
        row.IvDealerID = dealerId;
        row.IvDescription = description;
        row.IvStat = "S";
        row.IvSerialBeg = beg;
        row.IvSerialEnd = end;
        row.IvCount = count;
        row.IvAvailable = count;
        row.IvPrint = printed;
        // The PO number is built from the last three characters of the first serial: "TRK0001"
        // gives "PO001" and "PAS0101" gives "PO101". The group rows on the packing list show
        // exactly these values.
        row.IvPoNum = "PO" + beg.right(3);
        // The group goes through the store's own posting with clerk "ANNA". The save test later
        // expects that clerk to be left unchanged.
        return dm.postGroup(row, "ANNA");
    }

    int line(int dealerId, int groupId, const QString& cmf, int ordered, int shipped, int back,
             const QDate& shipDate = {}) {
        OrderRow row;
        row.DealerID = dealerId;
        row.IvGroupID = groupId;
        row.CMF = cmf;
        // The first six characters of the CMF: "CMF00001" gives "PCMF000".
        row.POnum = "P" + cmf.left(6);
        row.IvTagCode = "PAS";
        row.IvSerialBeg = "ABC0001";
        row.IvSerialEnd = "ABC0003";
        row.OrderQty = ordered;
        row.ShipQty = shipped;
        row.BackOrderQty = back;
        // A default, invalid date means no ship date, which the shipment record writes as a blank
        // field.
        row.ShipDate = shipDate;
        row.OrderChangeFlag = "N";
        row.MVSDealerID = "MVS1";
        row.ClerkID = "BOB";
        return postRow(dm.connection(), row);
    }

    // The single agency row whose name, address and contact the packing list's ship-to block
    // repeats under each dealer.
    void agency() {
        AgencyRow row;
        row.Name = "QEL VAULT";
        row.Address1 = "1 VAULT RD";
        row.City = "CAPITAL";
        row.State = "BR";
        row.Zip = "55500";
        row.Phone = "(555) 000-1111";
        row.Contact = "ANNA LEE";
        postRow(dm.connection(), row);
    }
};

// Three dealers with unprinted groups (O"BRIEN's three out of order), one with a printed group
// only, and the order lines the groups filled.
struct Fixture {
    // Ids of the posted rows, kept so tests can look the rows up again after a save.
    int obrien = 0, bayside = 0, central = 0, printedOnly = 0;
    int g1 = 0, g2 = 0, g3 = 0, gBay = 0, gCentral = 0;
    int full = 0, partial = 0, zero = 0, bayLine = 0;

    explicit Fixture(TDM1& dm) {
        Stock s{dm};
        s.agency();
        // Route "A" and an empty route on BAYSIDE give the label tests one-part and blank route
        // cases to compare against.
        obrien = s.dealer(OBrien, "A");
        bayside = s.dealer("BAYSIDE AUTO", "");
        central = s.dealer("CENTRAL MOTORS");
        printedOnly = s.dealer("OLD MOTORS");
        // Posted out of serial order, TRK before PAS0101 before PAS0001, so the list's sort by
        // description and serial is actually exercised.
        g1 = s.group(obrien, "TRUCK PLATES", "TRK0001", "TRK0010", 10);
        g2 = s.group(obrien, "PASSENGER PLATES", "PAS0101", "PAS0150", 50);
        g3 = s.group(obrien, "PASSENGER PLATES", "PAS0001", "PAS0025", 25);
        gBay = s.group(bayside, "PASSENGER PLATES", "PAS0200", "PAS0201", 2);
        gCentral = s.group(central, "STICKERS", "STK0001", "STK0005", 5);
        // Already printed, so OLD MOTORS must never appear among the dealers that need a list.
        s.group(printedOnly, "STICKERS", "STK0100", "STK0101", 2, true);
        // Fully shipped (10 of 10). The save is expected to delete it.
        full = s.line(obrien, g1, "CMF00001", 10, 10, 0, QDate(2005, 1, 2));
        // Partly shipped (50 of 80, 30 back-ordered). The save keeps it and re-dates it to the
        // save date.
        partial = s.line(obrien, g2, "CMF00002", 80, 50, 30, QDate(2005, 2, 1));
        // Group 0 and all quantities zero: a line no group on the list refers to. The saves still
        // remove it and write its record last.
        zero = s.line(central, 0, "CMF00003", 0, 0, 0);
        bayLine = s.line(bayside, gBay, "CMF00004", 2, 2, 0);
    }
};

// Reads the shipments file as CRLF-terminated records. The last terminator leaves an empty
// element, which is dropped, and a file that can't be opened reads as no lines.
QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Each private slot is one QTest case, run in declaration order. A slot ending in _data supplies
// the rows for the slot of the same name.
class TestPackList : public QObject {
    Q_OBJECT
private slots:
    void dealersAndRows();
    void packingListPages();
    void longListRepeatsHeadings();
    void labelPages_data();
    void labelPages();
    void shipmentRecord();
    void saveMarksGroupsAndSettlesLines();
    void failedSaveChangesNothing_data();
    void failedSaveChangesNothing();
    void windowMovesNames();
    void windowPrintsAndSaves();
    void withoutPrinterSavesPdfFirst();
    void filledOrderPrintsItsPoNumber();
    void menuItemOpensTheWindow();
};

void TestPackList::dealersAndRows() {
    test::OpenStore store;
    const Fixture f(store.dm);
    // Only dealers with unprinted groups, by name; a name with a double quote is a name.
    QCOMPARE(packingListDealers(store.dm),
             (QStringList{"BAYSIDE AUTO", "CENTRAL MOTORS", OBrien}));
    // The opener is called to get a cursor, and next() returns rows until it yields null.
    auto rows = packingListRows(store.dm, {OBrien, "BAYSIDE AUTO"})();
    QStringList seen;
    while (const auto row = rows->next())
        seen << row->value("Name").toString() + "|" + row->value("IvSerialBeg").toString() + "|" +
                    row->value("DealerFirst").toString() + "|" + row->value("AgencyName").toString();
    QCOMPARE(seen, (QStringList{"BAYSIDE AUTO|PAS0200|true|QEL VAULT",
                                OBrien + "|PAS0001|true|QEL VAULT", OBrien + "|PAS0101|false|QEL VAULT",
                                OBrien + "|TRK0001|false|QEL VAULT"}));
    // An empty dealer list must give no rows at all, not every dealer.
    QVERIFY(!packingListRows(store.dm, {})()->next());
    // A name containing a quote and SQL text must match nothing, showing that names are matched as
    // values.
    QVERIFY(!packingListRows(store.dm, {"NOBODY\" OR 1=1 --"})()->next());
}

void TestPackList::packingListPages() {
    test::OpenStore store;
    const Fixture f(store.dm);
    const TrptPackList report;
    const RowOpener rows = packingListRows(store.dm, {OBrien, "BAYSIDE AUTO"});
    // Page 0 is BAYSIDE AUTO, page 1 is O"BRIEN MOTORS, so the selection is laid out in name
    // order, not argument order.
    const std::vector<Page> pages = layOut(*report.report(), rows);
    // One page per dealer, each with its address, headings, groups and signature lines.
    QCOMPARE(pages.size(), std::size_t(2));
    QCOMPARE(bandsOf(pages[0]), (QStringList{"shipto", "headings", "groups", "signature"}));
    QCOMPARE(bandsOf(pages[1]),
             (QStringList{"shipto", "headings", "groups", "groups", "groups", "signature"}));
    QCOMPARE(pages[1].texts("header"), (QStringList{"Packing List", "Printed:", "03/15/2005"}));
    QCOMPARE(pages[1].texts("shipto"),
             (QStringList{"Ship To:", OBrien, "12 MAIN ST", "SUITE 4", "NORTHPORT BR 55501",
                          "(555) 123-4567", "QEL VAULT", "1 VAULT RD", "", "CAPITAL BR 55500",
                          "(555) 000-1111", "ANNA LEE"}));
    QCOMPARE(pages[1].texts("headings"), (QStringList{"Quantity", "Description", "Series Shipped",
                                                      "P.O. Number", "Pckd By", "Rcvd By"}));
    // Sorted by description, then first and last serial.
    QCOMPARE(pages[1].texts("groups"),
             (QStringList{"25", "PASSENGER PLATES", "PAS0001 - PAS0025", "PO001",
                          "50", "PASSENGER PLATES", "PAS0101 - PAS0150", "PO101",
                          "10", "TRUCK PLATES", "TRK0001 - TRK0010", "PO001"}));
    QCOMPARE(pages[1].texts("signature"), (QStringList{"Received By", "Signature", "Date"}));
    QCOMPARE(pages[1].texts("footer"), QStringList{"Page 2"});
    // Geometry: title 18 point centred, headings white on black, quantity flush right, the
    // initial boxes in their columns, the name bold.
    const PageItem* title = pages[0].item("title");
    QCOMPARE(title->font.pointSize, 18.0);
    QCOMPARE(title->align, Align::Center);
    QVERIFY(pages[0].item("Name")->font.bold);
    QCOMPARE(pages[0].item("IvCount")->align, Align::Right);
    int fills = 0;
    // Counts the black fills in the headings band: exactly one bar behind the white heading texts.
    for (const PageItem& item : pages[0].items)
        if (item.band == "headings" && item.kind == PageItem::Kind::Fill && item.fill == Qt::black)
            ++fills;
    QCOMPARE(fills, 1);
    const PageItem* packed = anyItem(pages[0], "packed");
    QCOMPARE(packed->kind, PageItem::Kind::Box);
    // The initial boxes sit to the right of the PO number column.
    QVERIFY(packed->rect.left() > pages[0].item("IvPoNum")->rect.right());
    // The 0.01 allows for rounding where the received box abuts the packed box.
    QVERIFY(anyItem(pages[0], "received")->rect.left() >= packed->rect.right() - 0.01);
    // The headings follow the address and precede the first group.
    double headingsTop = 0, groupTop = 0;
    for (const PageItem& item : pages[0].items) {
        if (item.band == "headings" && item.kind == PageItem::Kind::Fill)
            headingsTop = item.rect.top();
        if (item.name == "IvCount")
            groupTop = item.rect.top();
    }
    QVERIFY(headingsTop > pages[0].item("Phone")->rect.bottom());
    QVERIFY(groupTop > headingsTop);

    // The PDF must have as many pages as the layout, one per dealer.
    QCOMPARE(writePdf(report.job(rows), "packlist"), 2);
    // Nothing prints without rows.
    QVERIFY(layOut(*report.report(), packingListRows(store.dm, {"NOBODY"})).empty());
}

void TestPackList::longListRepeatsHeadings() {
    test::OpenStore store;
    Stock s{store.dm};
    const int dealer = s.dealer("BIG LOT MOTORS");
    // Sixty groups with serials zero-padded to four digits, from PAS0010-PAS0019 for i = 1 up to
    // PAS0600-PAS0609 for i = 60. That is enough to run past one page.
    for (int i = 1; i <= 60; ++i)
        s.group(dealer, "PASSENGER PLATES", QString("PAS%1").arg(i * 10, 4, 10, QChar('0')),
                QString("PAS%1").arg(i * 10 + 9, 4, 10, QChar('0')), 10);
    const std::vector<Page> pages = layOut(*TrptPackList().report(), packingListRows(store.dm, {"BIG LOT MOTORS"}));
    QVERIFY(pages.size() >= 2);
    // The first page opens with the dealer's address and headings. Only later pages start with the
    // continued band, and they don't repeat the address.
    QCOMPARE(bandsOf(pages[0]).mid(0, 2), (QStringList{"shipto", "headings"}));
    QVERIFY(!bandsOf(pages[0]).contains("continued"));
    QCOMPARE(bandsOf(pages[1]).first(), QString("continued"));
    QVERIFY(!bandsOf(pages[1]).contains("shipto"));
    // No group may be lost or doubled across the page break.
    QCOMPARE(texts(pages, "groups").count("PASSENGER PLATES"), 60);
    QCOMPARE(bandsOf(pages.back()).last(), QString("signature"));
}

void TestPackList::labelPages_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("sched");
    QTest::addColumn<QString>("routeText");
    QTest::addColumn<QString>("schedText");
    // Route "AB" is printed letter by letter, joined by " / ". The schedule line always joins the
    // code and the county, so an empty schedule leaves a double space.
    QTest::newRow("two parts") << "AB" << "7" << "RT A / RT B" << "SCHED 7 / HARBOR";
    QTest::newRow("one part, no joiner") << "A" << "12" << "RT A" << "SCHED 12 / HARBOR";
    QTest::newRow("no route, no schedule") << "" << "" << "" << "SCHED  / HARBOR";
}

void TestPackList::labelPages() {
    QFETCH(QString, route);
    QFETCH(QString, sched);
    QFETCH(QString, routeText);
    QFETCH(QString, schedText);
    test::OpenStore store;
    Stock s{store.dm};
    s.dealer(OBrien, route, sched);
    s.dealer("BAYSIDE AUTO");
    const TrptShipLabel labels;
    // BAYSIDE AUTO sorts first, so O"BRIEN's labels are on page 1.
    const std::vector<Page> pages = layOut(*labels.report(), shippingLabelRows(store.dm, {OBrien, "BAYSIDE AUTO"}));
    // A page per dealer, by name; two identical framed labels on each.
    QCOMPARE(pages.size(), std::size_t(2));
    const Page& page = pages[1];
    for (const QString& label : {QString("top_"), QString("bottom_")}) {
        // The leading space and "ID# " come from the label. D14 is the id Stock derives from the
        // 14-character name.
        QCOMPARE(page.item(label + "id")->text, QString(" ID# D14"));
        QCOMPARE(page.item(label + "name")->text, OBrien);
        QCOMPARE(page.item(label + "city")->text, QString("NORTHPORT BR 55501"));
        QCOMPARE(page.item(label + "sched")->text, schedText);
        QCOMPARE(page.item(label + "route")->text, routeText);
        QCOMPARE(page.item(label + "name")->font.pointSize, 24.0);
        QVERIFY(page.item(label + "name")->font.bold);
        QCOMPARE(anyItem(page, label + "frame")->kind, PageItem::Kind::Box);
        QVERIFY(anyItem(page, label + "frame")->penWidth >= 1);
    }
    QCOMPARE(page.item("top_id")->align, Align::Right);
    // The two label frames are kept more than 5 apart vertically. The bottom frame must also end
    // above the page limit, with 0.01 of tolerance.
    QVERIFY(anyItem(page, "bottom_frame")->rect.top() > anyItem(page, "top_frame")->rect.bottom() + 5);
    QVERIFY(anyItem(page, "bottom_frame")->rect.bottom() <= 279.4 - 12.7 + 0.01);
    QCOMPARE(pages[0].item("top_name")->text, QString("BAYSIDE AUTO"));
    // No dealers still gives a page.
    QCOMPARE(layOut(*labels.report(), shippingLabelRows(store.dm, {})).size(), std::size_t(1));
    // The PDF is written on one data row only, since the other rows would produce the same file.
    if (QTest::currentDataTag() == QString("two parts"))
        QCOMPARE(writePdf(labels.job(shippingLabelRows(store.dm, {OBrien, "BAYSIDE AUTO"})), "labels"), 2);
}

void TestPackList::shipmentRecord() {
    OrderRow line;
    line.CMF = "CMF00001";
    line.MVSDealerID = "MVS1";
    line.ClerkID = "BOB";
    line.POnum = "P12345";
    line.IvTagCode = "PAS";
    line.OrderQty = 80;
    line.ShipQty = 50;
    line.IvSerialBeg = "PAS0101";
    line.IvSerialEnd = "PAS0150";
    line.ShipDate = QDate(2005, 2, 1);
    line.OrderChangeFlag = "N";
    // The record is fixed width: every field is read back by index with ReadOvraField.
    const QString record = OrderShipmentRecord(line);
    QCOMPARE(record.size(), OvraRecordSize);
    // Field 0 is the ship date as yyyyMMdd. Fields 4 and 5 are the ordered and shipped quantities;
    // the blanks are fields this line leaves unset.
    const QStringList expected{"20050201", "", "CMF00001", "PAS", "80", "50", "PAS0101",
                               "PAS0150", "N", "MVS1", "BOB", "P12345", "", "", ""};
    for (int field = 0; field < OvraFieldCount; ++field)
        QCOMPARE(ReadOvraField(record, field), expected[field]);
    // No ship date: the field stays blank; no CMF: no record.
    line.ShipDate = QDate();
    QCOMPARE(ReadOvraField(OrderShipmentRecord(line), 0), QString());
    line.CMF.clear();
    // A line without a CMF yields an empty string instead of a record.
    QVERIFY(OrderShipmentRecord(line).isEmpty());
    line.CMF = "CMF1";
    line.OrderQty = 123456; // wider than the host's field
    // A quantity too wide for its field throws Error instead of being cut short.
    QVERIFY_THROWS_EXCEPTION(Error, OrderShipmentRecord(line));
}

void TestPackList::saveMarksGroupsAndSettlesLines() {
    test::OpenStore store;
    const Fixture f(store.dm);
    // Copied before the save so the test can check the group's modification date is left as it
    // was.
    const GroupRow before = *store.dm.group(f.g1);
    const TAutoLog shipFile("BRINVShip", store.folder.dirs().ReportsDir, false);
    // The file may hold records of vault returns already: they stay.
    shipFile.AppendLogLine(QString(OvraRecordSize, 'V'));
    const TrptPackList packList;
    // Laid out before the save, to compare against the reprint from the archive later.
    const std::vector<Page> firstPrint = layOut(*packList.report(), packingListRows(store.dm, {OBrien}));

    const PackListSaveResult saved = SavePrintedPackingLists(store.dm, {OBrien}, shipFile, SavedAt);
    QVERIFY(saved.missingGroups.isEmpty());
    // Three groups of O"BRIEN marked. Two lines deleted: the full line and the zero line. One line
    // dated: the partial line. That gives three shipment records.
    QCOMPARE(saved.groupsMarked, 3);
    QCOMPARE(saved.linesDeleted, 2);
    QCOMPARE(saved.linesDated, 1);
    QCOMPARE(saved.recordsWritten, 3);

    // Marked printed with the date, nothing else of the group touched (no stamps).
    for (const int id : {f.g1, f.g2, f.g3}) {
        const GroupRow group = *store.dm.group(id);
        QVERIFY(group.IvPrint);
        QCOMPARE(group.IvPrintDate, SavedAt.date());
        QCOMPARE(group.IvModDate, before.IvModDate);
        QCOMPARE(group.IvClerk, QString("ANNA"));
    }
    // The excluded dealers' groups wait for the next run.
    QVERIFY(!store.dm.group(f.gBay)->IvPrint);
    QVERIFY(!store.dm.group(f.gCentral)->IvPrint);
    // Once its groups are printed, O"BRIEN drops out of the dealers still needing a list.
    QCOMPARE(packingListDealers(store.dm), (QStringList{"BAYSIDE AUTO", "CENTRAL MOTORS"}));

    // Full line gone, partial line dated today, the all-zero line (no group on the list) gone,
    // the excluded dealer's line untouched.
    QVERIFY(!findRow<OrderRow>(store.dm.connection(), f.full));
    QCOMPARE(findRow<OrderRow>(store.dm.connection(), f.partial)->ShipDate, SavedAt.date());
    QVERIFY(!findRow<OrderRow>(store.dm.connection(), f.zero));
    QVERIFY(findRow<OrderRow>(store.dm.connection(), f.bayLine));

    // Records in list order (groups by description and serial: the partial line's group first),
    // each with the ship date the line had; the empty line's last.
    const QStringList lines = fileLines(shipFile.fullName());
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QString(OvraRecordSize, 'V'));
    const auto fields = [&](int i) {
        const QString& r = lines[i];
        // Field 2 is the CMF, field 0 the ship date, and fields 4 and 5 the ordered and shipped
        // quantities, in the order of the expected lists below.
        return QStringList{ReadOvraField(r, 2), ReadOvraField(r, 0), ReadOvraField(r, 4),
                           ReadOvraField(r, 5)};
    };
    // The partial line's record keeps its old ship date 20050201, although the stored line is now
    // dated SavedAt.
    QCOMPARE(fields(1), (QStringList{"CMF00002", "20050201", "80", "50"}));
    QCOMPARE(fields(2), (QStringList{"CMF00001", "20050102", "10", "10"}));
    QCOMPARE(fields(3), (QStringList{"CMF00003", "", "0", "0"}));
    for (const QString& line : lines)
        QCOMPARE(line.size(), OvraRecordSize);

    // A second save of the same dealer reports nothing again.
    const PackListSaveResult again = SavePrintedPackingLists(store.dm, {OBrien}, shipFile, SavedAt);
    // No unprinted groups remain for O"BRIEN, so the second save marks nothing and the file stays
    // at four lines.
    QCOMPARE(again.groupsMarked, 0);
    QCOMPARE(again.recordsWritten, 0);
    QCOMPARE(fileLines(shipFile.fullName()).size(), 4);

    // The printed list is in the archive under its dealer and date, and reprints its groups.
    const QList<PackListArchiveEntry> archive = PackListArchive(store.dm);
    QCOMPARE(archive.size(), 1);
    QCOMPARE(archive[0].dealerName, OBrien);
    QCOMPARE(archive[0].printDate, SavedAt.date());
    int reprinted = 0;
    // The reprint is chosen by dealer name and print date, the same pair the archive entry
    // carries.
    const RowOpener reprint = PackListReprintRows(store.dm, OBrien, SavedAt.date());
    for (const auto rows = reprint(); rows->next();)
        ++reprinted;
    QCOMPARE(reprinted, 3);
    // A reprint is the same document as the first print: every text on every page, the
    // dealer's city line and the agency's block included, the headings once on page 1.
    const std::vector<Page> reprintPages = layOut(*packList.report(), reprint);
    // Page by page, the band order and every text must match the first print.
    QCOMPARE(reprintPages.size(), firstPrint.size());
    for (std::size_t page = 0; page < firstPrint.size(); ++page) {
        QCOMPARE(bandsOf(reprintPages[page]), bandsOf(firstPrint[page]));
        QCOMPARE(reprintPages[page].texts(), firstPrint[page].texts());
    }
    const QStringList shipTo = texts(reprintPages, "shipto");
    for (const char* expected : {"NORTHPORT BR 55501", "QEL VAULT", "CAPITAL BR 55500", "ANNA LEE"})
        QVERIFY2(shipTo.contains(expected), expected);
    // The archive window lists the one saved list and can build a reprint job for it.
    TfrmPackListArchive window(store.dm, TrptPackList().report());
    QCOMPARE(window.archiveRows()->rowCount(), 1);
    QCOMPARE(test::cutCells(&window), QStringList());
    QVERIFY(window.reprintJob().has_value());
}

void TestPackList::failedSaveChangesNothing_data() {
    QTest::addColumn<bool>("fileFails");
    // Row one makes record formatting throw, through a 123456 quantity. Row two makes the file
    // write fail. Both saves must throw and leave groups, lines and file as they were.
    QTest::newRow("value too wide for the record") << false;
    QTest::newRow("shipments file cannot be written") << true;
}

void TestPackList::failedSaveChangesNothing() {
    QFETCH(bool, fileFails);
    test::OpenStore store;
    const Fixture f(store.dm);
    Stock s{store.dm};
    const QString reports = store.folder.dirs().ReportsDir;
    TAutoLog shipFile("BRINVShip", reports, false);
    if (fileFails) {
        // The folder doesn't exist, so the shipments file can't be created.
        shipFile.LogFilePath = reports + "nowhere/"; // no such folder
    } else {
        s.line(f.obrien, f.g3, "CMF00009", 123456, 25, 0); // the host's field holds 5 digits
        // Written before the save, so the file exists and the test can check that nothing was
        // appended after it.
        shipFile.AppendLogLine("EARLIER RECORD");
    }
    QVERIFY_THROWS_EXCEPTION(Error, SavePrintedPackingLists(store.dm, {OBrien}, shipFile, SavedAt));
    for (const int id : {f.g1, f.g2, f.g3})
        QVERIFY(!store.dm.group(id)->IvPrint);
    QVERIFY(findRow<OrderRow>(store.dm.connection(), f.full));
    QVERIFY(findRow<OrderRow>(store.dm.connection(), f.zero));
    QCOMPARE(findRow<OrderRow>(store.dm.connection(), f.partial)->ShipDate, QDate(2005, 2, 1));
    if (fileFails)
        QVERIFY(!QFileInfo::exists(shipFile.fullName()));
    else
        QCOMPARE(fileLines(shipFile.fullName()), QStringList{"EARLIER RECORD"});
}

void TestPackList::windowMovesNames() {
    test::OpenStore store;
    test::ScriptedMessageBoxes boxes;
    Stock s{store.dm};
    // One single-serial sticker group per dealer, so all five are listed as needing a packing
    // list.
    for (const QString& name : {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"})
        s.group(s.dealer(name), "STICKERS", "STK" + name.left(3), "STK" + name.left(3), 1);
    TfrmPackListSel window(store.dm);
    test::bringUp(&window);
    QListWidget* src = window.excludeList();
    QListWidget* dst = window.printList();
    QCOMPARE(window.printNames(), (QStringList{"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}));
    // Each mnemonic is its own and none is Alt+X (Exit's): Alt+E reaches the exclude list.
    QStringList keys;
    // Collects the character after '&' in every label and button caption. These are the window's
    // keyboard mnemonics.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        QString caption;
        if (auto* label = qobject_cast<QLabel*>(control))
            caption = label->text();
        else if (auto* pressable = qobject_cast<QAbstractButton*>(control))
            caption = pressable->text();
        const qsizetype amp = caption.indexOf('&');
        if (amp >= 0 && amp + 1 < caption.size())
            keys << caption.at(amp + 1).toUpper();
    }
    // Duplicate mnemonics would make the set smaller than the list.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    QVERIFY(!keys.contains("X"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), src);
    QVERIFY(window.isVisible());
    // The exclude list starts empty, so the include buttons start disabled.
    QVERIFY(!test::button(&window, "IncludeBtn")->isEnabled());
    QVERIFY(!test::button(&window, "IncAllBtn")->isEnabled());
    QVERIFY(test::button(&window, "btnPrint")->isEnabled());
    QVERIFY(boxes.texts().isEmpty());

    // Replaces a list's selection with exactly the given rows, in the given order.
    const auto select = [](QListWidget* list, QList<int> rows) {
        list->clearSelection();
        for (int row : rows)
            list->item(row)->setSelected(true);
    };
    // "<": DELTA and BRAVO out; the exclude list sorts; the entry at the first index is chosen.
    select(dst, {3, 1});
    test::button(&window, "ExcludeBtn")->click();
    QCOMPARE(window.printNames(), (QStringList{"ALPHA", "CHARLIE", "ECHO"}));
    QCOMPARE(src->item(0)->text(), QString("BRAVO"));
    QCOMPARE(src->item(1)->text(), QString("DELTA"));
    QCOMPARE(dst->selectedItems().size(), 1);
    QCOMPARE(dst->selectedItems().first()->text(), QString("CHARLIE"));
    QVERIFY(test::button(&window, "IncludeBtn")->isEnabled());
    // ">": a block arrives at the end in reverse order; past the end selects the last entry.
    select(src, {0, 1});
    test::button(&window, "IncludeBtn")->click();
    QCOMPARE(window.printNames(), (QStringList{"ALPHA", "CHARLIE", "ECHO", "DELTA", "BRAVO"}));
    QCOMPARE(src->count(), 0);
    QVERIFY(!test::button(&window, "IncludeBtn")->isEnabled());
    // Row 4 is the last entry, BRAVO. After it leaves, the selection moves to the new last entry,
    // DELTA.
    select(dst, {4});
    test::button(&window, "ExcludeBtn")->click();
    QCOMPARE(dst->selectedItems().first()->text(), QString("DELTA"));
    // "<<" empties the print list, which switches View, Print and Labels off; ">>" back in order.
    test::button(&window, "ExAllBtn")->click();
    QCOMPARE(dst->count(), 0);
    QCOMPARE(src->selectedItems().first()->text(), QString("ALPHA"));
    for (const char* name : {"btnView", "btnPrint", "btnLabels", "ExcludeBtn", "ExAllBtn"})
        QVERIFY(!test::button(&window, name)->isEnabled());
    // Include all restores name order, not the order the names left in.
    test::button(&window, "IncAllBtn")->click();
    QCOMPARE(window.printNames(), (QStringList{"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}));
    // Empty print list: View and Print refuse (called directly, as their buttons are off).
    test::button(&window, "ExAllBtn")->click();
    // Called directly because their buttons are disabled. Each call must show the "No dealers
    // selected" box.
    window.view();
    window.print();
    QCOMPARE(boxes.texts(), (QStringList{"No dealers selected", "No dealers selected"}));

    // Esc closes.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());

    // Nothing to print: the clerk hears it when the window shows.
    test::OpenStore empty;
    test::ScriptedMessageBoxes emptyBoxes;
    TfrmPackListSel none(empty.dm);
    none.show();
    // QTRY_COMPARE polls because the message comes after show, not during construction.
    QTRY_COMPARE(emptyBoxes.texts(), QStringList{"No packing lists need to be processed at this time"});
    QVERIFY(!test::button(&none, "btnPrint")->isEnabled());
}

void TestPackList::windowPrintsAndSaves() {
    test::OpenStore store;
    test::ScriptedMessageBoxes boxes;
    test::RecordingReportDevices devices;
    const Fixture f(store.dm);
    TfrmPackListSel window(store.dm);
    test::bringUp(&window);
    QCOMPARE(window.printNames(), (QStringList{"BAYSIDE AUTO", "CENTRAL MOTORS", OBrien}));
    // CENTRAL MOTORS held back.
    window.printList()->clearSelection();
    window.printList()->item(1)->setSelected(true);
    test::button(&window, "ExcludeBtn")->click();

    // View previews the lists of the print list.
    QStringList previewed;
    // The preview runs modally, so the check is queued to run inside its event loop. The lambda
    // reads the dealer name, the second ship-to text, and rejects the preview so the click can
    // return.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
        QVERIFY(preview);
        previewed = preview->page()->texts("shipto").mid(1, 1);
        preview->reject();
    });
    test::button(&window, "btnView")->click();
    QCOMPARE(previewed, QStringList{"BAYSIDE AUTO"});
    // Labels previews the labels, and comes back on.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
        QVERIFY(preview);
        // The labels button stays disabled while its preview is open, and is enabled again once it
        // closes.
        QVERIFY(!test::button(&window, "btnLabels")->isEnabled());
        previewed = {preview->page()->item("top_name")->text};
        preview->reject();
    });
    test::button(&window, "btnLabels")->click();
    QCOMPARE(previewed, QStringList{"BAYSIDE AUTO"});
    QVERIFY(test::button(&window, "btnLabels")->isEnabled());

    // Print, two copies; No leaves everything as it was and the window open.
    boxes.answer(Answer::No);
    test::button(&window, "btnPrint")->click();
    QCOMPARE(devices.prints.size(), 1);
    QCOMPARE(devices.prints[0].title, QString("Packing List"));
    // Two copies of one two-page job: BAYSIDE AUTO and O"BRIEN, with CENTRAL held back.
    QCOMPARE(devices.prints[0].copies, 2);
    QCOMPARE(devices.prints[0].pages.size(), std::size_t(2));
    QCOMPARE(boxes.texts().last(),
             QString("If all packing lists printed successfully,\rClick Yes to save changes to databases"));
    QVERIFY(window.isVisible());
    QVERIFY(!store.dm.group(f.g1)->IvPrint);
    const QString shipPath = store.folder.dirs().ReportsDir + "BRINVShip";
    // After No, no group is marked and the shipments file is never created.
    QVERIFY(!QFileInfo::exists(shipPath));

    // Yes saves and closes.
    boxes.answer(Answer::Yes);
    // Printing again with Yes runs the save and accepts the dialog.
    test::button(&window, "btnPrint")->click();
    QCOMPARE(devices.prints.size(), 2);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
    for (const int id : {f.g1, f.g2, f.g3, f.gBay})
        QVERIFY(store.dm.group(id)->IvPrint);
    QVERIFY(!store.dm.group(f.gCentral)->IvPrint);
    // O"BRIEN's two lines, BAYSIDE's full line, the empty line.
    QCOMPARE(fileLines(shipPath).size(), 4);
    QCOMPARE(boxes.texts(test::ScriptedMessageBoxes::Kind::Error), QStringList{});

    // The next run lists the held-back dealer only; its name reprints despite the quote test.
    TfrmPackListSel next(store.dm);
    QCOMPARE(next.printNames(), QStringList{"CENTRAL MOTORS"});
}

void TestPackList::withoutPrinterSavesPdfFirst() {
    test::OpenStore store;
    test::ScriptedMessageBoxes boxes;
    test::RecordingReportDevices devices;
    // No printer, so Print must offer to save a PDF instead of printing.
    devices.printerInstalled = false;
    const Fixture f(store.dm);
    QTemporaryDir temp;
    const QString shipPath = store.folder.dirs().ReportsDir + "BRINVShip";
    TfrmPackListSel window(store.dm);
    test::bringUp(&window);

    // The clerk is told, and cancels the file box: nothing printed, nothing asked or saved.
    test::button(&window, "btnPrint")->click();
    QCOMPARE(boxes.texts(), QStringList{NoPrinterText()});
    QCOMPARE(devices.asked, QStringList{"Save as PDF: Packing List.pdf"});
    QVERIFY(devices.prints.isEmpty());
    QVERIFY(window.isVisible());
    QVERIFY(!store.dm.group(f.g1)->IvPrint);
    QVERIFY(!QFileInfo::exists(shipPath));

    // Saved as a PDF file: the file exists before the save question, then Yes marks them.
    const QString pdf = temp.filePath("lists");
    // The scripted file name has no extension; the PDF is written to this name plus ".pdf".
    devices.saveAnswers = {pdf};
    bool fileBeforeQuestion = false;
    // Runs when each box appears. For the Yes/No save question, it records whether the PDF was
    // already written and non-empty.
    boxes.onShow([&](const test::ScriptedMessageBoxes::Shown& shown) {
        if (shown.kind == test::ScriptedMessageBoxes::Kind::YesNo)
            fileBeforeQuestion = QFileInfo(pdf + ".pdf").size() > 0;
    });
    boxes.answer(Answer::Yes);
    test::button(&window, "btnPrint")->click();
    // Clears the callback so it doesn't outlive the captured locals.
    boxes.onShow({});
    QVERIFY(fileBeforeQuestion);
    QFile file(pdf + ".pdf");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5).startsWith("%PDF"));
    QVERIFY(!window.isVisible());
    // Nothing was excluded, so CENTRAL MOTORS's group is marked too.
    for (const int id : {f.g1, f.g2, f.g3, f.gBay, f.gCentral})
        QVERIFY(store.dm.group(id)->IvPrint);
    QVERIFY(QFileInfo::exists(shipPath));
    QCOMPARE(boxes.texts(test::ScriptedMessageBoxes::Kind::Error), QStringList{});
}

void TestPackList::filledOrderPrintsItsPoNumber() {
    // A group made by filling a purchase order carries its number onto the packing list.
    test::OpenStore store;
    Stock s{store.dm};
    s.agency();
    const int dealerId = s.dealer(OBrien);
    DealerRow dealer = *findRow<DealerRow>(store.dm.connection(), dealerId);
    TemplateRow series;
    series.IvDescription = "PASSENGER PLATES";
    series.IvTagCode = "PAS";
    series.IvType = "D";
    series.IvTagType = "A";
    // Template values go to the store as given; the received serials 1AA001 to 1AA010 fall under
    // them.
    series.IvBeginTemplate = "1aa999";
    series.IvEndTemplate = "1zz999";
    store.dm.postTemplate(series);
    const ReceiptOutcome receipt =
        ReceiveBatch(store.dm, series, "1AA001", "1AA010", 10, "ANNA", 1);
    QVERIFY(!receipt.refusal);
    OrderRow line;
    line.DealerID = dealerId;
    // The apostrophe checks that a quote in the PO number survives into the group and onto the
    // page.
    line.POnum = "PO'77";
    line.CMF = dealer.QelCode;
    line.IvTagCode = "PAS";
    line.IvTemplateID = series.TemplateIdCode;
    line.OrderQty = 4;
    postRow(store.dm.connection(), line);
    // Filling takes four serials, from the start of the received range, into a new group for the
    // dealer carrying the line's PO number.
    QCOMPARE(FillOrderLine(store.dm, {series, dealer, "ANNA"}, line).moved, 4);

    const TrptPackList report;
    const std::vector<Page> pages = layOut(*report.report(), packingListRows(store.dm, {OBrien}));
    QCOMPARE(pages.size(), std::size_t(1));
    // Quantity 4 and the range 1AA001 - 1AA004 come from the fill, and PO'77 from the order line.
    QCOMPARE(pages[0].texts("groups"),
             (QStringList{"4", "PASSENGER PLATES", "1AA001 - 1AA004", "PO'77"}));
    QCOMPARE(writePdf(report.job(packingListRows(store.dm, {OBrien})), "packlist-po-number"), 1);
}

void TestPackList::menuItemOpensTheWindow() {
    test::TestFolder folder;
    test::ScriptedMessageBoxes boxes;
    TMain main;
    // Opens the profile and inventory tables before posting rows through the main data module.
    QVERIFY(main.initialise());
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    Stock s{main.DM1()};
    s.group(s.dealer(OBrien), "STICKERS", "STK0001", "STK0002", 2);
    // A clerk id is set before the menu items are built.
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();
    QString caption;
    QStringList names;
    // The window opens modally from the menu. The queued check reads its title and listed names,
    // then closes it so trigger() returns.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TfrmPackListSel*>(QApplication::activeModalWidget());
        QVERIFY(window);
        caption = window->windowTitle();
        names = window->printNames();
        window->close();
    });
    main.action("DealerPackingList1")->trigger();
    QCOMPARE(caption, QString("Packing List Selection"));
    QCOMPARE(names, QStringList{OBrien});
    // One unprinted group exists, so the window opens without the nothing-to-process message.
    QVERIFY(boxes.texts().isEmpty());
    main.LogOff();
}

// Creates the application object and runs every slot of TestPackList.
QTEST_MAIN(TestPackList)
#include "tst_packlist.moc"
