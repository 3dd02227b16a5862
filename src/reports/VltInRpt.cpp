/*
 * Builds the in-vault count sheet from inVaultRows, grouping rows by IvMasterID. Each group opens
 * with its series on a silver band. It closes with a footer that carries the tick box, the serial
 * range, the available count and, when asked, two barcodes. The detail band is defined but
 * switched off, so the printed page shows only group headers and footers.
 */
#include "reports/VltInRpt.h"

#include "reports/core/VaultReportQueries.h"
#include "toolkit/core/Barcode.h"

namespace brl {

namespace {
constexpr double LineH = 5.5;
constexpr double SeriesX = 1, SeriesW = 70;
constexpr double VerifiedX = 73, VerifiedW = 20;
constexpr double SerialsX = 95, SerialsW = 50;
constexpr double CountX = 146, CountW = 18;
constexpr double ActualX = 168, ActualW = 22;
constexpr double TickBox = 4.5;
// Barcodes of the first and last serial under the range's line, each in a column of its own.
constexpr double CountLineH = 8;
constexpr double CodeTop = CountLineH, CodeH = 9, CodeGap = 1.5;
// The first code's column runs from 1 mm to 2 mm short of the serials, 92 mm wide; the last code's
// runs from the serials to the Actual column, 168 − 95 = 73 mm wide.
constexpr double FirstCodeX = SeriesX, FirstCodeW = SerialsX - 2 - SeriesX;
constexpr double LastCodeX = SerialsX, LastCodeW = ActualX - SerialsX;

QString serialsOf(const Row& row) {
    // Joins the two serials with a spaced hyphen, for example "1001 - 1050". The footer and the
    // CSV line both use it.
    return QStringLiteral("%1 - %2").arg(row.value(QStringLiteral("FirstSerial")).toString(),
                                         row.value(QStringLiteral("LastSerial")).toString());
}
} // namespace

TrptInVault::TrptInVault(TDM1& dm, bool barcodes) : TVaultReport(dm) {
    Report& r = *m_report;
    FrameVaultReport(r, VaultTitles::InVault, 12.7, true);
    r.printIfEmpty = true;
    VaultTitleBand(r);
    const double width = r.page.contentWidth();

    Band& headings = r.columnHeader;
    headings.name = QStringLiteral("headings");
    headings.shown(7);
    headings.text({SeriesX, 0.5, SeriesW, LineH}, QStringLiteral("Inventory Description")).bold();
    headings.text({VerifiedX, 0.5, VerifiedW, LineH}, QStringLiteral("Verified")).bold();
    headings.text({SerialsX, 0.5, SerialsW, LineH}, QStringLiteral("Serial Numbers")).bold();
    headings.text({CountX, 0.5, CountW, LineH}, QStringLiteral("Count")).bold().aligned(Align::Right);
    headings.text({ActualX, 0.5, ActualW, LineH}, QStringLiteral("Actual")).bold();
    headings.rule(0, 6.5, width, 6.5, 0.3);

    ReportGroup range;
    range.field = QStringLiteral("IvMasterID");
    range.header.name = QStringLiteral("range");
    range.header.shown(6.5);
    range.header.background = SilverBand;
    range.header.field({SeriesX, 0.5, SeriesW, LineH}, QStringLiteral("IvDescription")).bold();
    Band& count = range.footer;
    count.name = QStringLiteral("count");
    // With barcodes the footer is 8 + 9 + 1.5 = 18.5 mm tall, which puts the codes under the 8 mm
    // count line; without them it is 8 mm tall.
    count.shown(barcodes ? CodeTop + CodeH + CodeGap : CountLineH);
    // The tick box is a 4.5 mm square placed 2 mm into the Verified column and 1.5 mm down.
    count.box({VerifiedX + 2, 1.5, TickBox, TickBox}, 0.3).named(QStringLiteral("tick"));
    count.computed({SerialsX, 1, SerialsW, LineH}, serialsOf).named(QStringLiteral("serials"));
    count.field({CountX, 1, CountW, LineH}, QStringLiteral("IvAvailable")).aligned(Align::Right);
    if (barcodes) {
        count.barcode({FirstCodeX, CodeTop, FirstCodeW, CodeH},
                      [](const Row& row) { return SerialForBarcode(row.value(QStringLiteral("FirstSerial")).toString()); })
            .named(QStringLiteral("firstCode"))
            .aligned(Align::Right);
        count.barcode({LastCodeX, CodeTop, LastCodeW, CodeH},
                      [](const Row& row) { return SerialForBarcode(row.value(QStringLiteral("LastSerial")).toString()); })
            .named(QStringLiteral("lastCode"));
    }
    r.groups.push_back(std::move(range));

    // Items are not listed one by one; the lines exist for the rows saved as CSV, one per range.
    Band& line = r.detail;
    line.name = QStringLiteral("items");
    column(line, {SeriesX, 0, SeriesW, LineH}, QStringLiteral("Inventory Description"),
           QStringLiteral("IvDescription"));
    line.computed({SerialsX, 0, SerialsW, LineH}, serialsOf).named(QStringLiteral("Serial Numbers"));
    column(line, {CountX, 0, CountW, LineH}, QStringLiteral("Count"), QStringLiteral("IvAvailable"));
    line.enabled = false;
}

RowOpener TrptInVault::rows() const {
    return inVaultRows(m_dm, series());
}

} // namespace brl
