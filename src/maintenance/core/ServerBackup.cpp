/*
 * Copies the agency's schema on a PostgreSQL server to a file, and loads such a file back in, by
 * running pg_dump and pg_restore with the password passed in their environment rather than in the
 * URL. A backup is written by pg_dump under a temporary name beside the target. It is listed back
 * to check that every table is there, then synced and renamed into place. A restore first checks
 * the file the same way. It then opens one transaction, creates a fresh schema, reads pg_restore's
 * data script line by line and feeds each COPY block into the fresh schema's tables, checks row
 * counts and sequences, and finally swaps the fresh schema into the agency's name before COMMIT.
 * Tool, server and cancel failures come back as ZipResult statuses, not exceptions.
 */
#include "maintenance/core/ServerBackup.h"

#include "maintenance/core/ServerLink.h"
#include "store/AppliedFiles.h"
#include "store/Schema.h"
#include "store/ServerSql.h"
#include "store/ServerTables.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/FileOps.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace brl {

namespace {

// The total that backup and restore progress counts towards; also the file count a successful
// result reports.
constexpr int TableCount = 11;
// During a restore, progress is asked only once every this many copied rows, counted across all
// tables, so a cancel is noticed without a callback per row.
constexpr qint64 RowsPerReport = 2000;
// The COPY callback keeps adding rows until the chunk reaches this size, so a chunk may overshoot
// it by one row.
constexpr qsizetype CopyChunk = 256 * 1024;

QString schemaName() { return QLatin1String(ServerSchema); }

// A result carrying only a status and its message; every other field keeps ZipResult's defaults.
ZipResult failure(int status, const QString& detail) {
    ZipResult r;
    r.status = status;
    r.detail = detail;
    return r;
}

ZipResult aborted() {
    return failure(ZipStatus::Aborted, QStringLiteral("Cancelled: nothing was changed."));
}

// Throws Error when the tool is not on the search path; both jobs call it inside their try blocks
// and turn that into OtherFailure.
QString toolPath(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        throw Error(QStringLiteral("%1 is not installed (Debian's postgresql-client has it).").arg(name));
    return path;
}

// The password of the URL, for the tools' environment.
std::optional<QString> passwordOf(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.password().isEmpty())
        return parsed.password(QUrl::FullyDecoded);
    for (const auto& [key, value] : QUrlQuery(parsed).queryItems(QUrl::FullyDecoded))
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

// Starts from the program's own environment, so PATH and any other PG variables still reach the
// tools; urlForTools removed the password from the URL, so it travels only here.
QProcessEnvironment toolEnvironment(const QString& url) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (const std::optional<QString> password = passwordOf(url))
        environment.insert(QStringLiteral("PGPASSWORD"), *password);
    // The tools read dates and names as the dump wrote them, whatever the clerk's settings.
    environment.remove(QStringLiteral("PGOPTIONS"));
    return environment;
}

// A custom-format dump begins with these five bytes; a file that cannot be opened or is shorter
// counts as not a backup.
bool isServerBackup(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "PGDMP";
}

// Keeps at most the last six lines of a tool's trimmed output, enough for an error message.
QString lastLines(const QByteArray& text) {
    QStringList lines = QString::fromLocal8Bit(text).trimmed().split(QLatin1Char('\n'));
    while (lines.size() > 6)
        lines.removeFirst();
    return lines.join(QLatin1Char('\n'));
}

// The tables whose data a dump holds, by pg_restore's list of it.
QSet<QString> tablesInDump(const QString& file, QString& problem) {
    QProcess list;
    list.start(toolPath(QStringLiteral("pg_restore")), {QStringLiteral("--list"), file});
    if (!list.waitForFinished(120000) || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0) {
        problem = QStringLiteral("The file cannot be read as a server backup: ") +
                  lastLines(list.readAllStandardError());
        return {};
    }
    static const QRegularExpression entry(QStringLiteral("^\\d+; \\d+ \\d+ TABLE DATA (\\S+) (\\S+) "));
    QSet<QString> tables;
    for (const QByteArray& line : list.readAllStandardOutput().split('\n')) {
        const QRegularExpressionMatch m = entry.match(QString::fromUtf8(line));
        if (m.hasMatch() && m.captured(1) == schemaName())
            tables.insert(m.captured(2));
    }
    return tables;
}

