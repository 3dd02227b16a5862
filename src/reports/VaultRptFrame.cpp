#include "reports/VaultRptFrame.h"

#include "toolkit/ReportPreview.h"

namespace brl {

namespace {
constexpr double FooterLine = 5;
constexpr double TitleHeight = 9; // room for 18 points
} // namespace

void FrameVaultReport(Report& report, const QString& title, double margin, bool pageNumberInFooter) {
    report.title = title;
    report.page = PageSetup{};
    report.page.setMargins(margin);
    report.footerOnLastPage = true;
    const double width = report.page.contentWidth();

    Band& footer = report.pageFooter;
    footer.name = QStringLiteral("footer");
    footer.shown(7);
    footer.rule(0, 0.3, width, 0.3, 0.3);
    footer.printedDateTime({0, 1.5, 90, FooterLine}).named(QStringLiteral("printed"));
    if (pageNumberInFooter)
        footer.pageNumber({width - 40, 1.5, 40, FooterLine}, QStringLiteral("Page "))
            .named(QStringLiteral("page"))
            .aligned(Align::Right);
}

Band& VaultTitleBand(Report& report, double height) {
    Band& band = report.titleBand;
    band.name = QStringLiteral("title");
    band.shown(height);
    band.text({0, 0.5, report.page.contentWidth(), TitleHeight}, report.title)
        .named(QStringLiteral("title"))
        .aligned(Align::Center)
        .size(Report::TitlePointSize);
    return band;
}

Band& VaultPageHeader(Report& report) {
    Band& band = report.pageHeader;
    band.name = QStringLiteral("pageHeader");
    const double width = report.page.contentWidth();
    band.shown(TitleHeight + 2);
    // The title spans the page, so it stays centred on it; the page number sits over its end.
    band.text({0, 0.5, width, TitleHeight}, report.title)
        .named(QStringLiteral("title"))
        .aligned(Align::Center)
        .size(Report::TitlePointSize);
    band.pageNumber({width - 35, 3, 35, FooterLine}, QStringLiteral("Page "))
        .named(QStringLiteral("page"))
        .aligned(Align::Right);
    return band;
}

void VaultHeaderRule(const Report& report, Band& band, double height) {
    band.height = height;
    band.rule(0, height - 0.5, report.page.contentWidth(), height - 0.5, 0.3);
}

ReportElement& column(Band& band, const QRectF& rect, const QString& heading, const QString& field) {
    return band.computed(rect, [field](const Row& row) { return displayText(row.value(field)); })
        .named(heading);
}

TVaultReport::TVaultReport(TDM1& dm) : m_dm(dm), m_report(std::make_shared<Report>()) {}

TVaultReport::~TVaultReport() = default;

ReportJob TVaultReport::job() const {
    return ReportJob{m_report, rows(), {}};
}

void TVaultReport::preview(QWidget* parent) const {
    ReportPreview::preview(job(), parent);
}

void TVaultReport::print(QWidget* parent) const {
    printReport(job(), 1, false, parent);
}

} // namespace brl
