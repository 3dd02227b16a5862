/*
 * Converts between Qt date values and the program's two text forms: the fixed mm/dd/yyyy display
 * form with a C-locale 12-hour clock, and the ISO text the tables keep. Display parsing demands
 * the exact format, while parseTypedDate accepts the looser shapes a clerk types and widens
 * two-digit years through widenYear. ISO reading tries a digit-by-digit path on the exact stored
 * shapes and falls back to format-driven parsing for anything else. settleLocalTimeZone is
 * separate startup work.
 */
#include "toolkit/core/Dates.h"

#include <QLocale>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <ctime>

namespace brl {

namespace {
// AM/PM markers must not follow the desktop's language.
const QLocale& cLocale() {
    // Built once on first use and shared by formatTime and parseTime.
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

int widenYear(int year) {
    constexpr int FirstYear = 1910;
    if (year < 0 || year > 99)
        return year;
    // The century comes from FirstYear, giving 1900: year 45 becomes 1945, while year 5 gives
    // 1905, which is below 1910 and so becomes 2005.
    const int century = FirstYear / 100 * 100;
    const int widened = century + year;
    return widened < FirstYear ? widened + 100 : widened;
}

QDate parseTypedDate(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    const auto digits = [](const QString& part, qsizetype from, qsizetype to) {
        if (part.size() < from || part.size() > to)
            return false;
        return std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
    };
    const QString month = parts[0].trimmed(), day = parts[1].trimmed(), year = parts[2].trimmed();
    // Year lengths of two or four digits pass; "3/5/205" is refused rather than read as year 205.
    if (!digits(month, 1, 2) || !digits(day, 1, 2) || !digits(year, 2, 4) || year.size() == 3)
        return {};
    const int fullYear = year.size() == 2 ? widenYear(year.toInt()) : year.toInt();
    // An impossible date such as 2/30/2005 gives an invalid QDate, which callers treat like bad
    // text.
    return QDate(fullYear, month.toInt(), day.toInt());
}

QString formatTime(const QTime& time) {
    return cLocale().toString(time, QLatin1String(LongTimeFormat));
}

QTime parseTime(const QString& text) {
    return cLocale().toTime(text.trimmed(), QLatin1String(LongTimeFormat));
}

QString formatDateTime(const QDateTime& moment) {
    const QString date = formatDate(moment.date());
    // Only an exact 00:00:00 drops the time; parseDateTime reads a date without a time back as
    // midnight, so the round trip holds.
    if (moment.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + formatTime(moment.time());
}

QDateTime parseDateTime(const QString& text) {
    const QString trimmed = text.trimmed();
    // The first blank splits date from time; "03/15/2005 2:07:09 PM" gives the date "03/15/2005"
    // and the time "2:07:09 PM", whose own blank stays with the time.
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        const QDate date = parseDate(trimmed);
        return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
    }
    const QDate date = parseDate(trimmed.left(blank));
    const QTime time = parseTime(trimmed.mid(blank + 1));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QString formatIsoDate(const QDate& date) {
    return date.isValid() ? date.toString(QLatin1String(IsoDateFormat)) : QString();
}

QString formatIsoTimestamp(const QDateTime& moment) {
    return moment.isValid() ? moment.toString(QLatin1String(IsoTimestampFormat)) : QString();
}

namespace {

// The number in text[from, from + count), or -1 unless all of them are digits.
int isoDigits(const QString& text, int from, int count) {
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        // Builds the value from left to right, so "0315" gives 315; callers check the text's
        // length before calling, since there is no bounds check here.
        n = n * 10 + (c - u'0');
    }
    return n;
}

} // namespace

// The tables' own text ("yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss") is read digit by digit: grids and
// bulk reads parse tens of thousands of dates, and a format-driven parse cost more than the
// rest of the row. Anything else takes the general parse.
QDate parseIsoDate(const QString& text) {
    if (text.size() >= 10 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-')) {
        // A non-digit makes isoDigits return -1, which makes the date invalid, so such text falls
        // through to the general parse instead of being misread.
        const QDate date(isoDigits(text, 0, 4), isoDigits(text, 5, 2), isoDigits(text, 8, 2));
        if (date.isValid())
            return date;
    }
    // The general parse trims first and keeps only the first ten characters, so " 2005-03-15 " and
    // a timestamp's date part both read.
    return QDate::fromString(text.trimmed().left(10), QLatin1String(IsoDateFormat));
}

QDateTime parseIsoTimestamp(const QString& text) {
    // The fast path takes only the exact 19-character shape; "2005-03-15 14:07:09" gives
    // 2005-03-15 at 14:07:09.
    if (text.size() == 19 && (text[10] == QLatin1Char(' ') || text[10] == QLatin1Char('T')) &&
        text[13] == QLatin1Char(':') && text[16] == QLatin1Char(':')) {
        const QDate date = parseIsoDate(text);
        const QTime time(isoDigits(text, 11, 2), isoDigits(text, 14, 2), isoDigits(text, 17, 2));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    const QString trimmed = text.trimmed();
    const QDate date = parseIsoDate(trimmed);
    if (!date.isValid())
        return {};
    if (trimmed.size() <= 10)
        return QDateTime(date, QTime(0, 0));
    const QChar between = trimmed.at(10);
    if (between != QLatin1Char(' ') && between != QLatin1Char('T'))
        return {};
    const QString time = trimmed.mid(11);
    // Taking eight characters drops any fraction: "14:07:09.250" reads as 14:07:09.
    QTime clock = QTime::fromString(time.left(8), QStringLiteral("hh:mm:ss"));
    // The hh:mm form is tried only when the time part is exactly five characters long.
    if (!clock.isValid() && time.size() == 5)
        clock = QTime::fromString(time, QStringLiteral("hh:mm"));
    if (!clock.isValid())
        return {};
    return QDateTime(date, clock);
}

void settleLocalTimeZone() {
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // The file the C library reads when TZ is unset: the zone stays the same.
    qputenv("TZ", ":/etc/localtime");
    // tzset makes the C library read the new TZ now, before any conversion.
    tzset();
}

} // namespace brl
