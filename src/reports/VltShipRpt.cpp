/*
 * Builds the shipping report: a title band with a cut-off line, one black heading band per series
 * with white text followed by column headings, and one line per row with date, dealer, series,
 * serial range and count. setCutoff rewrites the title's text element through a pointer kept from
 * the constructor. rows() reads the cut-off when a run opens its rows, so a cut-off set before a
 * run is the one both printed and queried.
 */
#include "reports/VltShipRpt.h"

#include "reports/core/VaultReportQueries.h"
#include "toolkit/core/Dates.h"

namespace brl {

namespace {
// Columns sit left to right, each starting at the previous one's end or a millimetre past it;
// Count ends at 196.
constexpr double LineH = 5.5;
constexpr double DateX = 1, DateW = 22;
constexpr double DealerX = 24, DealerW = 62;
constexpr double SeriesX = 87, SeriesW = 50;
constexpr double SerialsX = 138, SerialsW = 45;
constexpr double CountX = 183, CountW = 13;
} // namespace

TrptShipping::TrptShipping(TDM1& dm) : TVaultReport(dm) {
    Report& r = *m_report;
    FrameVaultReport(r, VaultTitles::Shipping, 9.9, true);
    r.printIfEmpty = true;
    Band& title = VaultTitleBand(r, 18);
    // The pointer is kept so setCutoff can change this text after construction. It must be
    // assigned before the setCutoff call below, which writes through it and defaults the cut-off
    // to the day the report is built.
    m_cutoffText = &title.text({0, 10.5, r.page.contentWidth(), LineH}, QString())
                        .named(QStringLiteral("cutoff"))
                        .aligned(Align::Center);
    setCutoff(QDate::currentDate());

    ReportGroup series;
    series.field = QStringLiteral("IvDescription");
    series.header.name = QStringLiteral("series");
    series.header.shown(6.5);
    series.header.background = Qt::black;
    series.header.field({1, 0.5, r.page.contentWidth() - 2, LineH}, QStringLiteral("IvDescription"))
        .bold()
        .colored(Qt::white);
    Band& headings = series.header.child(QStringLiteral("headings"), 7);
    headings.text({DateX, 0.5, DateW, LineH}, QStringLiteral("Date Shipped")).bold();
    headings.text({DealerX, 0.5, DealerW, LineH}, QStringLiteral("Dealer Name")).bold();
    headings.text({SeriesX, 0.5, SeriesW, LineH}, QStringLiteral("Series")).bold();
    headings.text({SerialsX, 0.5, SerialsW, LineH}, QStringLiteral("Serial Numbers")).bold();
    headings.text({CountX, 0.5, CountW, LineH}, QStringLiteral("Count")).bold().aligned(Align::Right);
    headings.rule(0, 6.5, r.page.contentWidth(), 6.5, 0.3);
    r.groups.push_back(std::move(series));

    Band& line = r.detail;
    line.name = QStringLiteral("groups");
    line.shown(LineH);
    column(line, {DateX, 0, DateW, LineH}, QStringLiteral("Date Shipped"), QStringLiteral("IvPrintDate"));
    column(line, {DealerX, 0, DealerW, LineH}, QStringLiteral("Dealer Name"), QStringLiteral("Name"));
    column(line, {SeriesX, 0, SeriesW, LineH}, QStringLiteral("Series"), QStringLiteral("IvDescription"));
    // Shows the range as first and last serial joined by a hyphen, e.g. beginning A100 and end
    // A149 print A100-A149.
    line.computed({SerialsX, 0, SerialsW, LineH},
                  [](const Row& row) {
                      return row.value(QStringLiteral("IvSerialBeg")).toString() + QStringLiteral("-") +
                             row.value(QStringLiteral("IvSerialEnd")).toString();
                  })
        .named(QStringLiteral("Serial Numbers"));
    column(line, {CountX, 0, CountW, LineH}, QStringLiteral("Count"), QStringLiteral("IvCount"))
        .aligned(Align::Right);
}

void TrptShipping::setCutoff(const QDate& cutoff) {
    m_cutoff = cutoff;
    m_cutoffText->text = QStringLiteral("SHIPPED BEFORE: ") + formatDate(cutoff);
}

RowOpener TrptShipping::rows() const {
    return inTransitRows(m_dm, series(), m_cutoff);
}

} // namespace brl
