#include "store/Query.h"

#include "store/SqlValues.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace brl {

Connection::Connection(std::unique_ptr<SQLite::Database> db) : m_db(std::move(db)) {}

Connection::~Connection() {
    // Statements go before their database.
    m_kept.clear();
}

qint64 Connection::lastInsertId() const { return m_db->getLastInsertRowid(); }

void Connection::forgetStatements() {
    for (auto& [sql, list] : m_kept)
        std::erase_if(list, [](const std::unique_ptr<Kept>& k) { return !k->borrowed; });
    std::erase_if(m_kept, [](const auto& entry) { return entry.second.empty(); });
}

Connection::Kept& Connection::borrow(const QString& sql) {
    auto& list = m_kept[sql];
    for (auto& kept : list)
        if (!kept->borrowed) {
            kept->borrowed = true;
            return *kept;
        }
    auto kept = std::make_unique<Kept>();
    kept->statement = std::make_unique<SQLite::Statement>(*m_db, sql.toStdString());
    kept->borrowed = true;
    ++m_prepared;
    list.push_back(std::move(kept));
    return *list.back();
}

Query::Query(Connection& connection, const QString& sql)
    : m_connection(connection), m_kept(connection.borrow(sql)) {}

Query::~Query() {
    try {
        m_kept.statement->reset();
        m_kept.statement->clearBindings();
    } catch (...) {
        // A failed step already reported its error; the statement is reset before its next use.
    }
    m_kept.borrowed = false;
}

Query& Query::bind(int index, const QVariant& value) {
    bindValue(*m_kept.statement, index, value);
    return *this;
}

Query& Query::bindAll(const QVariantList& values) {
    bindValues(*m_kept.statement, values);
    return *this;
}

bool Query::next() { return m_kept.statement->executeStep(); }

int Query::exec() { return m_kept.statement->exec(); }

void Query::reset() {
    m_kept.statement->reset();
    m_kept.statement->clearBindings();
}

int Query::columnCount() const { return m_kept.statement->getColumnCount(); }

QString Query::columnName(int column) const {
    return QString::fromUtf8(m_kept.statement->getColumnName(column));
}

QVariant Query::value(int column) const { return columnValue(m_kept.statement->getColumn(column)); }

QString Query::text(int column) const { return columnText(m_kept.statement->getColumn(column)); }

int Query::integer(int column) const {
    const SQLite::Column c = m_kept.statement->getColumn(column);
    return c.isNull() ? 0 : c.getInt();
}

qint64 Query::integer64(int column) const {
    const SQLite::Column c = m_kept.statement->getColumn(column);
    return c.isNull() ? 0 : c.getInt64();
}

bool Query::isNull(int column) const { return m_kept.statement->getColumn(column).isNull(); }

Query& Query::bindText(int index, const QString& text) {
    m_kept.statement->bind(index, text.toStdString());
    return *this;
}

SQLite::Statement& statementOf(Query& query) { return *query.m_kept.statement; }

} // namespace brl
