/*
 * Answers the Database window's Test without changing anything. LookAtServer connects with the
 * given URL, reads the server's version, and counts which of the program's declared tables exist
 * and whether any of them holds a row. DescribeFindings turns those findings into lines for the
 * clerk. A refusal for a missing database is caught and turned into a finding, with a second try
 * on the server's "postgres" database only to read the version; every other connection error
 * reaches the caller.
 */
#include "shell/core/ServerLook.h"

#include "store/Query.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "toolkit/core/Error.h"

#include <memory>

namespace brl {

namespace {

// Keeps only the text before the first comma of version(), e.g. "PostgreSQL N on host, compiled by
// ..." gives "PostgreSQL N on host"; empty when no row comes back.
QString versionOf(Connection& server) {
    Query q(server, QStringLiteral("SELECT version()"));
    return q.next() ? q.text(0).section(QLatin1Char(','), 0, 0) : QString();
}

// The setting's URL on another database of the same server.
QString urlOnDatabase(const QString& connectionUrl, const DatabaseSetting& setting,
                      const QString& database) {
    // Replaces the database name only where it stands between the last '/' and a '?', e.g.
    // ".../agency?sslmode=require" with "postgres" becomes ".../postgres?sslmode=require"; a URL
    // without that pattern is returned unchanged.
    QString url = connectionUrl;
    const QString tail = QLatin1Char('/') + setting.database + QLatin1Char('?');
    const qsizetype at = url.lastIndexOf(tail);
    if (at >= 0)
        url.replace(at + 1, setting.database.size(), database);
    return url;
}

} // namespace

ServerFindings LookAtServer(const DatabaseSetting& setting, const QString& connectionUrl) {
    ServerFindings found;
    // Set before connecting, so the missing-database findings carry the total too.
    found.allTables = static_cast<int>(tableDefs().size());
    std::unique_ptr<Connection> server;
    try {
        server = ConnectToServer(connectionUrl);
    } catch (const Error& e) {
        // The missing database is recognized only by this text inside the error message; any other
        // failure, such as a refused log-on, is rethrown.
        const QString missing = QStringLiteral("database \"%1\" does not exist").arg(setting.database);
        if (!e.message().contains(missing))
            throw;
        found.databaseMissing = true;
        // The server's version from its maintenance database, when this user may go there.
        try {
            const std::unique_ptr<Connection> other =
                ConnectToServer(urlOnDatabase(connectionUrl, setting, QStringLiteral("postgres")));
            // Any error here is swallowed: the version just stays empty, and DescribeFindings
            // opens with the plain "The server answers."
            found.version = versionOf(*other);
        } catch (const Error&) {
        }
        return found;
    }
    found.version = versionOf(*server);
    for (const TableDef& table : tableDefs()) {
        // Tables the server lacks are neither counted nor queried, so agencyTables counts only
        // those found.
        if (!ServerHasTable(*server, table.tableName()))
            continue;
        ++found.agencyTables;
        // The name comes from the program's own declarations, never from outside.
        Query rows(*server, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table.tableName()));
        // One row from any present table is enough to set holdsRows; LIMIT 1 keeps each probe to a
        // single row.
        if (rows.next())
            found.holdsRows = true;
    }
    // Looked up separately from the loop, by the literal name "Clerks".
    found.accountsThere = ServerHasTable(*server, QStringLiteral("Clerks"));
    return found;
}

QString DescribeFindings(const DatabaseSetting& setting, const ServerFindings& found) {
    QStringList lines;
    lines << (found.version.isEmpty() ? QStringLiteral("The server answers.")
                                      : QStringLiteral("The server answers: %1.").arg(found.version));
    if (found.databaseMissing) {
        lines << QStringLiteral("It has no database named \"%1\": the server's administrator "
                                "makes it (createdb %1), then the program makes its tables "
                                "there at the first log-on.")
                     .arg(setting.database);
        // A missing database ends the description here, without the table or account lines.
        return lines.join(QLatin1Char('\n'));
    }
    // Three cases: none of the tables; some of them, e.g. "holds 4 of the agency's 11 tables"; or
    // all of them, where holdsRows picks "with data" or "all of them empty".
    if (found.agencyTables == 0)
        lines << QStringLiteral("The database \"%1\" holds none of the agency's tables yet: they "
                                "are made at the first log-on, empty, or copied from this "
                                "workstation with Copy Tables to Server.")
                     .arg(setting.database);
    else if (found.agencyTables < found.allTables)
        lines << QStringLiteral("The database \"%1\" holds %2 of the agency's %3 tables; the "
                                "others are made at the next log-on.")
                     .arg(setting.database)
                     .arg(found.agencyTables)
                     .arg(found.allTables);
    else
        lines << QStringLiteral("The database \"%1\" holds all %2 of the agency's tables, %3.")
                     .arg(setting.database)
                     .arg(found.allTables)
                     .arg(found.holdsRows ? QStringLiteral("with data")
                                          : QStringLiteral("all of them empty"));
    lines << (found.accountsThere ? QStringLiteral("The clerk accounts are kept there.")
                                  : QStringLiteral("No clerk account is kept there yet."));
    return lines.join(QLatin1Char('\n'));
}

} // namespace brl
