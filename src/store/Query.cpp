/*
 * Implements Connection, which prepares statements through its backend and keeps them per SQL
 * text, and Query, which borrows one kept statement for its whole life. Query forwards binds,
 * steps and reads to that backend Statement. bindVariant turns each QVariant into a null, integer,
 * real or text bind, with dates as ISO text. A Query holds a reference into its Connection's kept
 * list, so it must end before that Connection does.
 */
#include "store/Query.h"

#include "store/Backend.h"
#include "store/SqlValues.h"
#include "store/SqliteBackend.h"

#include <SQLiteCpp/Database.h>

namespace brl {

namespace {

// Binds one value as Query::bind documents it.
void bindVariant(backend::Statement& statement, int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        statement.bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        statement.bindInteger(index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::ULongLong:
        statement.bindInteger(index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        statement.bindReal(index, value.toDouble());
        return;
    case QMetaType::QDate:
        // An invalid date binds NULL rather than empty text.
        if (!value.toDate().isValid())
            statement.bindNull(index);
        else
            statement.bindText(index, sqlDate(value.toDate()).toStdString());
        return;
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid())
            statement.bindNull(index);
        else
            statement.bindText(index, sqlTimestamp(value.toDateTime()).toStdString());
        return;
    default: {
        const QString text = value.toString();
        // Any other type binds its toString text, and empty text binds NULL; a type toString
        // cannot convert gives empty text and so NULL.
        if (text.isEmpty())
            statement.bindNull(index);
        else
            statement.bindText(index, text.toStdString());
    }
    }
}

} // namespace

Connection::Connection(std::unique_ptr<SQLite::Database> db)
    : m_backend(backend::sqliteBackend(std::move(db))) {}

Connection::Connection(std::unique_ptr<backend::Backend> backend) : m_backend(std::move(backend)) {}

// The destructor body runs before any member is destroyed, so every statement is gone while
// m_backend still exists.
Connection::~Connection() {
    // Statements go before their database.
    m_kept.clear();
}

qint64 Connection::lastInsertId() const {
    return m_backend->lastInsertId();
}

bool Connection::inTransaction() const {
    return m_backend->inTransaction();
}

bool Connection::onServer() const {
    // Only the table-file backend has an SQLite handle, so a null one means a server.
    return m_backend->sqlite() == nullptr;
}

SQLite::Database& Connection::database() {
    SQLite::Database* db = m_backend->sqlite();
    if (!db)
        throw Error(QStringLiteral("The tables are on a database server, not in table files"));
    return *db;
}

void Connection::forgetStatements() {
    for (auto& [sql, list] : m_kept)
        std::erase_if(list, [](const std::unique_ptr<Kept>& k) { return !k->borrowed; });
    std::erase_if(m_kept, [](const auto& entry) { return entry.second.empty(); });
}

Connection::Kept& Connection::borrow(const QString& sql) {
    auto& list = m_kept[sql];
    // The first statement not lent out is reused. When all are borrowed, as in a loop nested over
    // the same SQL, a new one is prepared and counted. Each Kept sits behind a unique_ptr, so
    // references already given out stay valid when the vector grows.
    for (auto& kept : list)
        if (!kept->borrowed) {
            kept->borrowed = true;
            return *kept;
        }
    auto kept = std::make_unique<Kept>();
    kept->statement = m_backend->prepare(sql);
    kept->borrowed = true;
    ++m_prepared;
    list.push_back(std::move(kept));
    return *list.back();
}

Query::Query(Connection& connection, const QString& sql)
    : m_connection(connection), m_kept(connection.borrow(sql)) {}

Query::~Query() {
    // Reset may throw and a destructor must not, so the error is swallowed and the statement is
    // handed back all the same.
    try {
        m_kept.statement->reset();
    } catch (...) {
        // A failed step already reported its error; the statement is reset before its next use.
    }
    m_kept.borrowed = false;
}

Query& Query::bind(int index, const QVariant& value) {
    bindVariant(*m_kept.statement, index, value);
    return *this;
}

Query& Query::bindAll(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        bindVariant(*m_kept.statement, i + 1, values.at(i));
    return *this;
}

bool Query::next() {
    return m_kept.statement->step();
}

int Query::exec() { return m_kept.statement->exec(); }

void Query::reset() {
    m_kept.statement->reset();
}

int Query::columnCount() const {
    return m_kept.statement->columnCount();
}

QString Query::columnName(int column) const {
    return m_kept.statement->columnName(column);
}

QVariant Query::value(int column) const {
    return m_kept.statement->value(column);
}

QString Query::text(int column) const {
    return m_kept.statement->text(column);
}

int Query::integer(int column) const {
    // The 64-bit value is narrowed to int; integer64 gives it whole.
    return static_cast<int>(m_kept.statement->integer(column));
}

qint64 Query::integer64(int column) const {
    return m_kept.statement->integer(column);
}

bool Query::isNull(int column) const {
    return m_kept.statement->isNull(column);
}

Query& Query::bindText(int index, const QString& text) {
    m_kept.statement->bindText(index, text.toStdString());
    return *this;
}

backend::Statement& statementOf(Query& query) {
    return *query.m_kept.statement;
}

} // namespace brl
