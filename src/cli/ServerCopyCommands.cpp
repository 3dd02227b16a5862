// brlmb copy-to-server and copy-from-server: the agency's tables between a data folder and a
// database server, for scripts.
#include "cli/Command.h"

#include "maintenance/core/TableCopy.h"
#include "store/PgBackend.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace brl {

namespace {

QString rowsText(const QList<CopiedTable>& tables) {
    QStringList parts;
    for (const CopiedTable& t : tables)
        parts << QStringLiteral("%1 %2").arg(t.table).arg(t.rows);
    return parts.join(QStringLiteral(", "));
}

} // namespace

// The server of --database. A password never comes from the command line, where every user of
// the machine can read it: libpq takes it from PGPASSWORD or the user's ~/.pgpass.
QString serverUrlOption(const CommandLine& line) {
    const QString url = line.value(QStringLiteral("database"));
    if (url.isEmpty())
        throw Refused(QStringLiteral("--database URL names the database server "
                                     "(postgresql://user@host:port/database)."));
    if (!url.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) &&
        !url.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        throw Refused(QStringLiteral("--database takes a URL that begins with postgresql://."));
    const QUrl parsed(url);
    bool password = !parsed.password().isEmpty();
    for (const auto& [key, value] : QUrlQuery(parsed).queryItems())
        password = password || key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
    if (password)
        throw Refused(QStringLiteral("The URL of --database carries a password, which is never "
                                     "taken on the command line: give it in PGPASSWORD or in "
                                     "~/.pgpass."));
    return url;
}

ExitStatus runCopyToServer(const CommandRun& run) {
    const QString url = serverUrlOption(run.line);
    run.step(QStringLiteral("Copying the tables of %1 to %2")
                 .arg(QDir::toNativeSeparators(run.dirs.AppDir), backend::urlWithoutPassword(url)));
    const QList<CopiedTable> copied = CopyTablesToServer(run.dirs.AppDir, url);
    run.step(QStringLiteral("Copied and compared equal: %1").arg(rowsText(copied)));
    return ExitStatus::Done;
}

ExitStatus runCopyFromServer(const CommandLine& line) {
    const QString url = serverUrlOption(line);
    const QString folder = QFileInfo(line.arguments.value(0)).absoluteFilePath();
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        throw Refused(QStringLiteral("%1 is a file, not a folder.").arg(folder));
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
