#pragma once

#include <QString>

#include <memory>

namespace brl {

class Connection;

// Small database files of the program's own beside the tables (the clerk accounts, the log-on
// attempts): each opened for one piece of work and reached through the store's statement
// interface (store/Query.h) like the tables, waiting up to three seconds for another copy of
// the program that holds it.
enum class SideFileAccess { Read, Write };
// Opens an existing file; throws when it cannot be opened.
std::unique_ptr<Connection> OpenSideFile(const QString& fileName, SideFileAccess access);
// Whether the file holds a table of that name.
bool SideFileHasTable(Connection& connection, const QString& table);

// Whether any table in the database file holds a row, read only, without attaching it as a
// table file (the log-on's test for a new installation). Throws when the file cannot be read.
bool DatabaseFileHoldsRows(const QString& fileName);

} // namespace brl
