#include "reports/VltRtnRpt.h"

#include "reports/core/VaultReportQueries.h"
#include "reports/VltQtrlRpt.h"
#include "toolkit/ReportLayout.h"

namespace brl {

namespace {
constexpr double LineH = 5;
// Eight serials of eleven Courier New characters at 11 points take 88 x 2.33 mm: the line
// runs on into the right margin rather than cut the last serial.
constexpr double PackedWidth = 205;
} // namespace

TrptVaultRtn::TrptVaultRtn(TDM1& dm, const QDate& from, const QDate& to)
    : TVaultReport(dm), m_from(from), m_to(to) {
    Report& r = *m_report;
    FrameVaultReport(r, VaultTitles::Returns, 9.9, false);
    r.printIfEmpty = false;
    const double width = r.page.contentWidth();
    Band& header = VaultPageHeader(r);
    header.text({0, 10.5, width, 6}, dateRangeLine(from, to))
        .named(QStringLiteral("dates"))
        .aligned(Align::Center)
        .family(QStringLiteral("Courier New"))
        .size(12);
    header.text({0, 17.5, width, 5.5}, QStringLiteral("PLATE: Type (Class 'A')"))
        .named(QStringLiteral("plate"));
    VaultHeaderRule(r, header, 24.5);

    Band& line = r.detail;
    line.name = QStringLiteral("serials");
    line.shown(LineH);
    line.field({0, 0, PackedWidth, LineH}, QStringLiteral("Line"))
        .family(QStringLiteral("Courier New"))
        .size(11);

    // The total shows on the last page only, once every row has been read.
    Band& footer = r.pageFooter;
    footer.text({width - 70, 1.5, 70, 5}, QString()).named(QStringLiteral("total")).aligned(Align::Right);
    footer.beforePrint = [seen = m_seen](BandContext& context) {
        context.setText(QStringLiteral("total"),
                        context.atEnd() ? QStringLiteral("Total Returned: ") + QString::number(*seen)
                                        : QString());
        return true;
    };
}

RowOpener TrptVaultRtn::rows() const {
    return [opener = classAReturnRows(m_dm, series(), m_from, m_to), seen = m_seen]() {
        return packSerials(opener(), seen);
    };
}

} // namespace brl
