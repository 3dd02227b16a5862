#pragma once

#include "PgCluster.h"
#include "TestFolder.h"

#include "store/DM1.h"
#include "store/Query.h"

#include <QStringList>
#include <QVariantList>
#include <QtGlobal>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace brl::test {

// Puts a data module on a fresh database of the test program's server when the program runs
// on one (serverForTests); on the table files it stays as it is. Before its tables open.
inline QString putOnTestBackend(TDM1& dm) {
    PgCluster* server = serverForTests();
    if (!server)
        return {};
    const QString url = server->newDatabase();
    dm.useServer(url);
    return url;
}

// Runs one statement through the store, with values bound at ?1, ?2, ...; the rows it changed.
inline int execute(Connection& connection, const QString& sql, const QVariantList& values = {}) {
    Query q(connection, sql);
    q.bindAll(values);
    return q.exec();
}

// The first column of every row a query gives, as text.
inline QStringList firstColumn(Connection& connection, const QString& sql,
                               const QVariantList& values = {}) {
    Query q(connection, sql);
    q.bindAll(values);
    QStringList texts;
    while (q.next())
        texts.append(q.text(0));
    return texts;
}

// The first column of every row a query gives, as numbers.
inline QList<int> firstColumnNumbers(Connection& connection, const QString& sql,
                                     const QVariantList& values = {}) {
    Query q(connection, sql);
    q.bindAll(values);
    QList<int> numbers;
    while (q.next())
        numbers.append(q.integer(0));
    return numbers;
}

// Every write of one kind ("INSERT", "UPDATE") to a table fails with `message` while
// `condition` holds (SQL that may name the new or old row as NEW and OLD; empty for always),
// until this goes: a table that refuses rows part-way through a routine. A trigger on either
// backend.
class RefusedWrites {
public:
    RefusedWrites(Connection& connection, const QString& name, const QString& kind,
                  const QString& table, const QString& condition, const QString& message)
        : m_connection(connection), m_name(name) {
        const QString when = condition.isEmpty() ? QStringLiteral("TRUE") : condition;
        if (connection.onServer()) {
            execute(connection, QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN "
                                               "IF %2 THEN RAISE EXCEPTION '%3'; END IF; "
                                               "RETURN NEW; END $$ LANGUAGE plpgsql")
                                    .arg(name, when, message));
            execute(connection, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW "
                                               "EXECUTE FUNCTION %1()")
                                    .arg(name, kind, table));
        } else {
            execute(connection, QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %2 ON %3 WHEN %4 "
                                               "BEGIN SELECT RAISE(ABORT, '%5'); END")
                                    .arg(name, kind, table, when, message));
        }
    }
    ~RefusedWrites() {
        try {
            execute(m_connection, m_connection.onServer()
                                      ? QStringLiteral("DROP FUNCTION %1() CASCADE").arg(m_name)
                                      : QStringLiteral("DROP TRIGGER %1").arg(m_name));
        } catch (const std::exception& e) {
            qWarning("the trigger %s stays: %s", qPrintable(m_name), e.what());
        }
    }
    RefusedWrites(const RefusedWrites&) = delete;
    RefusedWrites& operator=(const RefusedWrites&) = delete;

private:
    Connection& m_connection;
    QString m_name;
};

// A fresh program folder with all eleven tables created and open: in its table files, or on a
// database of the test program's own server when the program runs on one (serverForTests).
struct OpenStore {
    TestFolder folder;
    TDM1 dm{folder.dirs().AppDir, folder.dirs().TablesDir};
    QString serverUrl; // the database's URL on a server; empty on the table files

    OpenStore() {
        if (PgCluster* server = serverForTests()) {
            serverUrl = server->newDatabase();
            dm.useServer(serverUrl);
        }
        if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
            qFatal("tables do not open");
    }

    // Another workstation's data module on the same tables, not opened yet.
    void pointAtSameTables(TDM1& other) const {
        if (!serverUrl.isEmpty())
            other.useServer(serverUrl);
    }

    // The first column of the first row of a query; -1 without a row.
    int count(const char* sql) {
        Query q(dm.connection(), QString::fromUtf8(sql));
        return q.next() ? q.integer(0) : -1;
    }

    int execute(const QString& sql, const QVariantList& values = {}) {
        return test::execute(dm.connection(), sql, values);
    }
};

} // namespace brl::test
