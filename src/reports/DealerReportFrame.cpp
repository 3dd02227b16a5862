/*
 * Sets up the frame the dealer reports share, with 10 mm margins, a 7 mm footer and no pages
 * without rows, and the black band that prints a dealer's name in white.
 */
#include "reports/DealerReportFrame.h"

#include "toolkit/ReportStyle.h"

namespace brl {

void FrameDealerReport(Report& report, const QString& title) {
    ReportStyle style;
    style.margin = 10;
    style.footer.height = 7;
    style.footer.lineHeight = dealerreport::LineH;
    FrameReport(report, title, style);
    report.printIfEmpty = false;
}

void DealerNameBand(Band& band) {
    band.name = QStringLiteral("dealer");
    band.shown(6.5);
    band.background = Qt::black;
    band.field({1, 0.5, 150, 5.5}, QStringLiteral("Name")).bold().colored(Qt::white);
}

} // namespace brl
