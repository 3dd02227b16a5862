/*
 * Builds the "Dealer Inventory Summary" definition on the shared dealer frame. Rows are grouped by
 * DealerIdCode, and each group's header is the dealer's name band with a silver heading band as
 * its child. One detail line prints per row, and a CSV column list repeats the printed columns
 * with the dealer name in front. The same X and width constants place each heading over the value
 * it names, so moving a column means changing both.
 */
#include "reports/RptDlrSum.h"

#include "reports/DealerReportFrame.h"

namespace brl {

namespace {

using dealerreport::HeadingH;
using dealerreport::LineH;

// Columns across the 195.9 mm between the margins; counts flush right.
constexpr double SeriesX = 1, SeriesW = 60;
constexpr double RcvdX = 63, RcvdW = 24;
constexpr double BegX = 89, BegW = 20;
constexpr double DashX = 108.5, DashW = 3;
constexpr double EndX = 112, EndW = 29;
constexpr double UsedX = 143, UsedW = 16;
constexpr double OnhandX = 161, OnhandW = 16;
constexpr double TotalX = 179, TotalW = 16;

// Reads the named field of a row and turns its value into display text; every CSV lambda goes
// through it.
QString text(const Row& row, const char* field) {
    return displayText(row.value(QLatin1String(field)));
}

} // namespace

const QString TrptDlrSummary::Title = QStringLiteral("Dealer Inventory Summary");

TrptDlrSummary::TrptDlrSummary() {
    FrameDealerReport(*m_report, Title);

    ReportGroup dealer;
    dealer.field = QStringLiteral("DealerIdCode");
    DealerNameBand(dealer.header);
    // The headings are a child of the dealer header, so they follow each dealer's name band
    // instead of standing apart from it.
    Band& headings = dealer.header.child(QStringLiteral("headings"), HeadingH);
    headings.background = SilverBand;
    headings.text({SeriesX, 0.5, SeriesW, LineH}, QStringLiteral("Series"));
    headings.text({RcvdX, 0.5, RcvdW, LineH}, QStringLiteral("Received"));
    // One heading covers both serials and the dash. It starts at 89 mm and is 112 + 29 − 89 = 52
    // mm wide, so it ends where the end serial ends, at 141 mm.
    headings.text({BegX, 0.5, EndX + EndW - BegX, LineH}, QStringLiteral("Serial Numbers"));
    headings.text({UsedX, 0.5, UsedW, LineH}, QStringLiteral("Used")).aligned(Align::Right);
    headings.text({OnhandX, 0.5, OnhandW, LineH}, QStringLiteral("Onhand")).aligned(Align::Right);
    headings.text({TotalX, 0.5, TotalW, LineH}, QStringLiteral("Total")).aligned(Align::Right);
    m_report->groups.push_back(std::move(dealer));

    Band& line = m_report->detail;
    line.name = QStringLiteral("group");
    line.shown(LineH);
    line.field({SeriesX, 0, SeriesW, LineH}, QStringLiteral("IvDescription")).bold();
    line.field({RcvdX, 0, RcvdW, LineH}, QStringLiteral("IvRcvdDate")).italic();
    line.field({BegX, 0, BegW, LineH}, QStringLiteral("IvSerialBeg"));
    // The dash is centred in its own narrow column between the first and the last serial.
    line.text({DashX, 0, DashW, LineH}, QStringLiteral("-")).aligned(Align::Center);
    line.field({EndX, 0, EndW, LineH}, QStringLiteral("IvSerialEnd"));
    line.field({UsedX, 0, UsedW, LineH}, QStringLiteral("Used")).aligned(Align::Right);
    line.field({OnhandX, 0, OnhandW, LineH}, QStringLiteral("IvAvailable")).aligned(Align::Right);
    line.field({TotalX, 0, TotalW, LineH}, QStringLiteral("IvCount")).aligned(Align::Right);

    // Each CSV row writes the serial range as one cell, with beginning and end joined by a plain
    // hyphen, so a range from 1001 to 1050 exports as "1001-1050".
    m_report->csvColumns = {
        {QStringLiteral("Dealer"), [](const Row& r) { return text(r, "Name"); }},
        {QStringLiteral("Series"), [](const Row& r) { return text(r, "IvDescription"); }},
        {QStringLiteral("Received"), [](const Row& r) { return text(r, "IvRcvdDate"); }},
        {QStringLiteral("Serial Numbers"),
         [](const Row& r) { return text(r, "IvSerialBeg") + QStringLiteral("-") + text(r, "IvSerialEnd"); }},
        {QStringLiteral("Used"), [](const Row& r) { return text(r, "Used"); }},
        {QStringLiteral("Onhand"), [](const Row& r) { return text(r, "IvAvailable"); }},
        {QStringLiteral("Total"), [](const Row& r) { return text(r, "IvCount"); }},
    };
}

} // namespace brl
