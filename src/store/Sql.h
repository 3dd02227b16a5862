#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace brl {

// How values travel between the program and the table files. Dates are kept as ISO text
// ("2005-03-15", timestamps "2005-03-15 14:07:09") so they sort and compare in SQL; booleans
// are 0 and 1. Every value reaches SQL as a bound parameter, never pasted into the text
// (Query::bind binds them).

QString sqlDate(const QDate& date);              // empty for an invalid date
QString sqlTimestamp(const QDateTime& moment);   // empty for an invalid moment
QDate dateFromSql(const QString& text);          // takes the date part of a timestamp too
QDateTime timestampFromSql(const QString& text); // a bare date reads as midnight

} // namespace brl
