/*
 * Opens the program's small SQLite side files behind the store's Connection and checks a database
 * file for rows; every open waits up to BusyWaitMs for a lock held elsewhere.
 */
#include "store/SideFile.h"

#include "store/Query.h"

#include <SQLiteCpp/Database.h>

namespace brl {

namespace {
constexpr int BusyWaitMs = 3000;
}

std::unique_ptr<Connection> OpenSideFile(const QString& fileName, SideFileAccess access) {
    // Neither flag includes creating, so a missing file fails to open.
    const int flags =
        access == SideFileAccess::Read ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE;
    return std::make_unique<Connection>(
        std::make_unique<SQLite::Database>(fileName.toStdString(), flags, BusyWaitMs));
}

bool SideFileHasTable(Connection& connection, const QString& table) {
    return connection.database().tableExists(table.toStdString());
}

bool DatabaseFileHoldsRows(const QString& fileName) {
    SQLite::Database db(fileName.toStdString(), SQLite::OPEN_READONLY, BusyWaitMs);
    // The underscore is escaped because LIKE treats it as a wildcard.
    SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                 "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (tables.executeStep()) {
        // A name from the file is quoted as an identifier, never pasted as SQL.
        const std::string quoted =
            "\"" + QString::fromStdString(tables.getColumn(0).getString())
                       .replace(QLatin1Char('"'), QLatin1String("\"\""))
                       .toStdString() +
            "\"";
        SQLite::Statement rows(db, "SELECT 1 FROM " + quoted + " LIMIT 1");
        // Stops at the first row; a file with no tables, or only empty ones, gives false.
        if (rows.executeStep())
            return true;
    }
    return false;
}

} // namespace brl
