#pragma once

#include "store/Schema.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace SQLite {
class Database;
}

namespace brl {

class Connection;
struct WorkingDirs;

// The file-system calls that look for table files and move a new one into place. Tests
// replace them to make a look fail the way a network drive or a damaged disk does.
struct FileCalls {
    // lstat (follow false) or stat (follow true): 0 and the file's mode, or the errno.
    std::function<int(const QByteArray& path, bool follow, unsigned& mode)> status;
    // Gives a file a new name that must not exist yet: 0, or the errno (EEXIST when taken).
    std::function<int(const QByteArray& from, const QByteArray& to)> moveNoReplace;
};

// The calls in use.
const FileCalls& fileCalls();

// Installs replacement calls for its lifetime and puts the previous ones back afterwards.
class InstallFileCalls {
public:
    explicit InstallFileCalls(FileCalls calls);
    ~InstallFileCalls();
    InstallFileCalls(const InstallFileCalls&) = delete;
    InstallFileCalls& operator=(const InstallFileCalls&) = delete;

private:
    FileCalls m_previous;
};

// Where one table's file is.
struct TableLocation {
    const TableDef* table = nullptr;
    QString path;         // the file as found (its own letter case), or where a new one goes
    bool present = false;
    bool journal = false; // a journal lies beside it: a change was left unfinished
};

// Looks for a table's file in its folder. A file whose name differs only in letter case is
// found too. Only "no such file" in a folder that can be read counts as missing; any other
// failure to look, a link to nowhere, something that is not a file, several files differing
// only in case, or a journal left beside a missing file throws Error naming the file.
TableLocation locateTable(const TableDef& table, const QString& folder);

// The eleven table files on one connection: the first file opened is its main database and
// every other file is attached under its table name, so SQL names tables plainly ("IvMaster").
// The rollback journal makes a transaction across files atomic.
//
// Nothing already on disk is ever removed or replaced: a new file is made under a temporary
// name beside its place and moved there only if the place is still free. A table made anew
// numbers its rows above every id the other tables still refer to, so an old history row never
// attaches to a new item.
//
// The pages of every table are checked at the first open of a folder on each day, and
// whenever a journal beside a table of the folder shows that the last session ended in the
// middle of a change. A damaged table stays open for reading; every write into it fails with a
// message naming the file and Table Maintenance.
class TableFiles {
public:
    // Points at the two folders (each ending in '/'); nothing is opened.
    TableFiles(QString appDir, QString tablesDir);
    ~TableFiles();
    TableFiles(const TableFiles&) = delete;
    TableFiles& operator=(const TableFiles&) = delete;

    // The table files of both folders that are missing, full paths in the order of opening;
    // throws Error as locateTable does.
    QStringList missingFiles() const;

    // The tables of one folder, in their order: a missing file is created (table, indexes,
    // row numbering), an existing one is checked and used as it is, then the table is opened.
    // Stops at the first table that cannot be created and returns false, creating and opening
    // none of the rest; what the failed creation made is removed. An error while looking for
    // or opening an existing file (unreachable, read-only, not a table file, an index missing)
    // is thrown; the tables this call opened are closed again first.
    bool open(TableFolder folder);
    void close(TableFolder folder);

    bool allOpen(TableFolder folder) const;
    bool isOpen(const QString& table) const;
    // Files created by the last open, and the reason the last creation failed.
    const QStringList& createdFiles() const { return m_created; }
    const QString& creationError() const { return m_creationError; }
    // Open tables whose file was found damaged (full paths).
    QStringList damagedFiles() const;

    // The connection; throws while no table is open.
    Connection& connection();

    // The small file beside the profile tables that remembers the day of the last page check
    // of each folder.
    static constexpr auto CheckStateFile = "TableCheck.ini";

private:
    enum class Creation { Made, FoundMeanwhile, Failed };
    Creation createTableFile(const TableDef& table, const QString& path);
    void attach(const TableDef& table, const QString& path);
    void verify(const TableDef& table, const QString& schema);
    // Looks through every page of an open table; a damaged one is kept for reading only.
    void checkPagesOf(const TableDef& table, const QString& path);
    void guardAgainstWrites(const TableDef& table, const QString& schema, const QString& path);
    void closeTable(const QString& table);
    void dropConnection();
    QString folderOf(const TableDef& table) const;
    QString schemaOf(const QString& table) const;
    QDate lastPageCheck(TableFolder folder) const;
    void rememberPageCheck(TableFolder folder) const;

    QString m_appDir, m_tablesDir;
    std::unique_ptr<Connection> m_connection;
    SQLite::Database* m_db = nullptr; // the connection's database while one is open
    QString m_mainTable;   // the table whose file is the connection's main database
    QStringList m_open;    // tables open now
    QMap<QString, QString> m_damaged; // open tables found damaged: their files
    QStringList m_created;
    QString m_creationError;
};

// The tables of one folder in the order they are opened.
std::vector<const TableDef*> tablesIn(TableFolder folder);

// Makes the next log-on look through every page of both folders whatever day it last did so:
// for whatever replaced or repaired table files behind its back (table repair, restore).
// Throws Error when that cannot be noted, since the next log-on would then trust the files.
void MarkTablesForRecheck(const WorkingDirs& dirs);

// Commits on this connection stop waiting for the disk, for every table file open on it: only
// for a data folder being built that is thrown away whole when the build is cut off.
void CommitWithoutDiskSync(Connection& connection);

} // namespace brl
