/*
 * Builds the dealer shipping-label report from a detail band as tall as the whole page body, so
 * each row takes a page of its own. The band holds two identical framed labels whose seven lines
 * are computed from the row's fields in 24-point bold Arial. addLabel draws one label at a given
 * top under a name prefix, so the items of the top and bottom copies differ only by that prefix.
 */
#include "shipping/rptShipLabel.h"

#include "shipping/core/PackListQueries.h"

namespace brl {

namespace {

constexpr double Width = 190.5;
constexpr double PageH = 279.4 - 2 * 12.7; // the whole body: one row per page
constexpr double LabelH = 117;
// The body is 279.4 - 25.4 = 254, and 254 - 2 * 117 leaves 20 between the two labels.
constexpr double Gap = PageH - 2 * LabelH;
constexpr double Frame = 1.5;  // mm: a thick frame
constexpr double Inset = 6;
constexpr double LineH = 10.5; // 24 point lines

// Gives the field's text as stored, without trimming.
QString field(const Row& row, const char* name) { return row.value(QLatin1String(name)).toString(); }

void addLabel(Band& band, double top, const QString& prefix) {
    band.box({0, top, Width, LabelH}, Frame).named(prefix + QStringLiteral("frame"));
    const QRectF line(Inset, 0, Width - 2 * Inset, LineH);
    // Line n sits 4 + n * 10.5 below the label's top, so the last line (n = 6) starts at 67 and
    // ends at 77.5, well inside the label's 117.
    const auto at = [&](int n) { return line.translated(0, top + 4 + n * LineH); };
    const auto add = [&](int n, const QString& name, std::function<QString(const Row&)> compute) {
        // Returns the added item, so the caller can still set its alignment, as the id line does.
        return &band.computed(at(n), std::move(compute)).named(prefix + name);
    };
    add(0, QStringLiteral("id"), [](const Row& row) {
        return QStringLiteral(" ID# ") + field(row, "AgencyID");
    })->aligned(Align::Right);
    add(1, QStringLiteral("name"), [](const Row& row) { return field(row, "Name"); });
    add(2, QStringLiteral("address1"), [](const Row& row) { return field(row, "Address1"); });
    add(3, QStringLiteral("address2"), [](const Row& row) { return field(row, "Address2"); });
    add(4, QStringLiteral("city"), [](const Row& row) {
        return field(row, "City") + QLatin1Char(' ') + field(row, "State") + QLatin1Char(' ') +
               field(row, "Zip");
    });
    add(5, QStringLiteral("sched"), [](const Row& row) {
        return QStringLiteral("SCHED ") + field(row, "SchedCode") + QStringLiteral(" / ") +
               field(row, "County");
    });
    // The wording of the route line is left to routeLine, which receives the row's Route text.
    add(6, QStringLiteral("route"), [](const Row& row) { return routeLine(field(row, "Route")); });
}

} // namespace

const QString TrptShipLabel::Title = QStringLiteral("Shipping Labels");

TrptShipLabel::TrptShipLabel() {
    Report& r = *m_report;
    r.title = Title;
    r.page.setMargins(12.7);
    r.page.bodyFont = ReportFont{QStringLiteral("Arial"), 24, true};
    r.printIfEmpty = true;

    Band& labels = r.detail;
    labels.name = QStringLiteral("labels");
    labels.shown(PageH);
    addLabel(labels, 0, QStringLiteral("top_"));
    addLabel(labels, LabelH + Gap, QStringLiteral("bottom_"));
}

} // namespace brl
