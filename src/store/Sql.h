#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace brl {

// How values travel between the program and the table files. Dates are kept as ISO text
// ("2005-03-15", timestamps "2005-03-15 14:07:09") so they sort and compare in SQL; booleans
// are 0 and 1. Every value reaches SQL as a bound parameter, never pasted into the text.

QString sqlDate(const QDate& date);              // empty for an invalid date
QString sqlTimestamp(const QDateTime& moment);   // empty for an invalid moment
QDate dateFromSql(const QString& text);          // takes the date part of a timestamp too
QDateTime timestampFromSql(const QString& text); // a bare date reads as midnight

QString columnText(const SQLite::Column& column); // NULL reads as empty text

// Binds one value at a 1-based parameter: a null or invalid QVariant, an empty string, an
// invalid date binds NULL; dates bind as ISO text, booleans as 0/1.
void bindValue(SQLite::Statement& statement, int index, const QVariant& value);
// Binds values at parameters 1, 2, ...
void bindValues(SQLite::Statement& statement, const QVariantList& values);

// The column's value: NULL gives an invalid QVariant, integers qlonglong, reals double,
// text QString.
QVariant columnValue(const SQLite::Column& column);

} // namespace brl
