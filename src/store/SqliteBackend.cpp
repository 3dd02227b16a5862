#include "store/SqliteBackend.h"

#include "store/SqlValues.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace brl::backend {

namespace {

class SqliteStatement final : public Statement {
public:
    SqliteStatement(SQLite::Database& db, const QString& sql) : m_q(db, sql.toStdString()) {}

    void bindNull(int index) override { m_q.bind(index); }
    void bindInteger(int index, qint64 value) override {
        m_q.bind(index, static_cast<int64_t>(value));
    }
    void bindReal(int index, double value) override { m_q.bind(index, value); }
    void bindTextRef(int index, const std::string& utf8) override { m_q.bindNoCopy(index, utf8); }
    void bindText(int index, const std::string& utf8) override { m_q.bind(index, utf8); }

    bool step() override { return m_q.executeStep(); }
    int exec() override { return m_q.exec(); }
    void reset() override {
        m_q.reset();
        m_q.clearBindings();
    }

    int columnCount() const override { return m_q.getColumnCount(); }
    QString columnName(int column) const override {
        return QString::fromUtf8(m_q.getColumnName(column));
    }
    bool isNull(int column) const override { return m_q.isColumnNull(column); }
    qint64 integer(int column) const override {
        const SQLite::Column c = m_q.getColumn(column);
        return c.isNull() ? 0 : c.getInt64();
    }
    QString text(int column) const override { return columnText(m_q.getColumn(column)); }
    // One type call per value, where asking isNull, isInteger and isFloat in turn asks the
    // type again for each (every call takes the connection's lock). Grids and reports read
    // every value of every row through here.
    QVariant value(int column) const override {
        const SQLite::Column c = m_q.getColumn(column);
        switch (c.getType()) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(c.getInt64()));
        case SQLITE_FLOAT:
            return QVariant(c.getDouble());
        default: {
            const char* text = c.getText();
            return QVariant(QString::fromUtf8(text, c.getBytes()));
        }
        }
    }

private:
    SQLite::Statement m_q;
};

class SqliteBackend final : public Backend {
public:
    explicit SqliteBackend(std::unique_ptr<SQLite::Database> db) : m_db(std::move(db)) {}

    std::unique_ptr<Statement> prepare(const QString& sql) override {
        return std::make_unique<SqliteStatement>(*m_db, sql);
    }
    void execute(const QString& sql) override { m_db->exec(sql.toStdString()); }
    qint64 lastInsertId() override { return m_db->getLastInsertRowid(); }
    bool inTransaction() override { return sqlite3_get_autocommit(m_db->getHandle()) == 0; }
    // Takes the write locks of every attached file at once: no other copy can slip in
    // between two of our writes.
    QString beginSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    SQLite::Database* sqlite() override { return m_db.get(); }

private:
    std::unique_ptr<SQLite::Database> m_db;
};

} // namespace

std::unique_ptr<Backend> sqliteBackend(std::unique_ptr<SQLite::Database> db) {
    return std::make_unique<SqliteBackend>(std::move(db));
}

} // namespace brl::backend
