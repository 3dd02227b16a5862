/*
 * Defines the stock levels report: a title band, a silver heading row, and one detail line per
 * series row as read by stockLevelRows with the current series filter. Received and In Stock print
 * the summed fields as they come. Issued is computed for each row as the difference of the two
 * sums.
 */
#include "reports/VaultRpt.h"

#include "reports/core/VaultReportQueries.h"

#include <cmath>

namespace brl {

namespace {
constexpr double LineH = 5.5;
constexpr double SeriesX = 1, SeriesW = 92;
constexpr double ReceivedX = 96, ReceivedW = 28;
constexpr double IssuedX = 127, IssuedW = 28;
constexpr double StockX = 158, StockW = 30;

// The sums come as floating-point numbers; Issued works on them as whole numbers.
long long wholeNumber(const QVariant& value) {
    // Truncation goes toward zero, so 12.9 becomes 12 and −3.7 becomes −3; a value that is not a
    // number reads as 0.
    return static_cast<long long>(std::trunc(value.toDouble()));
}
} // namespace

TrptStock::TrptStock(TDM1& dm) : TVaultReport(dm) {
    Report& r = *m_report;
    FrameVaultReport(r, VaultTitles::Levels, 12.7, true);
    r.printIfEmpty = false;
    VaultTitleBand(r);

    Band& headings = r.columnHeader;
    headings.name = QStringLiteral("headings");
    headings.shown(6.5);
    headings.background = SilverBand;
    headings.text({SeriesX, 0.5, SeriesW, LineH}, QStringLiteral("Series")).bold();
    headings.text({ReceivedX, 0.5, ReceivedW, LineH}, QStringLiteral("Received")).bold().aligned(Align::Right);
    headings.text({IssuedX, 0.5, IssuedW, LineH}, QStringLiteral("Issued")).bold().aligned(Align::Right);
    headings.text({StockX, 0.5, StockW, LineH}, QStringLiteral("In Stock")).bold().aligned(Align::Right);

    Band& line = r.detail;
    line.name = QStringLiteral("levels");
    line.shown(LineH);
    line.field({SeriesX, 0, SeriesW, LineH}, QStringLiteral("IvDescription"));
    line.field({ReceivedX, 0, ReceivedW, LineH}, QStringLiteral("SUM OF IvCount")).aligned(Align::Right);
    line.computed({IssuedX, 0, IssuedW, LineH},
                  [](const Row& row) {
                      // For example, a row whose sums are 500 received and 120 available prints
                      // 380 under Issued.
                      return QString::number(wholeNumber(row.value(QStringLiteral("SUM OF IvCount"))) -
                                             wholeNumber(row.value(QStringLiteral("SUM OF IvAvailable"))));
                  })
        .named(QStringLiteral("Issued"))
        .aligned(Align::Right);
    line.field({StockX, 0, StockW, LineH}, QStringLiteral("SUM OF IvAvailable")).aligned(Align::Right);
}

RowOpener TrptStock::rows() const {
    return stockLevelRows(m_dm, series());
}

} // namespace brl
