#pragma once

#include "store/Sql.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace brl {

// Values in and out of SQLite statements, for the store itself (its statement interface, row
// mapping and table-file checks); everything else goes through store/Query.h.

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
