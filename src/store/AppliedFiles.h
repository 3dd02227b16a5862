#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace brl {

class Connection;

// Host files whose records went into the tables (the order file, the status batch). Each is
// recorded in the same transaction as the rows it brought, so a process that dies between the
// commit and the file step leaves a record saying the file was applied: the next import,
// exchange or log-on finishes the file (removes it, or cuts it down to what was not applied)
// instead of applying it a second time. A file with no record was never committed and is
// applied again.
//
// The records live in a small table of their own inside the order table's file (IvOrders.db),
// beside IvOrders: every file SQLite lets one connection attach is taken by the eleven tables.
// The table is made by the first record, inside that record's transaction; a file without it
// simply has no records. A record is removed once its file step is done.
inline constexpr auto AppliedFilesTable = "IvHostApplied";
inline constexpr auto AppliedOrderFile = "order";
inline constexpr auto AppliedStatusBatch = "status";

struct AppliedFile {
    qint64 id = 0;
    QString kind;         // AppliedOrderFile or AppliedStatusBatch
    QString fileName;     // the file's name in the reports folder
    qint64 size = 0;      // of the whole file as it was read
    QByteArray sha256;    // hex digest of the whole content as it was read
    int records = 0;      // records applied
    qint64 offset = 0;    // bytes applied from the start; the file keeps only what follows
    QDateTime appliedAt;
    QString logName;      // a log in the logs folder that gets logText once the rows are in
    QString logText;      // bytes as Latin-1 characters, one each; empty: nothing to log
    // On a server, where every workstation's records are in one table: the workstation and
    // reports folder the file was applied from (AppliedFilePlace); unused on the table files.
    QString place;
};

// The place of a reports folder on this machine, as records on a server name it: only the
// workstation that applied a file finishes it, in its own folder.
QString AppliedFilePlace(const QString& reportsDir);

// On a server the records live in a table of that name beside the others, made with them
// (ServerTables) by this statement.
QString AppliedFilesServerCreateSql();
// Its columns, by their names on the server (lower case).
const QStringList& AppliedFilesServerColumns();

// Hex SHA-256 of a file's content.
QByteArray contentDigest(const QByteArray& bytes);

// Records a file as applied. Call it inside the transaction that writes the file's rows; the
// record table is created there when missing. Fills in the id.
void RecordAppliedFile(Connection& connection, AppliedFile& file);

// The files recorded as applied whose file step is not done yet, oldest first; those of one
// kind when `kind` is given, and on a server those of one place when `place` is given.
QList<AppliedFile> AppliedFiles(Connection& connection, const QString& kind = {},
                                const QString& place = {});

// The steps after the commit, each safe to repeat: when the reports folder still holds the very
// file that was applied (same size and digest), its log text is appended to the log unless the
// log already ends with it, then the file is removed (all of it applied) or replaced, through a
// temporary file, by its unapplied rest. A file that is gone or differs was finished already, or
// is another file: it is left alone. Last the record is removed. True when the file was there
// and took its step. Throws Error when a file cannot be read, written or removed; the record
// then stays for the next try.
bool FinishAppliedFile(Connection& connection, const AppliedFile& file, const QString& reportsDir,
                       const QString& logsDir);

// Finishes every recorded file (of one kind when `kind` is given) of this reports folder. Answers
// what was finished there, one text per file that still needed its step ("BRINVOrder: 20 records
// were already imported; the file was removed"); throws Error as FinishAppliedFile does.
QStringList FinishAppliedFiles(Connection& connection, const QString& reportsDir,
                               const QString& logsDir, const QString& kind = {});

} // namespace brl
