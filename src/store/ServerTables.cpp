/*
 * Keeps one server connection, made on first need, and the names of the tables open on it; opening
 * a folder creates its missing tables inside one transaction under an advisory lock. connect() is
 * the only place a connection is made, and it sets the search path there. close() drops the
 * connection once m_open is empty, and connection() refuses to hand it out while nothing is open.
 * open() records in m_created which tables did not exist before it ran.
 */
#include "store/ServerTables.h"

#include "store/AppliedFiles.h"
#include "store/Backend.h"
#include "store/PgBackend.h"
#include "store/Query.h"
#include "store/ServerSql.h"
#include "store/TableFiles.h"

namespace brl {

ServerTables::ServerTables(QString url) : m_url(std::move(url)) {}

ServerTables::~ServerTables() = default;

Connection& ServerTables::connect() {
    if (!m_connection) {
        auto connection = std::make_unique<Connection>(backend::pgBackend(m_url));
        // The connection is kept only once this statement returns, so if it throws nothing is
        // stored and the next call connects afresh.
        connection->backend().execute(
            QStringLiteral("SET search_path TO %1").arg(QLatin1String(ServerSchema)));
        m_connection = std::move(connection);
    }
    return *m_connection;
}

QStringList ServerTables::missingTables() {
    Connection& c = connect();
    QStringList missing;
    // Both folders are checked, App before Tables.
    for (const TableFolder folder : {TableFolder::App, TableFolder::Tables})
        for (const TableDef* t : tablesIn(folder)) {
            Query q(c, QStringLiteral("SELECT to_regclass(?) IS NULL"));
            // to_regclass looks the lower-case name up along the search path and gives NULL when
            // there is no such table.
            q.bind(1, t->tableName().toLower());
            if (q.next() && q.integer(0) != 0)
                missing << t->tableName();
        }
    return missing;
}

void ServerTables::open(TableFolder folder) {
    Connection& c = connect();
    // Cleared first, so an open that throws reports no tables as made.
    m_created.clear();
    QStringList created;
    retryingWrites(c, [&] {
        // retryingWrites may run this body more than once; clearing drops the names from an
        // attempt that failed.
        created.clear();
        Transaction transaction = c.transaction();
        // Two workstations making the tables at once take turns: the second finds them made.
        c.backend().execute(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('brl tables'))"));
        // Only when missing: a clerk's account may use the schema without the right to make one.
        Query schema(c, QStringLiteral("SELECT to_regnamespace(?) IS NULL"));
        schema.bind(1, QLatin1String(ServerSchema));
        if (schema.next() && schema.integer(0) != 0)
            c.backend().execute(
                QStringLiteral("CREATE SCHEMA %1").arg(QLatin1String(ServerSchema)));
        // The creating statements run for existing tables too: IF NOT EXISTS leaves those be and
        // still adds any missing index.
        for (const TableDef* t : tablesIn(folder)) {
            Query there(c, QStringLiteral("SELECT to_regclass(?) IS NULL"));
            there.bind(1, t->tableName().toLower());
            if (there.next() && there.integer(0) != 0)
                created << t->tableName();
            for (const QString& sql : serverCreateSql(*t))
                c.backend().execute(sql);
        }
        if (folder == TableFolder::Tables)
            c.backend().execute(AppliedFilesServerCreateSql());
        transaction.commit();
    });
    m_created = created;
    for (const TableDef* t : tablesIn(folder))
        if (!m_open.contains(t->tableName()))
            m_open << t->tableName();
}

void ServerTables::close(TableFolder folder) {
    for (const TableDef* t : tablesIn(folder))
        m_open.removeAll(t->tableName());
    if (m_open.isEmpty())
        m_connection.reset();
}

bool ServerTables::allOpen(TableFolder folder) const {
    for (const TableDef* t : tablesIn(folder))
        if (!m_open.contains(t->tableName()))
            return false;
    return true;
}

bool ServerTables::isOpen(const QString& table) const {
    // A table file's name such as "IvDetail.db" matches the table IvDetail.
    for (const QString& name : m_open)
        if (name.compare(table, Qt::CaseInsensitive) == 0 ||
            (name + QLatin1String(".db")).compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Connection& ServerTables::connection() {
    // Being connected with nothing open, as after missingTables, still throws.
    if (!m_connection || m_open.isEmpty())
        throw Error(QStringLiteral("No table is open"));
    return *m_connection;
}

QString ServerTables::address() const {
    return backend::urlWithoutPassword(m_url);
}

} // namespace brl
