/*
 * Keeps the applied-file records in a table beside IvOrders, in whichever schema holds IvOrders,
 * and creates that table on the first record. Records are read back in id order. Finishing a
 * record first checks that the reports folder still holds the exact recorded bytes. It then
 * appends the log text only if the log does not already end with it, removes or trims the file,
 * and deletes the record last. A failure at any step therefore leaves the record in place for the
 * next try. FinishAppliedFiles runs FinishAppliedFile over every listed record and reports the
 * ones that took a step.
 */
#include "store/AppliedFiles.h"

#include "store/Query.h"
#include "store/Sql.h"
#include "toolkit/core/AutoLog.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/FileJoin.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace brl {

namespace {

constexpr auto OrdersTable = "IvOrders";

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// The schema the order table's file is attached under: its table name, or "main" when it is
// the connection's first file.
QString ordersSchema(Connection& connection) {
    {
        Query attached(connection, QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = ?"));
        attached.bind(1, QStringLiteral("IvOrders"));
        if (attached.next())
            return QStringLiteral("IvOrders");
    }
    // Otherwise the order table must be in the main file itself. If it is in neither place,
    // nothing can be recorded.
    Query main(connection, QStringLiteral("SELECT 1 FROM main.sqlite_master "
                                          "WHERE type = 'table' AND name = ?"));
    main.bind(1, QStringLiteral("IvOrders"));
    if (!main.next())
        throw Error(QStringLiteral("The order table IvOrders.db is not open"));
    return QStringLiteral("main");
}

QString qualified(const QString& schema) {
    // The schema name is quoted, so "main" and an attached name are handled alike, for example
    // "IvOrders".IvHostApplied.
    return QStringLiteral("\"%1\".%2").arg(schema, QLatin1String(AppliedFilesTable));
}

bool recordTableExists(Connection& connection, const QString& schema) {
    // The check reads the given schema's own sqlite_master rather than main's, so a table in an
    // attached file is found.
    Query q(connection, QStringLiteral("SELECT 1 FROM \"%1\".sqlite_master "
                                       "WHERE type = 'table' AND name = ?")
                            .arg(schema));
    q.bind(1, QLatin1String(AppliedFilesTable));
    return q.next();
}

// The file's bytes when it is the one recorded (same size, same digest); empty optional when
// it is gone or another file.
std::optional<QByteArray> recordedContent(const QString& path, const AppliedFile& file) {
    QFile f(path);
    // A missing file is no error here: its step was done already.
    if (!f.exists())
        return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the file %1: %2").arg(shown(path), f.errorString()));
    // The size is compared before anything is read, so a file of another size is never read in
    // full.
    if (f.size() != file.size)
        return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read the file %1: %2").arg(shown(path), f.errorString()));
    // The same size with a different digest means another file of that name, and it is left alone.
    if (contentDigest(bytes) != file.sha256)
        return std::nullopt;
    return bytes;
}

// Whether the log already ends with the text as its own lines: a step cut off after the
// append and before the file went.
bool logEndsWith(const QString& path, const QString& text) {
    // The tail searched for is the text followed by CRLF, as Latin-1 bytes.
    const QByteArray tail = (text + QLatin1String("\r\n")).toLatin1();
    QFile log(path);
    // A log that cannot be opened, or that is shorter than the tail, counts as not ending with it,
    // so the caller appends the text.
    if (!log.open(QIODevice::ReadOnly) || log.size() < tail.size())
        return false;
    if (!log.seek(log.size() - tail.size()))
        return false;
    return log.read(tail.size()) == tail;
}

} // namespace

QByteArray contentDigest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

void RecordAppliedFile(Connection& connection, AppliedFile& file) {
    // The schema is looked up on each call, because the order file may be attached or may be the
    // main file.
    const QString schema = ordersSchema(connection);
    if (!recordTableExists(connection, schema)) {
        Query create(connection,
                     QStringLiteral("CREATE TABLE %1 (IdCode INTEGER PRIMARY KEY, Kind CHAR(8), "
                                    "FileName CHAR(64), FileSize INTEGER, Sha256 CHAR(64), "
                                    "Records INTEGER, ByteOffset INTEGER, AppliedAt TIMESTAMP, "
                                    "LogName CHAR(64), LogText TEXT)")
                         .arg(qualified(schema)));
        create.exec();
    }
    // A time already set by the caller is kept; otherwise the record gets the current time.
    if (!file.appliedAt.isValid())
        file.appliedAt = QDateTime::currentDateTime();
    Query insert(connection,
                 QStringLiteral("INSERT INTO %1 (Kind, FileName, FileSize, Sha256, Records, "
                                "ByteOffset, AppliedAt, LogName, LogText) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                     .arg(qualified(schema)));
    // The digest is stored as text. AppliedFiles turns it back into bytes with toLatin1, which
    // loses nothing because a hex digest is plain ASCII.
    insert.bindAll({file.kind, file.fileName, file.size, QString::fromLatin1(file.sha256),
                    file.records, file.offset, file.appliedAt, file.logName, file.logText});
    insert.exec();
    // The new IdCode is written back into the caller's record, so that record can later be
    // finished and deleted by its id.
    file.id = connection.lastInsertId();
}

QList<AppliedFile> AppliedFiles(Connection& connection, const QString& kind) {
    QList<AppliedFile> files;
    const QString schema = ordersSchema(connection);
    // A missing table means nothing was ever recorded, so the result is an empty list rather than
    // an error.
    if (!recordTableExists(connection, schema))
        return files;
    Query q(connection,
            QStringLiteral("SELECT IdCode, Kind, FileName, FileSize, Sha256, Records, ByteOffset, "
                           "AppliedAt, LogName, LogText FROM %1 ORDER BY IdCode")
                .arg(qualified(schema)));
    while (q.next()) {
        AppliedFile file;
        file.id = q.integer64(0);
        file.kind = q.text(1);
        file.fileName = q.text(2);
        file.size = q.integer64(3);
        file.sha256 = q.text(4).toLatin1();
        file.records = q.integer(5);
        file.offset = q.integer64(6);
        file.appliedAt = timestampFromSql(q.text(7));
        file.logName = q.text(8);
        file.logText = q.text(9);
        // Records are filtered by kind here rather than in the SQL; an empty kind keeps every
        // record.
        if (kind.isEmpty() || file.kind == kind)
            files.append(file);
    }
    return files;
}

bool FinishAppliedFile(Connection& connection, const AppliedFile& file, const QString& reportsDir,
                       const QString& logsDir) {
    bool stepped = false;
    // A record naming a folder is no record of ours: its file is never touched.
    if (file.fileName.isEmpty() || file.fileName.contains(QLatin1Char('/')) ||
        file.fileName.contains(QLatin1Char('\\')) || file.fileName.startsWith(QLatin1Char('.')))
        throw Error(QStringLiteral("The record of an applied host file names \"%1\", which is no "
                                   "host file.").arg(file.fileName));
    // reportsDir is joined to the name with no separator added, so it must already end in one.
    const QString path = reportsDir + file.fileName;
    if (const std::optional<QByteArray> bytes = recordedContent(path, file)) {
        stepped = true;
        // The log step needs both a log name and log text; if either is empty, the step is
        // skipped.
        if (!file.logText.isEmpty() && !file.logName.isEmpty()) {
            const TAutoLog log(file.logName, logsDir, false);
            // Skipping the append when the log already ends with the text keeps a retry after a
            // crash from writing the text twice.
            if (!logEndsWith(log.fullName(), file.logText))
                log.AppendLogBytes(file.logText.toLatin1());
        }
        // An offset at or past the size means every byte was applied; for example, offset 500 of a
        // 500-byte file removes the file.
        if (file.offset >= file.size) {
            if (!QFile::remove(path))
                throw Error(QStringLiteral("The file %1 was applied but cannot be removed: %2")
                                .arg(shown(path), QFile(path).errorString()));
        } else {
            // The rest goes beside the file and takes its name in one step: the file never
            // holds less than its unapplied records.
            try {
                // The rest is taken from the bytes read for the digest check, starting at the
                // offset: offset 300 of a 500-byte file keeps 200 bytes.
                WriteFileInPlace(path, bytes->mid(file.offset));
            } catch (const Error& e) {
                // The error is rewrapped so its message names the file and the number of applied
                // records. The throw skips the delete below, so the record stays.
                throw Error(QStringLiteral("The file %1 was applied up to record %2 but cannot be "
                                           "cut down to the rest: %3")
                                .arg(shown(path))
                                .arg(file.records)
                                .arg(e.message()));
            }
        }
    }
    // The record is deleted whether or not the file was there, because a file that is gone or
    // differs needs no step. The schema is looked up again for this statement.
    Query remove(connection, QStringLiteral("DELETE FROM %1 WHERE IdCode = ?")
                                 .arg(qualified(ordersSchema(connection))));
    remove.bind(1, file.id);
    remove.exec();
    return stepped;
}

QStringList FinishAppliedFiles(Connection& connection, const QString& reportsDir,
                               const QString& logsDir, const QString& kind) {
    QStringList finished;
    for (const AppliedFile& file : AppliedFiles(connection, kind)) {
        // Records whose file was gone or differed were deleted by FinishAppliedFile and are left
        // out of the answer.
        if (!FinishAppliedFile(connection, file, reportsDir, logsDir))
            continue;
        // The same offset test as in FinishAppliedFile picks which message fits what was done to
        // the file.
        if (file.offset >= file.size)
            finished << QStringLiteral("%1: its %2 record(s) were applied already; the file was "
                                       "removed.")
                            .arg(file.fileName)
                            .arg(file.records);
        else
            finished << QStringLiteral("%1: its first %2 record(s) were applied already; the "
                                       "file now holds the rest.")
                            .arg(file.fileName)
                            .arg(file.records);
    }
    return finished;
}

} // namespace brl
