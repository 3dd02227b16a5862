/*
 * Builds the dealer audit report from a ReportStyle that repeats a 13-point title on every page
 * and leaves the page number out of the footer. The page header carries the page number on its
 * own. The column header is a grey band of underlined 9-point captions. Each detail row prints the
 * series description, the received date, the series and four status counts. A child band under
 * each detail line prints an empty gap only when that row's SeriesChange field is true, which is
 * what separates one series from the next.
 */
#include "reports/rptDealerAudit.h"

#include "toolkit/ReportLayout.h"
#include "toolkit/ReportStyle.h"

namespace brl {

namespace {

// Columns across the 190.5 mm between the half-inch margins; counts flush right.
constexpr double DescX = 1, DescW = 62;
// The count columns abut with no gap (126 + 16 = 142, then 142.5 + 16 = 158.5). Skipped ends at
// 174.5 + 16 = 190.5, the right margin. The text columns keep 1 mm between them (1 + 62 = 63, then
// 64).
constexpr double RcvdX = 64, RcvdW = 20;
constexpr double SeriesX = 85, SeriesW = 40;
constexpr double AvailableX = 126, AvailableW = 16;
constexpr double MissingX = 142.5, MissingW = 16;
constexpr double DamagedX = 158.5, DamagedW = 16;
constexpr double SkippedX = 174.5, SkippedW = 16;
constexpr double LineH = 4.5;
const QColor HeadingGrey(238, 238, 238);

} // namespace

const QString TqrDealerAudit::Title =
    QStringLiteral("AVAILABLE, MISSING, DAMAGED, SKIPPED INVENTORY REPORT");

TqrDealerAudit::TqrDealerAudit() {
    Report& report = *m_report;
    ReportStyle style;
    style.title.place = TitlePlace::EveryPage;
    style.title.bandHeight = 10;
    style.title.height = 7;
    // The 18-point title of the other reports would not fit this long one across the page.
    style.title.points = 13;
    style.title.bold = true;
    style.footer.height = 6.5;
    style.footer.lineHeight = LineH;
    style.footer.printedPrefix = QStringLiteral("PRINTED:");
    style.footer.pageNumber = false; // it heads the page instead
    FrameReport(report, Title, style);
    report.page.bodyFont.pointSize = 9;
    report.printIfEmpty = true;
    // The content width is read after FrameReport has framed the page. The page-number box spans
    // width - 30 to width, so its right-aligned text ends flush with the right edge.
    const double width = report.page.contentWidth();

    Band& header = report.pageHeader;
    header.pageNumber({width - 30, 2.5, 30, LineH}, QStringLiteral("PAGE:"))
        .named(QStringLiteral("page"))
        .aligned(Align::Right);

    Band& headings = report.columnHeader;
    headings.name = QStringLiteral("headings");
    headings.shown(6);
    headings.background = HeadingGrey;
    // Every caption shares the band's 0.75 mm top offset, the underline and the 9-point size. Only
    // the position, width, text and alignment differ between calls.
    const auto heading = [&headings](double x, double w, const char* caption, Align align) {
        headings.text({x, 0.75, w, LineH}, QString::fromLatin1(caption)).underline().size(9).aligned(align);
    };
    heading(DescX, DescW, "INVENTORY TYPE", Align::Left);
    heading(RcvdX, RcvdW, "RCVD", Align::Left);
    heading(SeriesX, SeriesW, "SERIES", Align::Left);
    heading(AvailableX, AvailableW, "Available", Align::Right);
    heading(MissingX, MissingW, "Missing", Align::Right);
    heading(DamagedX, DamagedW, "Damaged", Align::Right);
    heading(SkippedX, SkippedW, "Skipped", Align::Right);

    Band& line = report.detail;
    line.name = QStringLiteral("line");
    line.shown(LineH);
    line.field({DescX, 0, DescW, LineH}, QStringLiteral("SeriesDesc")).named(QStringLiteral("qrlSeriesDesc"));
    line.field({RcvdX, 0, RcvdW, LineH}, QStringLiteral("RcvdDate")).named(QStringLiteral("qrlRcvdDate"));
    line.field({SeriesX, 0, SeriesW, LineH}, QStringLiteral("Series")).named(QStringLiteral("qrlSeries"));
    line.field({AvailableX, 0, AvailableW, LineH}, QStringLiteral("Available"))
        .named(QStringLiteral("qrlAvailable")).aligned(Align::Right);
    line.field({MissingX, 0, MissingW, LineH}, QStringLiteral("Missing"))
        .named(QStringLiteral("qrlMissing")).aligned(Align::Right);
    line.field({DamagedX, 0, DamagedW, LineH}, QStringLiteral("Damaged"))
        .named(QStringLiteral("qrlDamaged")).aligned(Align::Right);
    line.field({SkippedX, 0, SkippedW, LineH}, QStringLiteral("Skipped"))
        .named(QStringLiteral("qrlSkipped")).aligned(Align::Right);
    // An empty line of the same height between one series and the next.
    Band& gap = line.child(QStringLiteral("seriesGap"), LineH);
    // The gap prints only for rows whose SeriesChange is true. For any other row, including one
    // that has no such field, toBool on the invalid QVariant gives false and the gap is skipped.
    gap.beforePrint = [](BandContext& context) {
        return context.row().value(QStringLiteral("SeriesChange")).toBool();
    };
}

} // namespace brl
