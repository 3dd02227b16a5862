#pragma once

#include "store/Transaction.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <unordered_map>
#include <vector>

namespace SQLite {
class Database;
} // namespace SQLite

namespace brl {

namespace backend {
class Backend;
class Statement;
} // namespace backend

// The store's small statement interface: the one way query files reach the tables (prepare,
// bind, step, read a column, last inserted id, transaction). It is plain SQL with bound
// values, and the same queries run on the table files (SQLite) or on a database server
// (PostgreSQL): the server's connection turns the SQL into its own dialect (ServerSql.h).
// No SQLite or server type leaves the store.
//
// Statements are prepared once per connection and kept, keyed by their SQL text; a Query
// borrows one and hands it back reset when it ends. A query whose text is already borrowed (a
// statement run inside a loop over the same statement) gets a statement of its own.
class Connection {
public:
    // On the table files.
    explicit Connection(std::unique_ptr<SQLite::Database> db);
    // On what the backend stands for (the store's own).
    explicit Connection(std::unique_ptr<backend::Backend> backend);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens a transaction (a savepoint inside one already open): see store/Transaction.h.
    // Every routine that writes more than one row holds one.
    [[nodiscard]] Transaction transaction() { return Transaction(*this); }
    qint64 lastInsertId() const;
    bool inTransaction() const;
    // True on a database server, false on the table files.
    bool onServer() const;
    // Drops every kept statement (before the schema changes: a table file attached or
    // detached).
    void forgetStatements();
    // How many statements this connection has prepared in all: the same work done twice
    // prepares nothing the second time.
    int statementsPrepared() const { return m_prepared; }

    // The SQLite handle beneath, for the code that works on the table files themselves (their
    // creation and checks, backup, table repair) and for tests; query files never use it.
    // Throws on a server.
    SQLite::Database& database();
    // The backend, for the store's transactions.
    backend::Backend& backend() { return *m_backend; }

private:
    friend class Query;
    struct Kept {
        std::unique_ptr<backend::Statement> statement;
        bool borrowed = false;
    };
    Kept& borrow(const QString& sql);

    std::unique_ptr<backend::Backend> m_backend;
    std::unordered_map<QString, std::vector<std::unique_ptr<Kept>>> m_kept;
    int m_prepared = 0;
};

class Query {
public:
    Query(Connection& connection, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Binds a value at a 1-based parameter: a null QVariant, an empty text or an invalid date
    // binds NULL; dates bind as ISO text, booleans as 0/1.
    Query& bind(int index, const QVariant& value);
    // Binds values at parameters 1, 2, ...
    Query& bindAll(const QVariantList& values);
    // Binds a text as it is: an empty text stays empty text (compared with '' in SQL), where
    // bind() would make it NULL.
    Query& bindText(int index, const QString& text);

    // Steps to the next result row; false once the rows are used up.
    bool next();
    // Runs a statement that returns no rows; the number of rows it changed.
    int exec();
    // Runs the statement again with new values (the bound values are cleared).
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    // NULL gives an invalid QVariant, integers qlonglong, reals double, text QString.
    QVariant value(int column) const;
    QString text(int column) const; // NULL reads as empty text
    int integer(int column) const;  // NULL reads as 0
    qint64 integer64(int column) const;
    bool isNull(int column) const;

private:
    // The store's row mapping binds and reads fields straight on the statement (RowIO.h).
    friend backend::Statement& statementOf(Query& query);

    Connection& m_connection;
    Connection::Kept& m_kept;
};

// Runs a write routine that opens and commits its own transaction. On a server, a routine
// that lost against another workstation (WriteConflict) was undone whole and is run again, up
// to writeAttempts() times in all; then the clerk is told to try again later. Inside a
// transaction already open the routine runs once: the outermost routine retries the whole.
// On the table files writers take turns, so nothing there is ever retried.
template <class Work> auto retryingWrites(Connection& connection, Work&& work) -> decltype(work()) {
    if (!connection.onServer() || connection.inTransaction())
        return work();
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const WriteConflict&) {
            afterWriteConflict(attempt);
        }
    }
}

} // namespace brl
