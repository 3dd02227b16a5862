/*
 * Builds the vault detail report from vaultDetailRows, which reads with the series filter and
 * m_readSize. Rows are grouped by series, and each group opens with a black band naming it. One
 * line per item shows the serial, status name, date, dealer, clerk and transaction ID. The column
 * heading band also names the series of its row at its left.
 */
#include "reports/VltRptDtl.h"

#include "reports/core/VaultReportQueries.h"
#include "store/Codes.h"

namespace brl {

namespace {
constexpr double LineH = 4.6;
constexpr double SeriesX = 1, SeriesW = 56;
constexpr double SerialX = 58, SerialW = 24;
constexpr double StatusX = 83, StatusW = 34;
constexpr double DateX = 118, DateW = 21;
constexpr double DealerX = 139, DealerW = 10;
constexpr double ClerkX = 151, ClerkW = 18;
// The Transaction ID column ends at 195.9 mm, the width left between 10 mm margins on Letter's
// 215.9 mm.
constexpr double ControlX = 170, ControlW = 25.9;
} // namespace

TrptVaultDtl::TrptVaultDtl(TDM1& dm) : TVaultReport(dm) {
    Report& r = *m_report;
    FrameVaultReport(r, VaultTitles::Detail, 10, true);
    r.printIfEmpty = false;
    VaultTitleBand(r);
    const double width = r.page.contentWidth();

    Band& headings = r.columnHeader;
    headings.name = QStringLiteral("headings");
    headings.shown(7);
    headings.background = SilverBand;
    // The series of the first line of the page (the heading band is laid out with that row).
    headings.field({SeriesX, 0.5, SeriesW, 5.5}, QStringLiteral("IvDescription"))
        .named(QStringLiteral("pageSeries"))
        .bold();
    headings.text({SerialX, 0.5, SerialW, 5.5}, QStringLiteral("Serial")).bold();
    headings.text({StatusX, 0.5, StatusW, 5.5}, QStringLiteral("Status")).bold();
    headings.text({DateX, 0.5, DateW, 5.5}, QStringLiteral("Date")).bold();
    headings.text({DealerX, 0.5, DealerW, 5.5}, QStringLiteral("Dlr")).bold().aligned(Align::Right);
    headings.text({ClerkX, 0.5, ClerkW, 5.5}, QStringLiteral("User")).bold();
    headings.text({ControlX, 0.5, ControlW, 5.5}, QStringLiteral("Transaction ID")).bold();
    headings.rule(0, 6.7, width, 6.7, 0.3);

    ReportGroup series;
    series.field = QStringLiteral("IvDescription");
    series.header.name = QStringLiteral("series");
    series.header.shown(6);
    series.header.background = Qt::black;
    // White text on black, inset 1 mm from each side, so the series name spans the band.
    series.header.field({1, 0.3, width - 2, 5.4}, QStringLiteral("IvDescription")).colored(Qt::white);
    r.groups.push_back(std::move(series));

    Band& line = r.detail;
    line.name = QStringLiteral("items");
    line.shown(LineH);
    line.field({SerialX, 0, SerialW, LineH}, QStringLiteral("IvSerial"));
    line.computed({StatusX, 0, StatusW, LineH},
                  [](const Row& row) { return StatusName(row.value(QStringLiteral("IvStat")).toString()); })
        .named(QStringLiteral("Status"));
    line.field({DateX, 0, DateW, LineH}, QStringLiteral("IvModDate"));
    // The dealer number is right-aligned in a 10 mm column, under a "Dlr" heading that is
    // right-aligned the same way.
    line.field({DealerX, 0, DealerW, LineH}, QStringLiteral("IvDealerID")).aligned(Align::Right);
    line.field({ClerkX, 0, ClerkW, LineH}, QStringLiteral("IvClerk"));
    line.field({ControlX, 0, ControlW, LineH}, QStringLiteral("IvControlID"));
}

RowOpener TrptVaultDtl::rows() const {
    return vaultDetailRows(m_dm, series(), m_readSize);
}

} // namespace brl
