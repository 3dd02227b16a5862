/*
 * Formats and parses dates as fixed mm/dd/yyyy text and times in the C locale, and joins or splits
 * the two at the first blank for date-times.
 */
#include "toolkit/Dates.h"

#include <QLocale>

namespace brl {

namespace {
// AM/PM markers must not follow the desktop's language.
const QLocale& cLocale() {
    static const QLocale c = QLocale::c();
    return c;
}
} // namespace

QString formatDate(const QDate& date) {
    return date.isValid() ? date.toString(QLatin1String(ShortDateFormat)) : QString();
}

QDate parseDate(const QString& text) {
    return QDate::fromString(text.trimmed(), QLatin1String(ShortDateFormat));
}

QString formatTime(const QTime& time) {
    return cLocale().toString(time, QLatin1String(LongTimeFormat));
}

QTime parseTime(const QString& text) {
    return cLocale().toTime(text.trimmed(), QLatin1String(LongTimeFormat));
}

QString formatDateTime(const QDateTime& moment) {
    const QString date = formatDate(moment.date());
    // Midnight drops the time, so a date-only value round-trips: parseDateTime reads text without
    // a blank as that date at 00:00.
    if (moment.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + formatTime(moment.time());
}

QDateTime parseDateTime(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        const QDate date = parseDate(trimmed);
        return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
    }
    const QDate date = parseDate(trimmed.left(blank));
    // Everything after the first blank is the time; e.g. "03/15/2005 2:07:09 PM" gives "2:07:09
    // PM". Either part failing to parse gives an invalid date-time.
    const QTime time = parseTime(trimmed.mid(blank + 1));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace brl
