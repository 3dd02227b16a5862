/*
 * Lays out the dealer listing on the shared dealer-report frame, using its heading and line
 * heights. Bold captions sit on a silver band, and each row prints one detail line with the dealer
 * name and four contact fields.
 */
#include "reports/rptdlrlst.h"

#include "reports/DealerReportFrame.h"

namespace brl {

namespace {

using dealerreport::HeadingH;
using dealerreport::LineH;

// Columns across the 195.9 mm between the margins: 35 characters of name, 25 of contact, 20 of
// title, 15 of phone, 4 of extension.
constexpr double NameX = 1, NameW = 66;
// Each column starts 1 mm past the end of the one before it (1 + 66 = 67, so the next starts at
// 68; 117 + 38 = 155, so the next starts at 156). The extension column ends at 186 + 9.9 = 195.9,
// the right margin.
constexpr double ContactX = 68, ContactW = 48;
constexpr double TitleX = 117, TitleW = 38;
constexpr double PhoneX = 156, PhoneW = 29;
constexpr double ExtX = 186, ExtW = 9.9;

} // namespace

const QString TrptDlrList::Title = QStringLiteral("Qel Agency Dealer Listing");

TrptDlrList::TrptDlrList() {
    FrameDealerReport(*m_report, Title);

    Band& headings = m_report->columnHeader;
    headings.name = QStringLiteral("headings");
    headings.shown(HeadingH);
    // The heading band has the same height and silver background as the frame's other dealer
    // reports, from dealerreport::HeadingH and SilverBand.
    headings.background = SilverBand;
    headings.text({NameX, 0.5, NameW, LineH}, QStringLiteral("DEALER NAME")).bold();
    headings.text({ContactX, 0.5, ContactW, LineH}, QStringLiteral("CONTACT")).bold();
    headings.text({TitleX, 0.5, TitleW, LineH}, QStringLiteral("TITLE")).bold();
    headings.text({PhoneX, 0.5, PhoneW, LineH}, QStringLiteral("PHONE")).bold();
    headings.text({ExtX, 0.5, ExtW, LineH}, QStringLiteral("EXT")).bold();

    Band& line = m_report->detail;
    line.name = QStringLiteral("dealer");
    line.shown(LineH);
    line.field({NameX, 0, NameW, LineH}, QStringLiteral("Name"));
    line.field({ContactX, 0, ContactW, LineH}, QStringLiteral("ContactName"));
    line.field({TitleX, 0, TitleW, LineH}, QStringLiteral("ContactTitle"));
    line.field({PhoneX, 0, PhoneW, LineH}, QStringLiteral("ContactPhone"));
    line.field({ExtX, 0, ExtW, LineH}, QStringLiteral("ContactExt"));
}

} // namespace brl
