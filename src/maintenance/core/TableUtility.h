#pragma once

#include "toolkit/core/Progress.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace brl {

struct WorkingDirs;

// The table utility: checks and rebuilds one table file (an SQLite file holding one table named
// like the file) without the program's connection, which is closed meanwhile (the clerk is
// logged off). A file is read as hostile: through a read-only connection, row by row, so that a
// damaged page costs only the rows on it. Nothing on disk is changed by reading or verifying;
// a rebuild writes the new table into a file of its own and moves it into place only when it
// is complete, keeping the original as the backup table.

// What verify finds, worst first wins.
enum VerifyStatus : int {
    VerifySound = 0,        // no damage
    VerifyIndexes = 1,      // only indexes are damaged or missing: the rows are whole
    VerifyData = 2,         // pages of the rows cannot all be read, or keys repeat
    VerifyStructure = 3,    // the table's own structure cannot be read: borrow a sound one
    VerifyUnrepairable = 4, // not a table file, or its rows cannot be found at all
};

// One line of the error table.
struct TableErrorRow {
    int code = 0;
    int level = 0; // the status this error alone gives
    QString message;
};

// Error codes written into the error table.
namespace TableErrorCode {
inline constexpr int IndexEntries = 101;    // an index does not match the rows
inline constexpr int IndexMissing = 102;    // an index of the table is not in the file
inline constexpr int FreePages = 103;       // pages lost to no table: harmless, a rebuild drops them
inline constexpr int PageDamaged = 201;     // a page of the rows cannot be read
inline constexpr int KeyOrder = 202;        // keys out of order or repeated
inline constexpr int FileShort = 203;       // the file ends before its last page
inline constexpr int StructureUnreadable = 301;
inline constexpr int FieldsDiffer = 302;
inline constexpr int NotATableFile = 401;
inline constexpr int TableNotFound = 402;
} // namespace TableErrorCode

// The properties shown in " 2. Table Information ".
struct TableProperties {
    QString tableName;          // the table inside the file
    qint64 recordCount = 0;     // the rows that can be read
    int fieldCount = 0;
    int recordSize = 0;         // bytes a row takes in the fixed layout of its declared types
    bool passwordProtected = false; // table files carry no passwords
    int auxPasswords = 0;
    bool headerValid = false;   // the structure could be read and the silent verify is under 3
};

// The structure a rebuild gives the new table: the file's own statements, or a sound table's.
struct TableStructure {
    QString tableName;
    QString createTable;     // CREATE TABLE under tableName
    QStringList indexes;     // CREATE INDEX statements
    QStringList others;      // triggers
    QStringList fields;      // names in order
    QStringList declaredTypes;
    int keyField = -1;       // the column that is the row's own number (rowid), -1 when none
};

// What a rebuild did.
struct RebuildResult {
    qint64 rowsRecovered = 0;
    qint64 keyViolations = 0;    // rows moved to the key-violation table
    qint64 problems = 0;         // rows moved to the problems table
    qint64 rowsHeld = 0;         // the rows the table is known to have held: its own count where
                                 // its pages read, else the entries of its fullest index
    qint64 rowsSalvaged = 0;     // rows read straight from pages the table's tree no longer reaches
    qint64 rowsUnreadable = 0;   // rows lost: held but neither recovered nor set aside
    QStringList unreadableRanges; // "ids 120 to 187"
    QString backupFile;          // where the original now is
    QString keyViolationFile;    // empty when nothing went there
    QString problemsFile;
};

// Record size of a declared type in the fixed layout: CHAR(n) n, INTEGER 4, DATE 4,
// TIMESTAMP 8, BOOLEAN 1.
int fieldBytes(const QString& declaredType);

// The table's properties and its verify status, read together (the silent verify of a table
// choice). Throws Error "Table not found." when there is no such file.
struct TableCheck {
    TableProperties properties;
    int status = VerifySound;
    std::vector<TableErrorRow> errors;
};
TableCheck checkTable(const QString& path, const Progress& progress = {});

// Writes the errors into an error table file (fields "Error Code", "Error Level",
// "Error Message"), replacing an earlier error table of the same name, which the utility owns.
void writeErrorTable(const QString& path, const std::vector<TableErrorRow>& errors);
std::vector<TableErrorRow> readErrorTable(const QString& path);
// Deletes an error table and its companion files (journal), if there.
void dropErrorTable(const QString& path);

// The structure kept in a table file; throws Error when it cannot be read.
TableStructure readStructure(const QString& path);

// Where a rebuild puts things.
struct RebuildPlan {
    QString tablePath;
    QString backupPath;       // the original is moved here (a free name is chosen beside it
                              // when an earlier backup holds it)
    QString keyViolationPath; // rejected rows, each table under its own name inside
    QString problemsPath;
    QString borrowedFrom;     // empty: the table's own structure
};

// Names a rebuild gives its files beside the table, so that whatever a rebuild cut off left
// there is recognised and carried through or removed.
inline constexpr auto RebuiltSuffix = ".rebuilt";   // the new table until it takes the table's place
inline constexpr auto SwapSuffix = ".swap";         // the record of the swap under way
inline constexpr auto BorrowedSuffix = ".borrowed"; // a copy read through a borrowed structure

// Rebuilds the table: every readable row goes into a new file built from the structure; rows
// whose key repeats go to the key-violation table, rows whose values do not fit their fields to
// the problems table. Progress counts rows; a cancelled or failed rebuild leaves every file as
// it was and throws (Cancelled or Error). Rows the table's tree no longer reaches (a damaged root
// or inner page) are read straight from the file's pages.
//
// The new table takes the table's place by trading names with it in one step, after a record
// beside the table has noted where the original goes; where the file system cannot trade names,
// the record carries the moment between moving the original away and moving the new table in.
RebuildResult rebuildTable(const RebuildPlan& plan, const Progress& progress = {});

// Carries through a rebuild of the table that was cut off during its swap (as its record says),
// or removes the new file of one cut off before the swap. Returns a line for the clerk when a
// swap was finished or undone, else empty. Throws Error when it cannot (a journal beside the
// files, a record that cannot be read): the files are then left as they are.
QString finishInterruptedRebuild(const QString& tablePath);

// The start's part: every table of both data folders, before any table is opened. Returns the
// lines for the clerk (what was finished, what could not be).
QStringList RecoverInterruptedRebuilds(const WorkingDirs& dirs);

// One index as index regeneration reports it.
struct IndexState {
    QString name;   // "Primary" for the key
    bool outOfDate = false;
    bool missing = false; // an index the program's table has that the file lacks
};

// The indexes of a table and whether each is out of date (the file's integrity check names it,
// or the program's table has it and the file does not).
std::vector<IndexState> indexStates(const QString& path, const Progress& progress = {});
// Regenerates every index (REINDEX) and creates the missing ones, in one transaction.
void regenerateIndexes(const QString& path, const Progress& progress = {});

} // namespace brl
