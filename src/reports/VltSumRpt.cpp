/*
 * Builds the vault summary: a page header closed by a rule, then for each series a short spacer
 * band with a headings band naming the series in bold over the column titles, then one line per
 * received range with its received date, serial range, used, stock and total counts. The rows come
 * from vaultSummaryRows for the report's series; with none, nothing prints.
 */
#include "reports/VltSumRpt.h"

#include "reports/core/VaultReportQueries.h"

namespace brl {

namespace {
constexpr double LineH = 5.5;
constexpr double SeriesX = 1, SeriesW = 60;
constexpr double ReceivedX = 62, ReceivedW = 24;
constexpr double SerialsX = 88, SerialsW = 50;
constexpr double UsedX = 139, UsedW = 18;
constexpr double StockX = 158, StockW = 18;
constexpr double TotalX = 177, TotalW = 18;
} // namespace

TrptVaultSum::TrptVaultSum(TDM1& dm) : TVaultReport(dm) {
    Report& r = *m_report;
    FrameVaultReport(r, VaultTitles::Summary, 9.9, false);
    r.printIfEmpty = false;
    VaultHeaderRule(r, VaultPageHeader(r), 12);

    ReportGroup series;
    series.field = QStringLiteral("IvDescription");
    series.header.name = QStringLiteral("series");
    // The series header itself is only a 2 mm gap; the series name prints in the first column of
    // its headings child, so the detail line has no series column.
    series.header.shown(2);
    Band& headings = series.header.child(QStringLiteral("headings"), 6.5);
    headings.field({SeriesX, 0.5, SeriesW, LineH}, QStringLiteral("IvDescription")).bold();
    headings.text({ReceivedX, 0.5, ReceivedW, LineH}, QStringLiteral("Received")).bold();
    headings.text({SerialsX, 0.5, SerialsW, LineH}, QStringLiteral("Serial Numbers")).bold();
    headings.text({UsedX, 0.5, UsedW, LineH}, QStringLiteral("Used")).bold().aligned(Align::Right);
    headings.text({StockX, 0.5, StockW, LineH}, QStringLiteral("Stock")).bold().aligned(Align::Right);
    headings.text({TotalX, 0.5, TotalW, LineH}, QStringLiteral("Total")).bold().aligned(Align::Right);
    r.groups.push_back(std::move(series));

    Band& line = r.detail;
    line.name = QStringLiteral("ranges");
    line.shown(LineH);
    column(line, {ReceivedX, 0, ReceivedW, LineH}, QStringLiteral("Received"),
           QStringLiteral("IvRcvdDate"))
        .italic();
    line.computed({SerialsX, 0, SerialsW, LineH},
                  [](const Row& row) {
                      return row.value(QStringLiteral("IvSerialBeg")).toString() + QStringLiteral("-") +
                             row.value(QStringLiteral("IvSerialEnd")).toString();
                  })
        .named(QStringLiteral("Serial Numbers"));
    // Used is what was received less what is still in stock, e.g. IvCount 500 and IvAvailable 120
    // print 380; a null value reads as 0 through toInt.
    line.computed({UsedX, 0, UsedW, LineH},
                  [](const Row& row) {
                      return QString::number(row.value(QStringLiteral("IvCount")).toInt() -
                                             row.value(QStringLiteral("IvAvailable")).toInt());
                  })
        .named(QStringLiteral("Used"))
        .aligned(Align::Right);
    // Stock and Total print the stored counts as they are, so Used plus Stock equals Total on each
    // line.
    column(line, {StockX, 0, StockW, LineH}, QStringLiteral("Stock"), QStringLiteral("IvAvailable"))
        .aligned(Align::Right);
    column(line, {TotalX, 0, TotalW, LineH}, QStringLiteral("Total"), QStringLiteral("IvCount"))
        .aligned(Align::Right);
}

RowOpener TrptVaultSum::rows() const {
    return vaultSummaryRows(m_dm, series());
}

} // namespace brl
