/*
 * Thin wrappers over the toolkit's ISO date functions, plus a column reader for SQLite results.
 */
#include "store/SqlValues.h"

#include "toolkit/core/Dates.h"

namespace brl {

QString sqlDate(const QDate& date) { return formatIsoDate(date); }

QString sqlTimestamp(const QDateTime& moment) { return formatIsoTimestamp(moment); }

QDate dateFromSql(const QString& text) { return parseIsoDate(text); }

QDateTime timestampFromSql(const QString& text) { return parseIsoTimestamp(text); }

QString columnText(const SQLite::Column& column) {
    if (column.isNull())
        return {};
    // Decoded by the column's byte count, not up to a terminating zero.
    return QString::fromUtf8(column.getText(), column.getBytes());
}

} // namespace brl
