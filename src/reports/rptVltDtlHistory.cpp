/*
 * Builds the item history report and the helper that formats its time column. The title the
 * history window gives is passed to FrameListReport, together with a "Printed " label and 12. The
 * date column is a computed item: it runs historyMoment on each row's IvModDate instead of
 * printing the raw value. The other three columns print their fields as they come.
 */
#include "reports/rptVltDtlHistory.h"

#include "reports/ReportFrame.h"
#include "toolkit/core/Dates.h"

namespace brl {

namespace {

// Columns across the 190.5 mm between the margins.
constexpr double DateX = 0, DateW = 52;
// The date column ends at 52 and the location column runs from 54 to 126. Status runs from 128 to
// 168, and the clerk column runs from 170 to the right margin at 190.5.
constexpr double PlaceX = 54, PlaceW = 72;
constexpr double StatusX = 128, StatusW = 40;
constexpr double ClerkX = 170, ClerkW = 20.5;
constexpr double LineH = 5.5;

} // namespace

const QStringList TVltDtlHistoryRpt::Fields{QStringLiteral("IvModDate"),
                                            QStringLiteral("DealerNameStr"),
                                            QStringLiteral("StatStr"), QStringLiteral("IvClerk")};

// Date-time and date values are formatted directly. Any other value is trimmed and formatted as a
// date-time only if it parses. Text that does not parse prints as it is, so "n/a" stays "n/a", and
// a null value gives an empty string.
QString historyMoment(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime)
        return formatDateTime(value.toDateTime());
    if (value.typeId() == QMetaType::QDate)
        return formatDate(value.toDate());
    const QString text = value.toString().trimmed();
    // The tables keep "yyyy-mm-dd hh:mm:ss" (or a bare date).
    const QDateTime moment = parseIsoTimestamp(text);
    return moment.isValid() ? formatDateTime(moment) : text;
}

TVltDtlHistoryRpt::TVltDtlHistoryRpt(const QString& title) {
    Band& headings = FrameListReport(*m_report, title, LineH, QStringLiteral("Printed "), 12);
    headings.text({DateX + 1, 0.5, DateW, LineH}, QStringLiteral("Date/Time")).bold();
    headings.text({PlaceX, 0.5, PlaceW, LineH}, QStringLiteral("Location")).bold();
    headings.text({StatusX, 0.5, StatusW, LineH}, QStringLiteral("Status")).bold();
    headings.text({ClerkX, 0.5, ClerkW, LineH}, QStringLiteral("Clerk ID")).bold();

    Band& line = m_report->detail;
    line.name = QStringLiteral("history");
    line.shown(LineH);
    line.computed({DateX + 1, 0, DateW, LineH},
                  [](const Row& row) { return historyMoment(row.value(QStringLiteral("IvModDate"))); })
        .named(QStringLiteral("IvModDate"));
    line.field({PlaceX, 0, PlaceW, LineH}, QStringLiteral("DealerNameStr"));
    line.field({StatusX, 0, StatusW, LineH}, QStringLiteral("StatStr"));
    line.field({ClerkX, 0, ClerkW, LineH}, QStringLiteral("IvClerk"));
}

} // namespace brl