// The tables a backup must hold, by their names on the server.
QStringList missingTables(const QSet<QString>& present) {
    QStringList missing;
    for (const TableDef& t : tableDefs())
        if (!present.contains(t.tableName().toLower()))
            missing << t.tableName();
    return missing;
}

// The lines a running tool writes, read as they come.
class ProcessLines {
public:
    explicit ProcessLines(QProcess& process) : m_process(process) {}
    bool next(QByteArray& line) {
        for (;;) {
            if (m_process.canReadLine()) {
                line = m_process.readLine();
                if (line.endsWith('\n'))
                    line.chop(1);
                return true;
            }
            if (m_process.state() == QProcess::NotRunning) {
                if (m_process.bytesAvailable() == 0)
                    return false;
                line = m_process.readAll(); // a last line cut off without its end
                return true;
            }
            m_process.waitForReadyRead(1000);
        }
    }

private:
    QProcess& m_process;
};

// The table of applied host files' records, by its name on the server.
QString appliedRecordsTable() { return QString::fromLatin1(AppliedFilesTable).toLower(); }

// A pointer into tableDefs() for a lower-case server name; null for any table that is not the
// program's, which the restore then skips.
const TableDef* tableOnServer(const QString& name) {
    for (const TableDef& t : tableDefs())
        if (t.tableName().toLower() == name)
            return &t;
    return nullptr;
}

// The grants of the old schema and its tables, as statements for the new one: the clerks'
// accounts keep their rights over the agency's tables. Names are quoted by the server.
QStringList grantsFor(ServerLink& server, const QString& newSchema) {
    QStringList statements;
    for (const QStringList& row : server.rows(
             QStringLiteral("SELECT format('GRANT %s ON SCHEMA %I TO %s', a.privilege_type, $2::text, "
                            "CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(r.rolname) END) "
                            "FROM pg_namespace n CROSS JOIN LATERAL aclexplode(n.nspacl) a "
                            "LEFT JOIN pg_roles r ON r.oid = a.grantee "
                            "WHERE n.nspname = $1 AND a.grantee <> n.nspowner"),
             {schemaName(), newSchema}))
        statements << row.value(0);
    for (const QStringList& row : server.rows(
             QStringLiteral("SELECT format('GRANT %s ON %s %I.%I TO %s', a.privilege_type, "
                            "CASE WHEN c.relkind = 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, $2::text, c.relname, "
                            "CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(r.rolname) END) "
                            "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "CROSS JOIN LATERAL aclexplode(c.relacl) a "
                            "LEFT JOIN pg_roles r ON r.oid = a.grantee "
                            "WHERE n.nspname = $1 AND c.relkind IN ('r', 'S') AND a.grantee <> c.relowner"),
             {schemaName(), newSchema}))
        statements << row.value(0);
    return statements;
}

} // namespace

QString serverBackupFilter() {
    return QStringLiteral("Server Backups (*.%1)").arg(QLatin1String(ServerBackupSuffix));
}

// archiveDir is joined to the name as it is, so it must end with a separator; the stamp is local
// time as yyyyMMdd-hhmmss.
QString defaultServerBackupName(const QString& archiveDir) {
    return archiveDir + QStringLiteral("Backup-%1.%2")
                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")),
                                 QLatin1String(ServerBackupSuffix));
}

// Removes the password from both the user part and the query, so it never appears on the tools'
// command line; toolEnvironment passes it as PGPASSWORD instead.
QString urlForTools(const QString& serverUrl) {
    QUrl parsed(serverUrl);
    parsed.setPassword(QString());
    QUrlQuery query(parsed);
    for (const auto& [key, value] : query.queryItems())
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            query.removeAllQueryItems(key);
    parsed.setQuery(query);
    return parsed.toString(QUrl::FullyEncoded);
}

