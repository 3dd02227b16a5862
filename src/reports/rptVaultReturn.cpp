/*
 * Defines the vault returns report on the shared vault frame. It has a title band, four bold
 * headings over a 0.3-wide rule, and one detail line per returned item with series, serial, dealer
 * and change date. Its rows come from dealerReturnRows for whatever series the report is set to.
 */
#include "reports/rptVaultReturn.h"

#include "reports/core/VaultReportQueries.h"

namespace brl {

namespace {
constexpr double LineH = 5.5;
constexpr double SeriesX = 1, SeriesW = 60;
constexpr double SerialX = 62, SerialW = 30;
constexpr double DealerX = 93, DealerW = 70;
constexpr double DateX = 164, DateW = 26.5;
} // namespace

TrptVaultReturns::TrptVaultReturns(TDM1& dm) : TVaultReport(dm) {
    Report& r = *m_report;
    FrameVaultReport(r, VaultTitles::VaultReturns, 12.7, true);
    r.printIfEmpty = true;
    VaultTitleBand(r);

    Band& headings = r.columnHeader;
    headings.name = QStringLiteral("headings");
    headings.shown(7);
    headings.text({SeriesX, 0.5, SeriesW, LineH}, QStringLiteral("Inventory Description")).bold();
    headings.text({SerialX, 0.5, SerialW, LineH}, QStringLiteral("Serial Number")).bold();
    headings.text({DealerX, 0.5, DealerW, LineH}, QStringLiteral("Returning Dealership")).bold();
    headings.text({DateX, 0.5, DateW, LineH}, QStringLiteral("Status Change")).bold();
    // The rule lies at 6.5 mm inside the 7 mm band, just under the 5.5 mm captions, which start at
    // 0.5 mm and so end at 6.
    headings.rule(0, 6.5, r.page.contentWidth(), 6.5, 0.3);

    Band& line = r.detail;
    line.name = QStringLiteral("returns");
    line.shown(LineH);
    line.field({SeriesX, 0, SeriesW, LineH}, QStringLiteral("IvDescription"));
    line.field({SerialX, 0, SerialW, LineH}, QStringLiteral("IvSerial"));
    line.field({DealerX, 0, DealerW, LineH}, QStringLiteral("DealerName"));
    line.field({DateX, 0, DateW, LineH}, QStringLiteral("IvModDate"));
}

RowOpener TrptVaultReturns::rows() const {
    // Passes series() as it stands when rows() is called, so the rows follow the series set up for
    // that run.
    return dealerReturnRows(m_dm, series());
}

} // namespace brl
