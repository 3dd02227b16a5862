// brlmb copy-to-server and copy-from-server: the agency's tables between a data folder and a
// database server, for scripts.
#include "cli/Command.h"

#include "maintenance/core/TableCopy.h"
#include "store/PgBackend.h"

#include <QDir>
#include <QFileInfo>

namespace brl {

namespace {

// Joins each table's name and row count: tables a with 3 rows and b with 5 give "a 3, b 5", and an
// empty list gives an empty string.
QString rowsText(const QList<CopiedTable>& tables) {
    QStringList parts;
    for (const CopiedTable& t : tables)
        parts << QStringLiteral("%1 %2").arg(t.table).arg(t.rows);
    return parts.join(QStringLiteral(", "));
}

// Both copies name their server on the command line, never by the machine's setting.
void requireServerOption(const CommandLine& line, const DatabaseChoice& server) {
    // Refused when --database is absent or when the choice it yields is not on a server, so a
    // folder choice cannot stand in for either end of the copy.
    if (!line.has(QStringLiteral("database")) || !server.onServer())
        throw Refused(QStringLiteral("--database URL names the database server "
                                     "(postgresql://user@host:port/database)."));
}

} // namespace

// The source is the running command's own data folder, run.dirs.AppDir; progress goes through
// run.step, and the URL is shown without its password.
ExitStatus runCopyToServer(const CommandRun& run) {
    requireServerOption(run.line, run.database);
    const QString url = run.database.connectionUrl;
    run.step(QStringLiteral("Copying the tables of %1 to %2")
                 .arg(QDir::toNativeSeparators(run.dirs.AppDir), backend::urlWithoutPassword(url)));
    const QList<CopiedTable> copied = CopyTablesToServer(run.dirs.AppDir, url);
    run.step(QStringLiteral("Copied and compared equal: %1").arg(rowsText(copied)));
    return ExitStatus::Done;
}

// Works from the bare command line: the server comes from --database through ChooseDatabase, and
// the target folder comes from the first argument.
ExitStatus runCopyFromServer(const CommandLine& line) {
    const DatabaseChoice server = ChooseDatabase(databaseOf(line));
    requireServerOption(line, server);
    const QString url = server.connectionUrl;
    const QString folder = QFileInfo(line.arguments.value(0)).absoluteFilePath();
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        throw Refused(QStringLiteral("%1 is a file, not a folder.").arg(folder));
    // Same emptiness rule as the sample command: hidden and system entries count, so only a
    // missing folder or one with no entries at all is accepted.
    if (info.exists() &&
        !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        throw Refused(QStringLiteral("%1 is not empty: the tables are copied only into a new or "
                                     "empty folder, so no agency's records are touched.")
                          .arg(folder));
    printOut(QStringLiteral("Copying the tables of %1 into %2")
                 .arg(backend::urlWithoutPassword(url), QDir::toNativeSeparators(folder)));
    const QList<CopiedTable> copied = CopyTablesFromServer(url, folder);
    printOut(QStringLiteral("Copied and compared equal: %1").arg(rowsText(copied)));
    return ExitStatus::Done;
}

} // namespace brl