ZipResult ServerBackupTo(const QString& serverUrl, const QString& file, const ServerJobProgress& progress) {
    const QFileInfo target(QFileInfo(file).absoluteFilePath());
    // An existing server backup at the target is replaced; anything else there is refused before
    // any work is done.
    if (target.exists() && (!target.isFile() || !isServerBackup(target.filePath())))
        return failure(ZipStatus::CannotAccess,
                       QStringLiteral("%1 is there and is not a server backup: it was left alone.")
                           .arg(QDir::toNativeSeparators(target.filePath())));
    if (!QDir().mkpath(target.absolutePath()))
        return failure(ZipStatus::CannotAccess, QStringLiteral("The folder %1 cannot be made.")
                                                    .arg(QDir::toNativeSeparators(target.absolutePath())));
    try {
        // Kept in the target's folder so the final rename stays on one file system. The file is
        // closed at once because pg_dump writes to it by name, and while auto-removal is on, every
        // early return deletes it.
        QTemporaryFile partial(target.absolutePath() + QStringLiteral("/.~") + target.fileName() +
                               QStringLiteral(".partial-XXXXXX"));
        if (!partial.open())
            return failure(ZipStatus::TempFileProblem, partial.errorString());
        partial.close();

        QProcess dump;
        dump.setProcessEnvironment(toolEnvironment(serverUrl));
        // With --file the dump goes to the file, so the channel read is standard error, where
        // --verbose reports each table.
        dump.setReadChannel(QProcess::StandardError);
        dump.start(toolPath(QStringLiteral("pg_dump")),
                   {QStringLiteral("--format=custom"), QStringLiteral("--schema=") + schemaName(),
                    QStringLiteral("--no-password"), QStringLiteral("--verbose"),
                    QStringLiteral("--file=") + partial.fileName(),
                    QStringLiteral("--dbname=") + urlForTools(serverUrl)});
        if (!dump.waitForStarted(30000))
            return failure(ZipStatus::OtherFailure, QStringLiteral("pg_dump did not start: ") + dump.errorString());
        // pg_dump says which table it is at; that is the progress.
        static const QRegularExpression atTable(QStringLiteral("dumping contents of table \"[^.\"]+\\.([^\"]+)\""));
        QByteArray said;
        int tables = 0;
        // Collects all of standard error for the failure message and counts the "dumping contents"
        // lines as tables done.
        const auto readSaid = [&] {
            while (dump.canReadLine()) {
                const QByteArray line = dump.readLine();
                said += line;
                const QRegularExpressionMatch m = atTable.match(QString::fromUtf8(line));
                if (m.hasMatch()) {
                    ++tables;
                    if (progress.table)
                        progress.table(m.captured(1), tables, TableCount);
                }
            }
        };
        for (;;) {
            // Polled about every 100 ms; false means cancel. The count is capped because pg_dump
            // may report more tables than TableCount.
            if (!progress.progress(std::min(tables, TableCount), TableCount)) {
                dump.kill();
                dump.waitForFinished(10000);
                return aborted(); // the partial file goes with `partial`
            }
            // The short wait both paces the loop and detects the end; readSaid still runs after
            // the end, so the final lines are counted.
            const bool ended = dump.waitForFinished(100);
            readSaid();
            if (ended || dump.state() == QProcess::NotRunning)
                break;
        }
        // A last line without a newline is not returned by readLine, so it is taken here.
        said += dump.readAll();
        if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0)
            return failure(ZipStatus::OtherFailure,
                           QStringLiteral("pg_dump failed: ") + lastLines(said));

        // Read back whole before it may be taken for a backup.
        QString problem;
        // A zero exit is not trusted alone: the file is listed back and must hold every table's
        // data.
        const QStringList missing = missingTables(tablesInDump(partial.fileName(), problem));
        if (!problem.isEmpty())
            return failure(ZipStatus::TestFailed, problem);
        if (!missing.isEmpty())
            return failure(ZipStatus::TestFailed, QStringLiteral("The dump lacks the tables %1 of the "
                                                                 "schema %2: nothing was kept.")
                                                      .arg(missing.join(QStringLiteral(", ")), schemaName()));
        // The data is synced before the rename, so the target name never points at a file that is
        // still only in memory.
        if (!SyncToDisk(partial.fileName(), false))
            return failure(ZipStatus::DiskFull, QStringLiteral("The dump cannot be written to disk."));
        // rename replaces an existing backup in one step; any failure leaves the old backup as it
        // was and removes the partial file.
        if (::rename(QFile::encodeName(partial.fileName()).constData(),
                     QFile::encodeName(target.filePath()).constData()) != 0)
            return failure(ZipStatus::CannotAccess, QStringLiteral("The dump cannot be put at %1: %2")
                                                        .arg(QDir::toNativeSeparators(target.filePath()),
                                                             QString::fromLocal8Bit(std::strerror(errno))));
        // Turned off only once the rename has succeeded, so every earlier return still removes the
        // partial file.
        partial.setAutoRemove(false);
        // Syncs the folder so the rename itself lasts; the result is not checked, because the
        // backup is already in place.
        SyncToDisk(target.absolutePath(), true);
        progress.progress(TableCount, TableCount);
        ZipResult done;
        done.files = TableCount;
        return done;
    } catch (const Error& e) {
        return failure(ZipStatus::OtherFailure, e.message());
    }
}

