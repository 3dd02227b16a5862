/*
 * Opens one ServerLink per call and works on the schema named by ServerSchema. CheckServerTables
 * finds or makes the amcheck extension, lists the schema's B-tree indexes, then checks the heap of
 * each defined table with verify_heapam and each listed index with bt_index_check, filing every
 * check under sound or damaged; a failing check is recorded, not thrown. ReindexServerTables
 * rebuilds each defined table's indexes in order and throws at the first failure. Progress is
 * reported after each step, and an answer of false throws Cancelled from either function.
 */
#include "maintenance/core/ServerMaintenance.h"

#include "maintenance/core/ServerLink.h"
#include "store/Schema.h"
#include "store/ServerTables.h"
#include "toolkit/core/Error.h"

namespace brl {

namespace {

QString schemaName() { return QLatin1String(ServerSchema); }

// The lowercased name is left unquoted, so it names the table the server holds in lowercase.
QString serverTable(const TableDef& table) {
    return quotedServerName(schemaName()) + QLatin1Char('.') + table.tableName().toLower();
}

void report(const Progress& progress, qint64 done, qint64 total) {
    if (!progress(done, total))
        throw Cancelled();
}

// The agency's tables as the clerk knows their names, by their names on the server.
QString shownTable(const QString& onServer) {
    // Server names are the lowercased defined names, so "ivdetail" maps back to "IvDetail"; a name
    // that matches no definition is shown as the server has it.
    for (const TableDef& t : tableDefs())
        if (t.tableName().toLower() == onServer)
            return t.tableName();
    return onServer;
}

} // namespace

ServerCheck CheckServerTables(const QString& serverUrl, const Progress& progress) {
    ServerLink server(serverUrl);
    ServerCheck check;
    // quote_ident returns the extension's schema already quoted for SQL, so it can be pasted as %1
    // into the function calls below.
    std::optional<QString> extensionSchema = server.value(
        QStringLiteral("SELECT quote_ident(n.nspname) FROM pg_extension e JOIN pg_namespace n ON "
                       "n.oid = e.extnamespace WHERE e.extname = 'amcheck'"));
    if (!extensionSchema) {
        // Beside the agency's schema, never in it: a restore replaces that schema whole.
        try {
            // Creating the extension needs rights the account may lack; that failure becomes the
            // unavailable reason instead of an exception.
            server.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS amcheck SCHEMA public"));
        } catch (const Error& e) {
            check.unavailable = QStringLiteral("The server's table checks (amcheck) are not available "
                                               "to this account: %1")
                                    .arg(e.message());
            return check;
        }
        // Read again to learn the schema the extension actually lives in.
        extensionSchema = server.value(
            QStringLiteral("SELECT quote_ident(n.nspname) FROM pg_extension e JOIN pg_namespace n ON "
                           "n.oid = e.extnamespace WHERE e.extname = 'amcheck'"));
        if (!extensionSchema) {
            check.unavailable = QStringLiteral("The server's table checks (amcheck) are not installed.");
            return check;
        }
    }
    check.available = true;
    // The agency's tables and their B-tree indexes (the key, the declared ones, the speed ones).
    const QList<QStringList> indexes = server.rows(
        QStringLiteral("SELECT c.oid::text, t.relname, c.relname FROM pg_index i "
                       "JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_class t ON t.oid = i.indrelid "
                       "JOIN pg_namespace n ON n.oid = t.relnamespace JOIN pg_am a ON a.oid = c.relam "
                       "WHERE n.nspname = $1 AND a.amname = 'btree' ORDER BY t.relname, c.relname"),
        {schemaName()});
    // One step per table and one per index: 11 tables with 30 indexes make 41 steps.
    const qint64 total = static_cast<qint64>(tableDefs().size()) + indexes.size();
    qint64 done = 0;
    report(progress, done, total);
    for (const TableDef& t : tableDefs()) {
        const QString name = t.tableName() + QStringLiteral(": rows");
        try {
            // LIMIT 20 keeps at most twenty findings per table, and COALESCE turns a missing
            // offset into empty text so every finding formats the same way.
            const QList<QStringList> found = server.rows(
                QStringLiteral("SELECT blkno::text, COALESCE(offnum::text, ''), msg FROM %1.verify_heapam($1::regclass) LIMIT 20")
                    .arg(*extensionSchema),
                {schemaName() + QLatin1Char('.') + t.tableName().toLower()});
            if (found.isEmpty()) {
                check.sound << name;
            } else {
                for (const QStringList& f : found)
                    check.damaged << QStringLiteral("%1: page %2 %3 %4").arg(name, f.value(0), f.value(1), f.value(2));
            }
        } catch (const Error& e) {
            // A query that fails outright, for example on a missing table, is filed as damaged
            // with the server's words.
            check.damaged << QStringLiteral("%1: %2").arg(name, e.message());
        }
        report(progress, ++done, total);
    }
    for (const QStringList& index : indexes) {
        const QString name = shownTable(index.value(1)) + QStringLiteral(": ") + index.value(2);
        try {
            // The index goes by its oid text, so its name needs no quoting; the second argument
            // true also has every table row looked up in the index.
            server.value(QStringLiteral("SELECT %1.bt_index_check($1::oid::regclass, true)").arg(*extensionSchema),
                         {index.value(0)});
            check.sound << name;
        } catch (const Error& e) {
            check.damaged << QStringLiteral("%1: %2").arg(name, e.message());
        }
        report(progress, ++done, total);
    }
    return check;
}

QStringList ReindexServerTables(const QString& serverUrl, const Progress& progress) {
    ServerLink server(serverUrl);
    QStringList rebuilt;
    const qint64 total = static_cast<qint64>(tableDefs().size());
    report(progress, 0, total);
    for (const TableDef& t : tableDefs()) {
        try {
            server.exec(QStringLiteral("REINDEX TABLE %1").arg(serverTable(t)));
        } catch (const Error& e) {
            // The server's message names no table, so the table's defined name is put in front of
            // it.
            throw Error(QStringLiteral("The indexes of %1 could not be rebuilt: %2").arg(t.tableName(), e.message()));
        }
        rebuilt << t.tableName();
        // The count of tables rebuilt so far is the progress, so a cancel after the third table
        // leaves three rebuilt.
        report(progress, rebuilt.size(), total);
    }
    return rebuilt;
}

} // namespace brl
