#pragma once

#include "maintenance/core/ZipBackup.h"
#include "toolkit/core/Progress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace brl {

class TDM1;
class Transaction;

// Rows of one table: read from its Paradox file, written into the program's table, refused.
struct ImportTableCount {
    QString file; // "IvDetail.db"
    qint64 read = 0;
    qint64 written = 0;
    qint64 refused = 0;
};

// A record left out, and why.
struct ImportRefusal {
    QString file;
    qint64 record = 0; // 1-based, in file order
    QString key;       // the row's id as the file gives it (empty when it has none)
    QString reason;
};

// One check of the imported rows and what it found.
struct ImportCheck {
    QString name;
    qint64 mismatches = 0;
    QStringList listed; // the first mismatches, one line each
};

// What an import did, for its report.
struct ImportResult {
    QString source;        // the folder read
    bool committed = false; // the rows are in the tables (false: the tables are as they were)
    QString backupArchive; // the backup made before tables with rows were replaced
    QList<ImportTableCount> tables; // the eleven, in the order of opening
    QList<ImportRefusal> refused;    // the first refusals (every one counts in `tables`)
    QList<ImportCheck> checks;
    QStringList notes;               // layout and code page remarks

    qint64 refusedRows() const;
};

// The backup an import makes before it replaces tables that hold rows: the data folder's
// table files into a zip archive, or with the tables on a database server, the server's dump of
// them (ServerBackup.h).
struct ImportBackup {
    BackupPlaces places;
    QString archive;   // the file written (importBackupName)
    QString serverUrl; // the server's URL with its password; empty on the table files
};
// "<archiveDir>BeforeImport-<yyyymmdd-hhmmss>.zip", or ".pgdump" with the tables on a server.
QString importBackupName(const QString& archiveDir, bool onServer);

// A table of the program that already holds rows.
struct TableRows {
    QString file;
    qint64 rows = 0;
};

struct ImportCalls {
    // Steps done and in all (records read); answering false cancels: the tables stay as they
    // were and Cancelled is thrown.
    Progress progress = noProgress();
    // Some of the eleven tables hold rows: true replaces every table (after a backup), false
    // stops the import with nothing changed (Cancelled). Unset answers false.
    std::function<bool(const QList<TableRows>&)> confirmReplace;
    // Every record has been read and some were refused: true keeps the import without them,
    // false leaves the tables as they were (the result still lists what was found). Unset keeps
    // the import.
    std::function<bool(const ImportResult&)> keepWithRefusals;
};

// How many refusals and mismatches a result lists one by one; the rest are counted.
inline constexpr int ImportListedLines = 5000;

// Brings an agency's eleven Paradox tables over: the profile tables from the source folder,
// the inventory tables from its TABLES subfolder (file and folder names in any letter case).
// Each file's fields must be those of the program's table (names without regard to case,
// types; an alpha field no shorter than the program's); a file that is missing, unreadable or
// laid out otherwise stops the import with a message naming it, before anything changes. The
// source is opened read-only.
//
// Every row keeps its id, so history, groups, orders and dealers stay linked, and numbering
// continues above the largest id the file held, handed out or that other tables still carry.
// Text becomes Unicode from the code page the file names; dates, timestamps, numbers and
// logical fields are mapped. A record with a text too wide for the program's field, a date
// that is none, bytes that are no text or an id already taken is refused and listed, never cut.
//
// All or nothing: the rows go into emptied tables in one transaction on the data module's
// connection (its tables open), kept open until commit() so the clerk can still decline the
// result; the cross-checks run inside it. Without commit() the tables stay as they were.
class TableImport {
public:
    // Opens every file and matches its fields; nothing changes. Throws Error.
    TableImport(const QString& sourceDir, TDM1& dm);
    ~TableImport();
    TableImport(const TableImport&) = delete;
    TableImport& operator=(const TableImport&) = delete;

    // The program's tables that hold rows now: importing replaces them.
    QList<TableRows> tablesHoldingRows() const;
    // Records to read in all.
    qint64 records() const;

    // Imports into the emptied tables. When tables hold rows (the caller asked the clerk), the
    // backup of them is made first (on a server from the server, never from the data folder's
    // files); a failed backup stops the import. Throws Error or Cancelled, the tables then as
    // they were.
    const ImportResult& run(const ImportBackup& backup, const Progress& progress = noProgress());
    // Keeps what run() wrote.
    void commit();
    const ImportResult& result() const { return m_result; }

private:
    struct Source;
    // The rows of every source into the emptied tables, inside the open transaction.
    void importAll(const Progress& progress);
    void importTable(Source& source, ImportTableCount& count, qint64& done,
                     const std::function<void()>& report);

    TDM1& m_dm;
    std::vector<Source> m_sources;
    ImportResult m_result;
    std::unique_ptr<Transaction> m_transaction;
};

// The whole import in one call, with the clerk's questions as callbacks (see ImportCalls):
// for the command line and the tests. Throws Error (nothing changed) or Cancelled.
ImportResult ImportTables(const QString& sourceDir, TDM1& dm, const ImportBackup& backup,
                          const ImportCalls& calls = {});

// The eleven Paradox files of a source folder, full paths in the order of opening; throws
// Error naming the first that is missing (or found twice in different letter case).
QStringList ParadoxSourceFiles(const QString& sourceDir);

} // namespace brl
