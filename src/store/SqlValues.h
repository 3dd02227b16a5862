#pragma once

#include "store/Sql.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace brl {

// Values out of SQLite statements, for the store itself (its statement interface and
// table-file checks); values go in through Query::bind; everything else goes through
// store/Query.h.

QString columnText(const SQLite::Column& column); // NULL reads as empty text

} // namespace brl
