/*
 * Lays out the DMV label report as one detail band holding two stacked copies of the same framed
 * label. Each copy has the name, two address lines and a computed city, state and zip line, all in
 * bold 24-point type. The report prints a page even when there are no rows.
 */
#include "shipping/rptShipDmvLabel.h"

namespace brl {

namespace {

constexpr double LabelH = 62;
constexpr double Gap = 16;
constexpr double LineH = 10; // 24-point lines
constexpr double Frame = 1.2; // a thick frame

// Each part is trimmed before it is joined, so padded values leave no wide gaps. An empty part
// still leaves its separating space.
QString text(const Row& row, const char* field) {
    return displayText(row.value(QLatin1String(field))).trimmed();
}

} // namespace

const QString TrptShipDmvLabel::Title = QStringLiteral("DMV Labels");

TrptShipDmvLabel::TrptShipDmvLabel() {
    Report& report = *m_report;
    report.title = Title;
    report.page.setMargins(12.7);
    report.page.bodyFont.bold = true;
    report.page.bodyFont.pointSize = 24;
    report.printIfEmpty = true;
    const double width = report.page.contentWidth();

    // Two labels and the gap take more than half the page: each office gets a page of its own.
    Band& labels = report.detail;
    labels.name = QStringLiteral("labels");
    labels.shown(2 * LabelH + Gap);
    for (int copy = 0; copy < 2; ++copy) {
        // The second copy starts at 62 + 16 = 78, so the band's height of 2 * 62 + 16 = 140 covers
        // both copies.
        const double top = copy * (LabelH + Gap);
        // The second copy's frame and city line get "_2" added to their names, which keeps them
        // apart from the first copy's.
        const QString suffix = copy == 0 ? QString() : QStringLiteral("_2");
        labels.box({0, top, width, LabelH}, Frame).named(QStringLiteral("frame") + suffix);
        // Lines start 8 below the label's top and step by 10: the fields sit at 8, 18 and 28 and
        // the city line at 38, so all of them end inside the label's height of 62.
        double y = top + 8;
        for (const char* field : {"Name", "Address1", "Address2"}) {
            labels.field({8, y, width - 16, LineH}, QLatin1String(field));
            y += LineH;
        }
        labels.computed({8, y, width - 16, LineH},
                        [](const Row& r) {
                            return text(r, "City") + QLatin1Char(' ') + text(r, "State") +
                                   QLatin1Char(' ') + text(r, "Zip");
                        })
            .named(QStringLiteral("cityLine") + suffix);
    }
}

} // namespace brl
