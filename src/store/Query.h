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
class Statement;
} // namespace SQLite

namespace brl {

// The store's small statement interface: the one way query files reach the tables (prepare,
// bind, step, read a column, last inserted id, transaction). It is plain SQL with bound
// values, so another database could stand behind the same queries; no SQLite type leaves it.
//
// Statements are prepared once per connection and kept, keyed by their SQL text; a Query
// borrows one and hands it back reset when it ends. A query whose text is already borrowed (a
// statement run inside a loop over the same statement) gets a statement of its own.
class Connection {
public:
    explicit Connection(std::unique_ptr<SQLite::Database> db);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens a transaction (a savepoint inside one already open): see store/Transaction.h.
    // Every routine that writes more than one row holds one.
    [[nodiscard]] Transaction transaction() { return Transaction(*this); }
    qint64 lastInsertId() const;
    // Drops every kept statement (before the schema changes: a table file attached or
    // detached).
    void forgetStatements();
    // How many statements this connection has prepared in all: the same work done twice
    // prepares nothing the second time.
    int statementsPrepared() const { return m_prepared; }

    // The SQLite handle beneath, for the code that works on the table files themselves (their
    // creation and checks, backup, table repair) and for tests; query files never use it.
    SQLite::Database& database() { return *m_db; }

private:
    friend class Query;
    struct Kept {
        std::unique_ptr<SQLite::Statement> statement;
        bool borrowed = false;
    };
    Kept& borrow(const QString& sql);

    std::unique_ptr<SQLite::Database> m_db;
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
    friend SQLite::Statement& statementOf(Query& query);

    Connection& m_connection;
    Connection::Kept& m_kept;
};

} // namespace brl
