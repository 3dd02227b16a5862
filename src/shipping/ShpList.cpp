/*
 * Lays out a packing list per office: a group keyed by DMVIdCode that starts each office on a new
 * page, showing the ship-to address, the agency's address and the batch number, then black
 * headings, one detail line per row and a signature footer. The helpers trim every value and join
 * city, state and zip into one line for both addresses. Page width comes from the report's page,
 * so the rules and the header date follow its margins.
 */
#include "shipping/ShpList.h"

#include "toolkit/ReportLayout.h"
#include "toolkit/ReportStyle.h"
#include "toolkit/core/Barcode.h"

namespace brl {

namespace {

// Columns across the 190.5 mm between the half-inch margins.
constexpr double QtyX = 0, QtyW = 20;
// Description 23 to 85, Series 87 to 137, Packed 139 to 164, Received 165.5 to 190.5, ending at
// the right margin.
constexpr double DescX = 23, DescW = 62;
constexpr double SeriesX = 87, SeriesW = 50;
constexpr double PackedX = 139, PackedW = 25;
constexpr double ReceivedX = 165.5, ReceivedW = 25;
constexpr double LineH = 5;
constexpr double RowH = 8; // a detail line: room for the boxes to be signed in
// The sender column ends at the margin: 120 + 70.5 = 190.5.
constexpr double SenderX = 120, SenderW = 70.5;
// Barcodes of the first and last serial under a run's line, each in a column of its own.
constexpr double CodeTop = RowH - 0.5, CodeH = 9, CodeGap = 1.5;
// The first code spans 23 to 85 (62 mm) and the last 87 to 137 (50 mm), each stopping 2 mm short
// of the next column and clear of the boxes at 139.
constexpr double FirstCodeX = DescX, FirstCodeW = SeriesX - 2 - DescX;
constexpr double LastCodeX = SeriesX, LastCodeW = PackedX - 2 - SeriesX;

// Leading and trailing spaces are dropped from every value shown or exported.
QString text(const Row& row, const char* field) {
    return displayText(row.value(QLatin1String(field))).trimmed();
}

// Parts joined by single spaces; an empty state leaves two spaces between city and zip.
QString cityLine(const Row& row, const char* city, const char* state, const char* zip) {
    return text(row, city) + QLatin1Char(' ') + text(row, state) + QLatin1Char(' ') + text(row, zip);
}

} // namespace

const QString TrptShpList::Title = QStringLiteral("Packing List");

TrptShpList::TrptShpList(bool barcodes) {
    Report& report = *m_report;
    ReportStyle style;
    style.title.place = TitlePlace::EveryPage;
    style.footer.lineHeight = LineH;
    style.footer.printed = false;
    FrameReport(report, Title, style);
    report.printIfEmpty = false;
    const double width = report.page.contentWidth();

    Band& header = report.pageHeader;
    header.printedDate({width - 50, 3, 50, LineH}, QStringLiteral("Printed: "))
        .named(QStringLiteral("printed"))
        .aligned(Align::Right);

    // Each office on a page of its own; grouped by the office's key, so two offices of the same
    // name still get a list each.
    ReportGroup office;
    office.field = QStringLiteral("DMVIdCode");
    office.newPage = true;
    Band& shipTo = office.header;
    shipTo.name = QStringLiteral("shipTo");
    // 42 mm holds the four address lines (2 to 22), the batch line at 33 to 38 and room around
    // them; the 7 mm headings band follows as a child.
    shipTo.shown(42);
    shipTo.text({0, 2, 25, LineH}, QStringLiteral("Ship To:")).named(QStringLiteral("shipToLabel"));
    double y = 2;
    // Three lines from y = 2 leave y at 17, where the joined city line goes.
    for (const char* field : {"Name", "Address1", "Address2"}) {
        shipTo.field({25, y, 90, LineH}, QLatin1String(field)).bold();
        y += LineH;
    }
    shipTo.computed({25, y, 90, LineH},
                    [](const Row& r) { return cityLine(r, "City", "State", "Zip"); })
        .named(QStringLiteral("cityLine"))
        .bold();
    // The sender: the agency's address without its name.
    y = 2;
    // The sender lines go at 2 and 7, the city line at 12, the phone at 17 and the contact at 22,
    // ending at 27.
    for (const char* field : {"AgencyAddress1", "AgencyAddress2"}) {
        shipTo.field({SenderX, y, SenderW, LineH}, QLatin1String(field));
        y += LineH;
    }
    shipTo.computed({SenderX, y, SenderW, LineH},
                    [](const Row& r) {
                        return cityLine(r, "AgencyCity", "AgencyState", "AgencyZip");
                    })
        .named(QStringLiteral("agencyCityLine"));
    y += LineH;
    shipTo.field({SenderX, y, SenderW, LineH}, QStringLiteral("AgencyPhone"));
    y += LineH;
    shipTo.field({SenderX, y, SenderW, LineH}, QStringLiteral("AgencyContact"));
    shipTo.text({0, 33, 25, LineH}, QStringLiteral("Batch No.:")).named(QStringLiteral("batchLabel"));
    shipTo.field({25, 33, 60, LineH}, QStringLiteral("BatchNumber")).bold();

    Band& headings = shipTo.child(QStringLiteral("headings"), 7);
    headings.background = Qt::black;
    const auto heading = [&headings](double x, double w, const QString& caption, Align align) {
        headings.text({x, 1, w, LineH}, caption).colored(Qt::white).bold().aligned(align);
    };
    heading(QtyX, QtyW, QStringLiteral("Quantity"), Align::Right);
    heading(DescX, DescW, QStringLiteral("Description"), Align::Left);
    heading(SeriesX, SeriesW, QStringLiteral("Series Shipped"), Align::Left);
    heading(PackedX, PackedW, QStringLiteral("Packed By"), Align::Left);
    heading(ReceivedX, ReceivedW, QStringLiteral("Received By"), Align::Left);

    // The row height is chosen once, and the boxes and the bottom rule below follow it.
    const double rowH = barcodes ? CodeTop + CodeH + CodeGap : RowH;
    Band& line = report.detail;
    line.name = QStringLiteral("line");
    line.shown(rowH);
    line.rule(0, 0, width, 0, 0.25).named(QStringLiteral("ruleAbove"));
    line.field({QtyX, 1.5, QtyW, LineH}, QStringLiteral("ShipQTY")).aligned(Align::Right);
    line.field({DescX, 1.5, DescW, LineH}, QStringLiteral("Description"));
    line.computed({SeriesX, 1.5, SeriesW, LineH},
                  [](const Row& r) {
                      return text(r, "IvBegSerial") + QStringLiteral("-") + text(r, "IvEndSerial");
                  })
        .named(QStringLiteral("series"));
    // The boxes sit 0.5 mm inside the line at top and bottom, from 0.5 to rowH - 0.5, so they
    // never touch the rules.
    line.box({PackedX, 0.5, PackedW, rowH - 1}).named(QStringLiteral("packedBox"));
    line.box({ReceivedX, 0.5, ReceivedW, rowH - 1}).named(QStringLiteral("receivedBox"));
    line.rule(0, rowH, width, rowH, 0.25).named(QStringLiteral("ruleBelow"));
    if (barcodes) {
        line.barcode({FirstCodeX, CodeTop, FirstCodeW, CodeH},
                     [](const Row& r) { return SerialForBarcode(text(r, "IvBegSerial")); })
            .named(QStringLiteral("firstCode"))
            .aligned(Align::Right);
        line.barcode({LastCodeX, CodeTop, LastCodeW, CodeH},
                     [](const Row& r) { return SerialForBarcode(text(r, "IvEndSerial")); })
            .named(QStringLiteral("lastCode"));
    }

    Band& sign = office.footer;
    sign.name = QStringLiteral("signature");
    sign.shown(22);
    // Three columns of 80, 60 and 50.5 mm fill the 190.5 mm. Each caption is 2.2 mm per character,
    // and its rule starts 1 mm later and stops 3 mm before the column ends. For example, "Received
    // By" has 11 characters, so it is 24.2 mm wide, with its rule from 25.2 to 77.
    double x = 0;
    for (const auto& [caption, w] : {std::pair{QStringLiteral("Received By"), 80.0},
                                     std::pair{QStringLiteral("Signature"), 60.0},
                                     std::pair{QStringLiteral("Date"), 50.5}}) {
        const double captionW = caption.size() * 2.2;
        // Each caption also names its own element.
        sign.text({x, 14, captionW, LineH}, caption).named(caption);
        sign.rule(x + captionW + 1, 18.5, x + w - 3, 18.5, 0.3);
        x += w;
    }
    report.groups.push_back(std::move(office));

    // The CSV export keeps the office name and batch number on every line, and leaves out the
    // boxes, barcodes and signatures.
    report.csvColumns = {
        {QStringLiteral("Ship To"), [](const Row& r) { return text(r, "Name"); }},
        {QStringLiteral("Batch No."), [](const Row& r) { return text(r, "BatchNumber"); }},
        {QStringLiteral("Quantity"), [](const Row& r) { return text(r, "ShipQTY"); }},
        {QStringLiteral("Description"), [](const Row& r) { return text(r, "Description"); }},
        {QStringLiteral("Series Shipped"),
         [](const Row& r) { return text(r, "IvBegSerial") + QStringLiteral("-") + text(r, "IvEndSerial"); }},
    };
}

} // namespace brl
