/*
 * Builds the quarterly report. A page header holds the title, the page number and the date range.
 * Below it, rows are grouped by series, with one line per received range showing its on hand,
 * issued, missing, damaged and returned counts. setDates stores the range that rows() passes to
 * quarterlyRows and also rewrites the header text, so the printed range matches the rows read.
 */
#include "reports/VltQtrlRpt.h"

#include "reports/core/VaultReportQueries.h"
#include "toolkit/core/Dates.h"

namespace brl {

namespace {
constexpr double LineH = 5.5;
constexpr double SeriesX = 1, SeriesW = 59;
constexpr double SerialsX = 61, SerialsW = 48;
constexpr double OnHandX = 110, OnHandW = 16;
constexpr double IssuedX = 127, IssuedW = 16;
constexpr double MissingX = 144, MissingW = 16;
constexpr double DamagedX = 161, DamagedW = 17;
// The Returned column ends at 196 mm, inside the 196.1 mm left between 9.9 mm margins on Letter's
// 215.9 mm width.
constexpr double ReturnedX = 179, ReturnedW = 17;
} // namespace

QString dateRangeLine(const QDate& from, const QDate& to) {
    return QStringLiteral("From ") + formatDate(from) + QStringLiteral(" Through ") + formatDate(to);
}

TrptVaultQtrl::TrptVaultQtrl(TDM1& dm) : TVaultReport(dm) {
    Report& r = *m_report;
    FrameVaultReport(r, VaultTitles::Quarterly, 9.9, false);
    r.printIfEmpty = false;
    Band& header = VaultPageHeader(r);
    // The element pointer is kept so that setDates can rewrite its text; it must be set before the
    // setDates call at the end of the constructor.
    m_range = &header.text({0, 10.5, r.page.contentWidth(), 6}, QString())
                   .named(QStringLiteral("dates"))
                   .aligned(Align::Center)
                   .family(QStringLiteral("Courier New"))
                   .size(12);
    // An 18 mm band leaves the dates line, which ends at 10.5 + 6 = 16.5 mm, clear of the rule at
    // 17.5 mm.
    VaultHeaderRule(r, header, 18);

    ReportGroup series;
    series.field = QStringLiteral("IvDescription");
    series.header.name = QStringLiteral("series");
    // Each series starts with a 2 mm gap, followed by a child heading band whose first column is
    // the series name itself.
    series.header.shown(2);
    Band& headings = series.header.child(QStringLiteral("headings"), 6.5);
    headings.field({SeriesX, 0.5, SeriesW, LineH}, QStringLiteral("IvDescription")).bold();
    headings.text({SerialsX, 0.5, SerialsW, LineH}, QStringLiteral("Serial Numbers")).bold();
    const auto heading = [&](double x, double w, const char* text) {
        headings.text({x, 0.5, w, LineH}, QString::fromLatin1(text)).bold().aligned(Align::Right);
    };
    heading(OnHandX, OnHandW, "On Hand");
    heading(IssuedX, IssuedW, "Issued");
    heading(MissingX, MissingW, "Missing");
    heading(DamagedX, DamagedW, "Damaged");
    heading(ReturnedX, ReturnedW, "Returned");
    r.groups.push_back(std::move(series));

    Band& line = r.detail;
    line.name = QStringLiteral("ranges");
    line.shown(LineH);
    line.computed({SerialsX, 0, SerialsW, LineH},
                  [](const Row& row) {
                      // Unlike the in-vault sheet, this joins the range with an unspaced hyphen,
                      // for example "1001-1050".
                      return row.value(QStringLiteral("IvSerialBeg")).toString() + QStringLiteral("-") +
                             row.value(QStringLiteral("IvSerialEnd")).toString();
                  })
        .named(QStringLiteral("Serial Numbers"));
    column(line, {OnHandX, 0, OnHandW, LineH}, QStringLiteral("On Hand"), QStringLiteral("IvAvailable"))
        .aligned(Align::Right);
    column(line, {IssuedX, 0, IssuedW, LineH}, QStringLiteral("Issued"), QStringLiteral("Issued"))
        .aligned(Align::Right);
    column(line, {MissingX, 0, MissingW, LineH}, QStringLiteral("Missing"), QStringLiteral("Missing"))
        .aligned(Align::Right);
    column(line, {DamagedX, 0, DamagedW, LineH}, QStringLiteral("Damaged"), QStringLiteral("Damaged"))
        .aligned(Align::Right);
    column(line, {ReturnedX, 0, ReturnedW, LineH}, QStringLiteral("Returned"), QStringLiteral("Returned"))
        .aligned(Align::Right);
    // Until setDates is called again, runs cover today's date only.
    setDates(QDate::currentDate(), QDate::currentDate());
}

void TrptVaultQtrl::setDates(const QDate& from, const QDate& to) {
    m_from = from;
    m_to = to;
    m_range->text = dateRangeLine(from, to);
}

RowOpener TrptVaultQtrl::rows() const {
    return quarterlyRows(m_dm, series(), m_from, m_to);
}

} // namespace brl