ZipResult ServerRestoreFrom(const QString& serverUrl, const QString& file, const ServerJobProgress& progress) {
    const QString path = QFileInfo(file).absoluteFilePath();
    // All the file checks run before anything on the server is touched.
    if (!QFileInfo(path).isFile())
        return failure(ZipStatus::ArchiveNotFound, QStringLiteral("%1 is not there.").arg(QDir::toNativeSeparators(path)));
    if (!isServerBackup(path))
        return failure(ZipStatus::TestFailed, QStringLiteral("%1 is not a backup of a database server.")
                                                  .arg(QDir::toNativeSeparators(path)));
    try {
        QString problem;
        const QStringList missing = missingTables(tablesInDump(path, problem));
        if (!problem.isEmpty())
            return failure(ZipStatus::TestFailed, problem);
        if (!missing.isEmpty())
            return failure(ZipStatus::TestFailed,
                           QStringLiteral("The backup lacks the tables %1: the tables belong together, "
                                          "so nothing was restored.")
                               .arg(missing.join(QStringLiteral(", "))));

        ServerLink server(serverUrl);
        // UTC time plus the process id gives each run its own pair of schema names, even when two
        // programs restore in the same second.
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss")) +
                              QLatin1Char('_') + QString::number(QCoreApplication::applicationPid());
        const QString fresh = QStringLiteral("brl_restore_") + stamp;
        const QString previous = QStringLiteral("brl_before_restore_") + stamp;
        // Everything from here to COMMIT is one transaction: any return or throw before COMMIT
        // leaves it uncommitted. The lock timeout makes a wait for locks fail after 60 s instead
        // of hanging, and the advisory lock, held until the transaction ends, lets only one such
        // transaction run at a time.
        server.exec(QStringLiteral("BEGIN"));
        server.exec(QStringLiteral("SET LOCAL lock_timeout = '60s'"));
        server.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('brl tables'))"));
        server.exec(QStringLiteral("CREATE SCHEMA %1").arg(quotedServerName(fresh)));
        // Unqualified CREATE statements from serverCreateSql now land in the fresh schema.
        server.exec(QStringLiteral("SET LOCAL search_path TO %1").arg(quotedServerName(fresh)));

        QProcess restore;
        restore.setProcessEnvironment(toolEnvironment(serverUrl));
        // pg_restore does not connect here: with --data-only and --file=- it writes the data as an
        // SQL script (COPY blocks and setval calls) to standard output, which ProcessLines reads.
        restore.start(toolPath(QStringLiteral("pg_restore")),
                      {QStringLiteral("--data-only"), QStringLiteral("--schema=") + schemaName(),
                       QStringLiteral("--file=-"), path});
        if (!restore.waitForStarted(30000))
            return failure(ZipStatus::OtherFailure, QStringLiteral("pg_restore did not start: ") + restore.errorString());
        // A restore given up halfway stops its reader too.
        const auto stopReader = qScopeGuard([&restore] {
            if (restore.state() != QProcess::NotRunning) {
                restore.kill();
                restore.waitForFinished(10000);
            }
        });

        static const QRegularExpression copyLine(
            QStringLiteral("^COPY ([a-z_][a-z0-9_]*)\\.([a-z_][a-z0-9_]*) \\(([a-z0-9_\", ]*)\\) FROM stdin;$"));
        static const QRegularExpression setvalLine(
            QStringLiteral("^SELECT pg_catalog\\.setval\\('([a-z_][a-z0-9_]*)\\.([a-z_][a-z0-9_]*)', (\\d+), (true|false)\\);$"));
        ProcessLines lines(restore);
        QHash<QString, qint64> loaded;       // rows per table (lower-case name)
        int tablesLoaded = 0;                // of the eleven
        QHash<QString, qint64> lastNumbers;  // the last number each sequence handed out
        qint64 rows = 0;
        QByteArray line;
        while (lines.next(line)) {
            const QString text = QString::fromUtf8(line);
            // With is_called true the value itself was handed out; with false it is the next one.
            // For example, setval(…, 42, false) records 41.
            if (const QRegularExpressionMatch m = setvalLine.match(text); m.hasMatch()) {
                if (m.captured(1) == schemaName())
                    lastNumbers.insert(m.captured(2), m.captured(3).toLongLong() - (m.captured(4) == QLatin1String("true") ? 0 : 1));
                continue;
            }
            const QRegularExpressionMatch m = copyLine.match(text);
            // Lines outside a COPY header or setval, and COPY blocks of other schemas, are passed
            // over one line at a time.
            if (!m.hasMatch() || m.captured(1) != schemaName())
                continue;
            const QString name = m.captured(2);
            const TableDef* table = tableOnServer(name);
            // The applied-files records load like a table, but they are not one of the counted
            // tables and do not move progress.
            const bool records = name == appliedRecordsTable();
            if (!table && !records)
                continue; // not one of the agency's tables: left out
            const QString shown = table ? table->tableName() : QLatin1String(AppliedFilesTable);
            // A second COPY for the same table would double its rows, so the whole restore is
            // refused.
            if (loaded.contains(name))
                return failure(ZipStatus::RepeatedNames, QStringLiteral("The backup holds the table %1 "
                                                                        "twice: nothing was restored.")
                                                             .arg(shown));
            // The columns by the program's own names; one the table does not have refuses it.
            QStringList columns;
            // pg_dump quotes some column names; the quotes are dropped, and each column is then
            // written by the program's own name in lower case.
            for (QString given : m.captured(3).split(QStringLiteral(", "))) {
                given.remove(QLatin1Char('"'));
                const bool known = table ? table->fieldIndex(given) >= 0
                                         : AppliedFilesServerColumns().contains(given);
                if (!known)
                    return failure(ZipStatus::TestFailed, QStringLiteral("The backup's table %1 has a column "
                                                                         "%2 the program does not know: nothing "
                                                                         "was restored.")
                                                              .arg(shown, given));
                columns << (table ? table->fields[static_cast<size_t>(table->fieldIndex(given))].name.toLower()
                                  : given);
            }
            // This table's position among the counted tables; the records table does not advance
            // it.
            const int n = tablesLoaded + (records ? 0 : 1);
            if (progress.table && table)
                progress.table(shown, n, TableCount);
            // Made in the new schema: it is first on the search path.
            server.exec(table ? serverCreateSql(*table).front() : AppliedFilesServerCreateSql());
            // The callback fills each chunk with data lines until it reaches CopyChunk. It returns
            // false at the "\." line that ends the block and true while rows remain, and throws if
            // the script ends first. Its progress uses n - 1, because this table is not yet done.
            const qint64 taken = server.copyIn(
                QStringLiteral("COPY %1.%2 (%3) FROM STDIN")
                    .arg(quotedServerName(fresh), name, columns.join(QStringLiteral(", "))),
                [&](QByteArray& chunk) {
                    QByteArray data;
                    while (chunk.size() < CopyChunk) {
                        if (!lines.next(data))
                            throw Error(QStringLiteral("The backup ends in the middle of the table %1.")
                                            .arg(shown));
                        if (data == "\\.")
                            return false;
                        chunk += data;
                        chunk += '\n';
                        if (++rows % RowsPerReport == 0 && !progress.progress(n - 1, TableCount))
                            throw Cancelled();
                    }
                    return true;
                });
            // The row count copyIn answers, checked later against count(*) in the fresh schema.
            loaded.insert(name, taken);
            if (table) {
                tablesLoaded = n;
                if (!progress.progress(n, TableCount))
                    throw Cancelled();
            }
        }
        // The data has all been read; only the exit status is left, and a nonzero exit means
        // pg_restore hit damage that the lines alone may not show.
        restore.waitForFinished(30000);
        if (restore.exitStatus() != QProcess::NormalExit || restore.exitCode() != 0)
            return failure(ZipStatus::Corrupted, QStringLiteral("The backup cannot be read whole: ") +
                                                     lastLines(restore.readAllStandardError()));

        // The check before the swap: every table there, with the rows the backup holds.
        QStringList absent;
        for (const TableDef& t : tableDefs())
            if (!loaded.contains(t.tableName().toLower()))
                absent << t.tableName();
        if (!absent.isEmpty())
            return failure(ZipStatus::TestFailed, QStringLiteral("The backup's data lacks the tables %1: "
                                                                 "nothing was restored.")
                                                      .arg(absent.join(QStringLiteral(", "))));
        // For each table, its row count must match what was loaded; then its remaining create
        // statements run.
        for (const TableDef& t : tableDefs()) {
            const qint64 counted = server.value(QStringLiteral("SELECT count(*) FROM %1.%2")
                                                    .arg(quotedServerName(fresh), t.tableName().toLower()))
                                       .value_or(QString())
                                       .toLongLong();
            if (counted != loaded.value(t.tableName().toLower()))
                return failure(ZipStatus::TestFailed, QStringLiteral("%1 holds %2 rows after loading %3: "
                                                                     "nothing was restored.")
                                                          .arg(t.tableName())
                                                          .arg(counted)
                                                          .arg(loaded.value(t.tableName().toLower())));
            const QStringList make = serverCreateSql(t);
            for (qsizetype i = 1; i < make.size(); ++i)
                server.exec(make.at(i));
            // Only tables whose first field is AutoInc have a sequence to set.
            if (t.fields.front().type != FieldType::AutoInc)
                continue;
            const QString key = t.keyField().toLower();
            // The next number must pass both the largest key and the dump's last number. For
            // example, a largest key of 120 and a dump value of 130 give setval(130, true), so 131
            // comes next. An empty table with no dump value gives setval(1, false), so 1 comes
            // next.
            const qint64 largest = server.value(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2.%3")
                                                    .arg(key, quotedServerName(fresh), t.tableName().toLower()))
                                       .value_or(QString())
                                       .toLongLong();
            const qint64 above = std::max(largest, lastNumbers.value(t.tableName().toLower() + QLatin1Char('_') + key +
                                                                     QStringLiteral("_seq")));
            // The sequence the key column owns in the fresh schema, found by the server rather
            // than by name.
            const QString sequence = server.value(QStringLiteral("SELECT pg_get_serial_sequence($1, $2)"),
                                                  {fresh + QLatin1Char('.') + t.tableName().toLower(), key})
                                         .value_or(QString());
            server.rows(QStringLiteral("SELECT setval($1::regclass, $2, $3)"),
                        {sequence, QString::number(std::max<qint64>(above, 1)),
                         above > 0 ? QStringLiteral("true") : QStringLiteral("false")});
        }

        // The records of host files applied to these very rows come back with them: a file
        // applied before the backup but not yet finished is finished, not applied again. A
        // backup made before there were records has none.
        server.exec(AppliedFilesServerCreateSql());
        if (loaded.contains(appliedRecordsTable())) {
            const qint64 counted = server.value(QStringLiteral("SELECT count(*) FROM %1.%2")
                                                    .arg(quotedServerName(fresh), appliedRecordsTable()))
                                       .value_or(QString())
                                       .toLongLong();
            if (counted != loaded.value(appliedRecordsTable()))
                return failure(ZipStatus::TestFailed, QStringLiteral("%1 holds %2 rows after loading %3: "
                                                                     "nothing was restored.")
                                                          .arg(QLatin1String(AppliedFilesTable))
                                                          .arg(counted)
                                                          .arg(loaded.value(appliedRecordsTable())));
            // Puts the records' sequence at their largest idcode; GREATEST keeps it at 1 or more.
            server.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1.%2', 'idcode'), "
                                       "GREATEST((SELECT MAX(idcode) FROM %1.%2), 1))")
                            .arg(quotedServerName(fresh), appliedRecordsTable()));
        }

        // The swap: the agency's schema steps aside and goes, the checked one takes its name.
        if (server.value(QStringLiteral("SELECT to_regnamespace($1) IS NOT NULL"), {schemaName()}) == QLatin1String("t")) {
            for (const QString& grant : grantsFor(server, fresh))
                server.exec(grant);
            server.exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2")
                            .arg(quotedServerName(schemaName()), quotedServerName(previous)));
            server.exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2")
                            .arg(quotedServerName(fresh), quotedServerName(schemaName())));
            server.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(quotedServerName(previous)));
        } else {
            server.exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2")
                            .arg(quotedServerName(fresh), quotedServerName(schemaName())));
        }
        server.exec(QStringLiteral("COMMIT"));
        ZipResult done;
        done.files = TableCount;
        return done;
    } catch (const Cancelled&) {
        return aborted();
    } catch (const Error& e) {
        return failure(ZipStatus::OtherFailure, e.message() + QStringLiteral(" Nothing was restored."));
    }
}

} // namespace brl
