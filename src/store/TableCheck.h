#pragma once

#include "store/Schema.h"

#include <QString>

namespace SQLite {
class Database;
}

namespace brl {

// What keeps a table file from serving as the table: the table missing, a declared index
// missing or on another field, a field missing or of another declared type, another key.
// Empty when the file holds the table as declared. schema names the attached database
// ("main" for a file opened on its own). The log-on opens no file that fails it, and a restore
// puts back no file that fails it.
QString tableFileProblem(SQLite::Database& db, const QString& schema, const TableDef& table);

} // namespace brl
