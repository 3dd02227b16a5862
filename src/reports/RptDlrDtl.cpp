/*
 * Lays out the Dealer Inventory Detail Status report over rows that carry dealer, group and item
 * fields together. Rows are grouped by dealer, then by group: the dealer header prints the name
 * band and its column headings, the group header prints the series line, and the detail band
 * prints one item. Each band checks its own field before printing, so one row shape serves a
 * dealer with no group, a group with no items and a plain item.
 */
#include "reports/RptDlrDtl.h"

#include "reports/DealerReportFrame.h"
#include "toolkit/ReportLayout.h"

namespace brl {

namespace {

using dealerreport::HeadingH;
using dealerreport::LineH;

// Columns across the 195.9 mm between the margins.
constexpr double SeriesX = 1, SeriesW = 60;
constexpr double RcvdX = 63, RcvdW = 24;
constexpr double SerialX = 89, SerialW = 46;
constexpr double StatusX = 137, StatusW = 38;
// Shipped ends at 177 + 18 = 195 mm, inside the 195.9 mm width.
constexpr double ShippedX = 177, ShippedW = 18;

QString text(const Row& row, const char* field) {
    return displayText(row.value(QLatin1String(field)));
}

// A field counts as present when its value is not null.
bool present(const BandContext& context, const char* field) {
    return !context.row().value(QLatin1String(field)).isNull();
}

} // namespace

const QString TrptDlrDetail::Title = QStringLiteral("Dealer Inventory Detail Status");

TrptDlrDetail::TrptDlrDetail() {
    FrameDealerReport(*m_report, Title);

    ReportGroup dealer;
    dealer.field = QStringLiteral("DealerIdCode");
    DealerNameBand(dealer.header);
    Band& headings = dealer.header.child(QStringLiteral("headings"), HeadingH);
    headings.background = SilverBand;
    headings.text({SeriesX, 0.5, SeriesW, LineH}, QStringLiteral("Series"));
    headings.text({RcvdX, 0.5, RcvdW, LineH}, QStringLiteral("Received"));
    headings.text({SerialX, 0.5, SerialW, LineH}, QStringLiteral("Serial #"));
    headings.text({StatusX, 0.5, StatusW, LineH}, QStringLiteral("Status"));
    headings.text({ShippedX, 0.5, ShippedW, LineH}, QStringLiteral("Shipped")).aligned(Align::Right);
    // The dealer's first row is of its first group: headings only when that group holds items.
    headings.beforePrint = [](BandContext& context) {
        return context.row().value(QStringLiteral("GroupHasItems")).toBool();
    };
    m_report->groups.push_back(std::move(dealer));

    ReportGroup group;
    group.field = QStringLiteral("GroupIdCode");
    Band& line = group.header;
    line.name = QStringLiteral("group");
    line.shown(LineH);
    line.field({SeriesX, 0, SeriesW, LineH}, QStringLiteral("IvDescription")).bold();
    line.field({RcvdX, 0, RcvdW, LineH}, QStringLiteral("IvRcvdDate")).italic();
    // Joins the first and last serials, so 1001 and 1500 give "1001 - 1500". Each item's own
    // serial prints below it in the same column.
    line.computed({SerialX, 0, SerialW, LineH},
                  [](const Row& r) {
                      return text(r, "IvSerialBeg") + QStringLiteral(" - ") + text(r, "IvSerialEnd");
                  })
        .named(QStringLiteral("range"))
        .italic();
    line.field({ShippedX, 0, ShippedW, LineH}, QStringLiteral("IvCount")).italic().aligned(Align::Right);
    // A dealer row with no group has a null GroupIdCode, and this check skips the group line for
    // it.
    line.beforePrint = [](BandContext& context) { return present(context, "GroupIdCode"); };
    m_report->groups.push_back(std::move(group));

    Band& item = m_report->detail;
    item.name = QStringLiteral("item");
    item.shown(LineH);
    item.field({SerialX, 0, SerialW, LineH}, QStringLiteral("IvSerial"));
    item.field({StatusX, 0, StatusW, LineH}, QStringLiteral("StatStr"));
    // Rows without DetailIdCode stand for a dealer or a group alone and print no item line.
    item.beforePrint = [](BandContext& context) { return present(context, "DetailIdCode"); };

    // The CSV carries the dealer name on every line but neither the group's serial range nor its
    // IvCount.
    m_report->csvColumns = {
        {QStringLiteral("Dealer"), [](const Row& r) { return text(r, "Name"); }},
        {QStringLiteral("Series"), [](const Row& r) { return text(r, "IvDescription"); }},
        {QStringLiteral("Received"), [](const Row& r) { return text(r, "IvRcvdDate"); }},
        {QStringLiteral("Serial #"), [](const Row& r) { return text(r, "IvSerial"); }},
        {QStringLiteral("Status"), [](const Row& r) { return text(r, "StatStr"); }},
    };
}

} // namespace brl
