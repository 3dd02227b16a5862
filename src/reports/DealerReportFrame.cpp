#include "reports/DealerReportFrame.h"

namespace brl {

void FrameDealerReport(Report& report, const QString& title) {
    report.title = title;
    report.page.setMargins(10);
    report.printIfEmpty = false;
    report.footerOnLastPage = true;
    const double width = report.page.contentWidth();

    report.titleBand.name = QStringLiteral("title");
    report.titleBand.shown(12)
        .text({0, 1, width, 9}, title)
        .named(QStringLiteral("title"))
        .aligned(Align::Center)
        .size(Report::TitlePointSize);

    Band& footer = report.pageFooter;
    footer.name = QStringLiteral("footer");
    footer.shown(7);
    footer.rule(0, 0.5, width, 0.5, 0.3);
    footer.printedDateTime({0, 1.5, 100, dealerreport::LineH}).named(QStringLiteral("printed"));
    footer.pageNumber({width - 40, 1.5, 40, dealerreport::LineH}, QStringLiteral("Page "))
        .named(QStringLiteral("page"))
        .aligned(Align::Right);
}

void DealerNameBand(Band& band) {
    band.name = QStringLiteral("dealer");
    band.shown(6.5);
    band.background = Qt::black;
    band.field({1, 0.5, 150, 5.5}, QStringLiteral("Name")).bold().colored(Qt::white);
}

} // namespace brl
