#pragma once

#include "store/Schema.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace SQLite {
class Database;
}

namespace brl {

class Connection;

// The eleven table files on one connection: the first file opened is its main database and
// every other file is attached under its table name, so SQL names tables plainly ("IvMaster").
// The rollback journal makes a transaction across files atomic.
class TableFiles {
public:
    // Points at the two folders (each ending in '/'); nothing is opened.
    TableFiles(QString appDir, QString tablesDir);
    ~TableFiles();
    TableFiles(const TableFiles&) = delete;
    TableFiles& operator=(const TableFiles&) = delete;

    // The tables of one folder, in their order: a missing file is created (table, then its
    // indexes one by one), an existing one is used as it is, then the table is opened. Stops
    // at the first table that cannot be created and returns false, creating and opening none
    // of the rest. An error while opening an existing file (damaged, locked, an index missing)
    // is thrown; the tables this call opened are closed again first.
    bool open(TableFolder folder);
    void close(TableFolder folder);

    bool allOpen(TableFolder folder) const;
    bool isOpen(const QString& table) const;
    // Files created by the last open, and the reason the last creation failed.
    const QStringList& createdFiles() const { return m_created; }
    const QString& creationError() const { return m_creationError; }

    // The connection; throws while no table is open.
    Connection& connection();
    SQLite::Database& db();

private:
    bool openTables(const std::vector<const TableDef*>& tables);
    bool createTableFile(const TableDef& table, const QString& path);
    void attach(const TableDef& table, const QString& path);
    void verify(const TableDef& table, const QString& schema);
    void closeTable(const QString& table);
    void dropConnection();
    QString folderOf(const TableDef& table) const;

    QString m_appDir, m_tablesDir;
    std::unique_ptr<Connection> m_connection;
    SQLite::Database* m_db = nullptr; // the connection's database while one is open
    QString m_mainTable;   // the table whose file is the connection's main database
    QStringList m_open;    // tables open now
    QStringList m_created;
    QString m_creationError;
};

// The tables of one folder in the order they are opened.
std::vector<const TableDef*> tablesIn(TableFolder folder);

} // namespace brl
