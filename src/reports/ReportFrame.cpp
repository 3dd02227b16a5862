#include "reports/ReportFrame.h"

namespace brl {

Band& FrameListReport(Report& report, const QString& title, double lineHeight,
                      const QString& printedPrefix, double titlePoints) {
    report.title = title;
    report.page.setMargins(12.7);
    report.printIfEmpty = true;
    const double width = report.page.contentWidth();

    report.titleBand.name = QStringLiteral("title");
    report.titleBand.shown(12)
        .text({0, 1, width, 8}, title)
        .named(QStringLiteral("title"))
        .aligned(Align::Center)
        .bold()
        .size(titlePoints);

    Band& headings = report.columnHeader;
    headings.name = QStringLiteral("headings");
    headings.shown(6.5);
    headings.background = SilverBand;

    Band& footer = report.pageFooter;
    footer.name = QStringLiteral("footer");
    footer.shown(8);
    footer.rule(0, 0.5, width, 0.5, 0.3);
    footer.printedDateTime({0, 1.5, 100, lineHeight}, printedPrefix)
        .named(QStringLiteral("printed"));
    footer.pageNumber({width - 40, 1.5, 40, lineHeight}, QStringLiteral("Page "))
        .named(QStringLiteral("page"))
        .aligned(Align::Right);
    return headings;
}

} // namespace brl
