/*
 * Holds the helpers that each vault report uses to frame its page, along with TVaultReport's run
 * methods. FrameVaultReport sets the page style with no title band, so a report then adds its
 * title through VaultTitleBand or VaultPageHeader, both built from vaultTitle. job, preview and
 * print each call the subclass's rows() afresh.
 */
#include "reports/VaultRptFrame.h"

#include "toolkit/ReportStyle.h"

namespace brl {

namespace {
constexpr double FooterLine = 5;
constexpr double TitleHeight = 9; // room for 18 points

// The title centred in Arial 18, in the band the place gives.
ReportTitleStyle vaultTitle(TitlePlace place, double bandHeight) {
    ReportTitleStyle title;
    title.place = place;
    title.bandHeight = bandHeight;
    title.top = 0.5;
    title.height = TitleHeight;
    return title;
}
} // namespace

void FrameVaultReport(Report& report, const QString& title, double margin, bool pageNumberInFooter) {
    ReportStyle style;
    style.margin = margin;
    style.title.place = TitlePlace::None;
    style.footer.height = 7;
    style.footer.ruleAt = 0.3;
    style.footer.lineHeight = FooterLine;
    style.footer.printedWidth = 90;
    style.footer.pageNumber = pageNumberInFooter;
    FrameReport(report, title, style);
}

Band& VaultTitleBand(Report& report, double height) {
    return FrameTitle(report, vaultTitle(TitlePlace::FirstPage, height));
}

Band& VaultPageHeader(Report& report) {
    // The band starts TitleHeight + 2 = 11 mm tall; VaultHeaderRule resets the height once the
    // report has added its own lines.
    ReportTitleStyle title = vaultTitle(TitlePlace::EveryPage, TitleHeight + 2);
    title.bandName = QStringLiteral("pageHeader");
    Band& band = FrameTitle(report, title);
    // The title spans the page, so it stays centred on it; the page number sits over its end.
    const double width = report.page.contentWidth();
    // With 9.9 mm margins on Letter, the content width is 196.1 mm, so the page number box runs
    // from 161.1 to 196.1 mm, 3 mm below the band's top.
    band.pageNumber({width - 35, 3, 35, FooterLine}, QStringLiteral("Page "))
        .named(QStringLiteral("page"))
        .aligned(Align::Right);
    return band;
}

void VaultHeaderRule(const Report& report, Band& band, double height) {
    band.height = height;
    // For a height of 18 the rule is drawn 0.3 mm thick at 17.5 mm.
    band.rule(0, height - 0.5, report.page.contentWidth(), height - 0.5, 0.3);
}

ReportElement& column(Band& band, const QRectF& rect, const QString& heading, const QString& field) {
    // The lambda captures the field name by value, so the element does not depend on the caller's
    // string after this returns.
    return band.computed(rect, [field](const Row& row) { return displayText(row.value(field)); })
        .named(heading);
}

TVaultReport::TVaultReport(TDM1& dm) : m_dm(dm) {}

TVaultReport::~TVaultReport() = default;

ReportJob TVaultReport::job() const {
    return ReportDefinition::job(rows());
}

void TVaultReport::preview(QWidget* parent) const {
    ReportDefinition::preview(rows(), parent);
}

void TVaultReport::print(QWidget* parent) const {
    ReportDefinition::print(rows(), parent);
}

} // namespace brl
