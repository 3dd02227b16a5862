/*
 * Lays out the outstanding orders report on the shared list-report frame. FrameListReport sets up
 * the page and title and returns the headings band; that band gets one bold caption per column.
 * The detail band gets one field per column, at the same x and width, so each value sits under its
 * caption. The three quantity columns are right-aligned in both bands.
 */
#include "reports/rptBackOrder.h"

#include "reports/ReportFrame.h"

namespace brl {

namespace {

// Columns across the 190.5 mm between the margins; quantities flush right.
constexpr double DealerX = 0, DealerW = 62;
// Each column starts 2 mm past the end of the one before it (0 + 62 = 62, so the next starts at
// 64; 64 + 58 = 122, so the next starts at 124). The back-ordered column ends at 164 + 26.5 =
// 190.5, the right margin.
constexpr double SeriesX = 64, SeriesW = 58;
constexpr double OrderedX = 124, OrderedW = 18;
constexpr double ShippedX = 144, ShippedW = 18;
constexpr double BackX = 164, BackW = 26.5;
constexpr double LineH = 5.5;

} // namespace

const QString TBackOrderRpt::Title = QStringLiteral("Outstanding Dealer Inventory Orders");

const QStringList TBackOrderRpt::Fields{QStringLiteral("DealerName"), QStringLiteral("IvDescription"),
                                        QStringLiteral("OrderQty"), QStringLiteral("ShipQty"),
                                        QStringLiteral("BackOrdered")};

TBackOrderRpt::TBackOrderRpt() {
    Band& headings = FrameListReport(*m_report, Title, LineH);
    // The captions sit 0.5 mm down in the band. The dealer caption and the dealer field both start
    // 1 mm in, so the first column's text stays off the left edge.
    headings.text({DealerX + 1, 0.5, DealerW, LineH}, QStringLiteral("Dealer")).bold();
    headings.text({SeriesX, 0.5, SeriesW, LineH}, QStringLiteral("Inventory")).bold();
    headings.text({OrderedX, 0.5, OrderedW, LineH}, QStringLiteral("Ordered")).bold().aligned(Align::Right);
    headings.text({ShippedX, 0.5, ShippedW, LineH}, QStringLiteral("Shipped")).bold().aligned(Align::Right);
    headings.text({BackX, 0.5, BackW, LineH}, QStringLiteral("Back ordered")).bold().aligned(Align::Right);

    Band& line = m_report->detail;
    line.name = QStringLiteral("orders");
    line.shown(LineH);
    line.field({DealerX + 1, 0, DealerW, LineH}, QStringLiteral("DealerName"));
    line.field({SeriesX, 0, SeriesW, LineH}, QStringLiteral("IvDescription"));
    line.field({OrderedX, 0, OrderedW, LineH}, QStringLiteral("OrderQty")).aligned(Align::Right);
    line.field({ShippedX, 0, ShippedW, LineH}, QStringLiteral("ShipQty")).aligned(Align::Right);
    line.field({BackX, 0, BackW, LineH}, QStringLiteral("BackOrdered")).aligned(Align::Right);
}

} // namespace brl
