/*
 * Fills the list-report frame from a ReportStyle: an 8 mm title at 1 mm from the top and a footer
 * at the caller's line height. Unlike the dealer reports, it prints even without rows, and it
 * returns a 6.5 mm silver headings band.
 */
#include "reports/ReportFrame.h"

#include "toolkit/ReportStyle.h"

namespace brl {

Band& FrameListReport(Report& report, const QString& title, double lineHeight,
                      const QString& printedPrefix, double titlePoints) {
    ReportStyle style;
    style.title.top = 1;
    style.title.height = 8;
    style.title.points = titlePoints;
    style.title.bold = true;
    style.footer.lineHeight = lineHeight;
    style.footer.printedPrefix = printedPrefix;
    FrameReport(report, title, style);
    report.printIfEmpty = true;

    Band& headings = report.columnHeader;
    headings.name = QStringLiteral("headings");
    headings.shown(6.5);
    headings.background = SilverBand;
    return headings;
}

} // namespace brl
