/*
 * Builds the standard frame of a report from a style. FrameReport sets the title, paper and
 * margins first, then places the title element and the page footer. That order matters because
 * FrameTitle and FrameFooter size their elements from the page's content width, which reflects the
 * paper and margins only once they are set.
 */
#include "toolkit/ReportStyle.h"

namespace brl {

namespace {
constexpr double RuleWidth = 0.3;
// The page number box is flush with the right edge of the content: on Letter paper with 12.7 mm
// margins the content is 190.5 mm wide, so the box starts at 150.5.
constexpr double PageNumberWidth = 40;
constexpr double FooterTextTop = 1.5; // mm: under the rule, wherever it sits
} // namespace

void FrameReport(Report& report, const QString& title, const ReportStyle& style) {
    report.title = title;
    report.page.paper = style.paper;
    report.page.setMargins(style.margin);
    FrameTitle(report, style.title);
    FrameFooter(report, style.footer);
}

Band& FrameTitle(Report& report, const ReportTitleStyle& style) {
    const bool everyPage = style.place == TitlePlace::EveryPage;
    // Only EveryPage uses the page header. FirstPage and None both pick the title band, so None
    // still answers that band to the caller, untouched.
    Band& band = everyPage ? report.pageHeader : report.titleBand;
    if (style.place == TitlePlace::None)
        return band;
    band.name = !style.bandName.isEmpty() ? style.bandName
                : everyPage               ? QStringLiteral("header")
                                          : QStringLiteral("title");
    band.shown(style.bandHeight);
    band.text({0, style.top, report.page.contentWidth(), style.height}, report.title)
        .named(QStringLiteral("title"))
        .aligned(Align::Center)
        .bold(style.bold)
        .size(style.points);
    return band;
}

void FrameFooter(Report& report, const ReportFooterStyle& style) {
    const double width = report.page.contentWidth();
    report.footerOnLastPage = style.onLastPage;
    Band& footer = report.pageFooter;
    footer.name = QStringLiteral("footer");
    footer.shown(style.height);
    // A horizontal line across the full content width, ruleAt below the band's top.
    footer.rule(0, style.ruleAt, width, style.ruleAt, RuleWidth);
    if (style.printed)
        footer.printedDateTime({0, FooterTextTop, style.printedWidth, style.lineHeight}, style.printedPrefix)
            .named(QStringLiteral("printed"));
    if (style.pageNumber)
        footer.pageNumber({width - PageNumberWidth, FooterTextTop, PageNumberWidth, style.lineHeight},
                          QStringLiteral("Page "))
            .named(QStringLiteral("page"))
            .aligned(Align::Right);
}

} // namespace brl
