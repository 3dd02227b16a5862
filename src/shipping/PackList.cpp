/*
 * Builds the dealer packing list's layout: a page header with the print date, a group per dealer
 * name that starts a new page with the two address blocks and black headings, one detail line per
 * row, and a signature footer. The column constants below place every heading, field, box and
 * barcode, so headings and lines stay aligned only while they share them. The unchecked note reads
 * a set held through m_checked, which the print-time callback shares, so setCheckedDealers changes
 * later prints without rebuilding the layout. Barcodes, chosen at construction, make each detail
 * line taller.
 */
#include "shipping/PackList.h"

#include "toolkit/ReportLayout.h"
#include "toolkit/ReportStyle.h"
#include "toolkit/core/Barcode.h"

namespace brl {

namespace {

// Across the 190.5 mm between the margins.
constexpr double Width = 190.5;
// Column x positions and widths in mm; each text column starts 2 or 3 mm after the one before
// ends, e.g. Quantity ends at 20 and Description starts at 23, Description ends at 75 and Series
// starts at 77.
constexpr double QtyX = 0, QtyW = 20;
constexpr double DescX = 23, DescW = 52;
constexpr double SeriesX = 77, SeriesW = 48;
constexpr double PoX = 127, PoW = 25;
constexpr double PackedX = 154, PackedW = 18;
// Received starts where Packed ends, so the two initial boxes share an edge, and takes what is
// left to the margin: 190.5 - 172 = 18.5 mm.
constexpr double ReceivedX = 172, ReceivedW = Width - 172;
constexpr double LineH = 5;
// Height of a heading band and of a detail line without barcodes; text sits 1 mm down in a 5 mm
// line.
constexpr double DetailH = 7;
// Barcodes of the first and last serial under a group's line, each in a column of its own.
constexpr double CodeTop = DetailH, CodeH = 9, CodeGap = 1.5;
// Each barcode column stops 2 mm short of the next column: the first serial's code spans 23 to 75
// (52 mm), the last serial's 77 to 152 (75 mm), clear of the boxes that start at 154.
constexpr double FirstCodeX = DescX, FirstCodeW = SeriesX - 2 - DescX;
constexpr double LastCodeX = SeriesX, LastCodeW = PackedX - 2 - SeriesX;
// The two address blocks of a dealer's header.
constexpr double ShipToX = 20, ShipToW = 85;
// The agency block runs to the right margin: 190.5 - 110 = 80.5 mm.
constexpr double AgencyX = 110, AgencyW = Width - 110;

// Reads a named column of the row as text, for the computed series cell, the barcodes and the CSV
// columns.
QString field(const Row& row, const char* name) { return row.value(QLatin1String(name)).toString(); }

// White headings on black, under the dealer's header and atop each page a list runs over.
void fillHeadings(Band& band, const QString& name) {
    band.name = name;
    band.shown(DetailH);
    band.background = Qt::black;
    const auto heading = [&](double x, double w, const char* caption, Align align) {
        band.text({x, 1, w, LineH}, QLatin1String(caption)).bold().colored(Qt::white).aligned(align);
    };
    heading(QtyX, QtyW, "Quantity", Align::Right);
    heading(DescX, DescW, "Description", Align::Left);
    heading(SeriesX, SeriesW, "Series Shipped", Align::Left);
    heading(PoX, PoW, "P.O. Number", Align::Left);
    heading(PackedX + 1, PackedW - 1, "Pckd By", Align::Left);
    heading(ReceivedX + 1, ReceivedW - 1, "Rcvd By", Align::Left);
}

} // namespace

const QString TrptPackList::Title = QStringLiteral("Packing List");
const QString TrptPackList::UncheckedNote =
    QStringLiteral("NOT CHECKED: this shipment was not scanned item by item before it was sealed");

// m_checked starts as an empty optional, meaning checks are not known, so the unchecked note stays
// off until setCheckedDealers stores a set.
TrptPackList::TrptPackList(bool barcodes)
    : m_checked(std::make_shared<std::optional<QSet<qint64>>>()) {
    Report& r = *m_report;
    ReportStyle style;
    // The title repeats on every page in a 13 mm bold band at the page top.
    style.title.place = TitlePlace::EveryPage;
    style.title.bandHeight = 13;
    style.title.top = 0;
    style.title.bold = true;
    style.footer.lineHeight = LineH;
    style.footer.printed = false;
    FrameReport(r, Title, style);
    r.printIfEmpty = false;

    Band& header = r.pageHeader;
    // The right-aligned caption ends at Width - 28, 1 mm before the date field that fills the last
    // 27 mm to the margin.
    header.text({Width - 48, 2, 20, LineH}, QStringLiteral("Printed:")).aligned(Align::Right);
    header.printedDate({Width - 27, 2, 27, LineH}).named(QStringLiteral("printed")).aligned(Align::Right);

    // Continued pages of a long list: the dealer's own first page has the headings under its
    // address instead.
    fillHeadings(r.columnHeader, QStringLiteral("continued"));
    // Skips these headings on a row whose DealerFirst is true, where the dealer header's child
    // band already shows them, so they never print twice on one page.
    r.columnHeader.beforePrint = [](BandContext& context) {
        return !context.row().value(QStringLiteral("DealerFirst")).toBool();
    };

    // Rows are grouped by the dealer's Name; each group starts a page, with the address band as
    // its header and the signature lines as its footer.
    ReportGroup dealer;
    dealer.field = QStringLiteral("Name");
    dealer.newPage = true;
    Band& shipTo = dealer.header;
    shipTo.name = QStringLiteral("shipto");
    shipTo.shown(33);
    shipTo.text({0, 2, ShipToX, LineH}, QStringLiteral("Ship To:"));
    // Four ship-to lines stacked 5 mm apart from y = 2, so y is 22 after the loop and the phone
    // sits 1 mm lower, at 23 to 28, inside the 33 mm band.
    double y = 2;
    for (const char* name : {"Name", "Address1", "Address2", "CityLine"}) {
        shipTo.field({ShipToX, y, ShipToW, LineH}, QLatin1String(name)).bold();
        y += LineH;
    }
    shipTo.field({ShipToX, y + 1, ShipToW, LineH}, QStringLiteral("Phone"));
    y = 2;
    for (const char* name : {"AgencyName", "AgencyAddress1", "AgencyAddress2", "AgencyCityLine"}) {
        shipTo.field({AgencyX, y, AgencyW, LineH}, QLatin1String(name));
        y += LineH;
    }
    // The agency's phone takes 36 mm; the contact starts 2 mm after it and takes the remaining
    // 80.5 - 38 = 42.5 mm.
    shipTo.field({AgencyX, y + 1, 36, LineH}, QStringLiteral("AgencyPhone"));
    shipTo.field({AgencyX + 38, y + 1, AgencyW - 38, LineH}, QStringLiteral("AgencyContact"));
    // As a child of the dealer header, these headings print right under the address on a dealer's
    // first page.
    Band& headings = shipTo.children.emplace_back();
    fillHeadings(headings, QStringLiteral("headings"));

    Band& sign = dealer.footer;
    sign.name = QStringLiteral("signature");
    sign.shown(20);
    // Three caption-and-rule pairs on one baseline at y = 16, each rule starting where its caption
    // ends: rules run 24 to 84, 107 to 150 and 164 to the margin.
    sign.text({0, 11, 24, LineH}, QStringLiteral("Received By"));
    sign.rule(24, 16, 84, 16);
    sign.text({88, 11, 19, LineH}, QStringLiteral("Signature"));
    sign.rule(107, 16, 150, 16);
    sign.text({154, 11, 10, LineH}, QStringLiteral("Date"));
    sign.rule(164, 16, Width, 16);
    // The list's last line, once checks are known (a first print, not a reprint from the
    // archive) and this dealer's shipment was not checked.
    Band& unchecked = sign.child(QStringLiteral("unchecked"), 8);
    unchecked.text({0, 1.5, Width, LineH}, UncheckedNote).named(QStringLiteral("unchecked")).bold();
    // Captures the shared pointer rather than this, so the callback reads whatever
    // setCheckedDealers last stored. With checked dealers {12}, a list for dealer 15 shows the
    // note and one for dealer 12 does not.
    unchecked.beforePrint = [checked = m_checked](BandContext& context) {
        return checked->has_value()
               && !(*checked)->contains(
                   context.row().value(QStringLiteral("DealerIdCode")).toLongLong());
    };
    r.groups.push_back(std::move(dealer));

    // With barcodes a line is 7 + 9 + 1.5 = 17.5 mm; without, 7 mm.
    const double rowH = barcodes ? CodeTop + CodeH + CodeGap : DetailH;
    Band& line = r.detail;
    line.name = QStringLiteral("groups");
    line.shown(rowH);
    line.field({QtyX, 1, QtyW, LineH}, QStringLiteral("IvCount")).aligned(Align::Right);
    line.field({DescX, 1, DescW, LineH}, QStringLiteral("IvDescription"));
    line.computed({SeriesX, 1, SeriesW, LineH}, [](const Row& row) {
            return field(row, "IvSerialBeg") + QStringLiteral(" - ") + field(row, "IvSerialEnd");
        }).named(QStringLiteral("series"));
    line.field({PoX, 1, PoW, LineH}, QStringLiteral("IvPoNum"));
    // Both boxes span the whole line height, so they grow with the barcodes; the rule at rowH
    // closes each line.
    line.box({PackedX, 0, PackedW, rowH}).named(QStringLiteral("packed"));
    line.box({ReceivedX, 0, ReceivedW, rowH}).named(QStringLiteral("received"));
    line.rule(0, rowH, Width, rowH);
    if (barcodes) {
        // Codes sit at y = 7, under the text. The first is right-aligned toward the series column,
        // and the last starts at it, so the two codes meet near the middle.
        line.barcode({FirstCodeX, CodeTop, FirstCodeW, CodeH},
                     [](const Row& row) { return SerialForBarcode(field(row, "IvSerialBeg")); })
            .named(QStringLiteral("firstCode")).aligned(Align::Right);
        line.barcode({LastCodeX, CodeTop, LastCodeW, CodeH},
                     [](const Row& row) { return SerialForBarcode(field(row, "IvSerialEnd")); })
            .named(QStringLiteral("lastCode"));
    }

    // The CSV export repeats the dealer name on each line and leaves out boxes, barcodes and
    // signatures; the series joins the two serials as the printed cell does.
    r.csvColumns = {
        {QStringLiteral("Dealer"), [](const Row& row) { return field(row, "Name"); }},
        {QStringLiteral("Quantity"), [](const Row& row) { return field(row, "IvCount"); }},
        {QStringLiteral("Description"), [](const Row& row) { return field(row, "IvDescription"); }},
        {QStringLiteral("Series Shipped"), [](const Row& row) {
             return field(row, "IvSerialBeg") + QStringLiteral(" - ") + field(row, "IvSerialEnd");
         }},
        {QStringLiteral("P.O. Number"), [](const Row& row) { return field(row, "IvPoNum"); }},
    };
}

// Replaces the stored set; the print callback shares it, so the next print uses it. An empty set
// still counts as known, so every dealer's list then carries the note.
void TrptPackList::setCheckedDealers(const QSet<qint64>& dealerIds) {
    *m_checked = dealerIds;
}

} // namespace brl
