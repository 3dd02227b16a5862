#include "store/SqliteBackend.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace brl::backend {

namespace {

// A statement straight over the C interface. Grids and reports read every value of every row
// through here, and the C++ wrapper's column objects each share the statement (a counted
// reference taken and dropped per value) and ask a value's type again for each question, every
// call taking the connection's lock. Errors throw SQLite::Exception as the wrapper's do.
class SqliteStatement final : public Statement {
public:
    SqliteStatement(SQLite::Database& db, const QString& sql) : m_db(db.getHandle()) {
        const QByteArray text = sql.toUtf8();
        check(sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()),
                                 &m_statement, nullptr));
    }
    ~SqliteStatement() override { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bindNull(int index) override { check(sqlite3_bind_null(m_statement, index)); }
    void bindInteger(int index, qint64 value) override {
        check(sqlite3_bind_int64(m_statement, index, static_cast<sqlite3_int64>(value)));
    }
    void bindReal(int index, double value) override {
        check(sqlite3_bind_double(m_statement, index, value));
    }
    void bindTextRef(int index, const std::string& utf8) override {
        check(sqlite3_bind_text(m_statement, index, utf8.data(), static_cast<int>(utf8.size()),
                                SQLITE_STATIC));
    }
    void bindText(int index, const std::string& utf8) override {
        check(sqlite3_bind_text(m_statement, index, utf8.data(), static_cast<int>(utf8.size()),
                                SQLITE_TRANSIENT));
    }

    bool step() override {
        // Once its rows are used up a statement stays done until reset: stepping it again
        // would start it over.
        if (m_done)
            return false;
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE) {
            m_done = true;
            return false;
        }
        throw SQLite::Exception(m_db, result);
    }
    int exec() override {
        const int result = m_done ? SQLITE_DONE : sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            throw SQLite::Exception("A statement run for its changes gave rows.");
        if (result != SQLITE_DONE)
            throw SQLite::Exception(m_db, result);
        m_done = true;
        return sqlite3_changes(m_db);
    }
    void reset() override {
        // The code it answers is the failed step's, which that step has reported already.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        m_done = false;
    }

    int columnCount() const override { return sqlite3_column_count(m_statement); }
    QString columnName(int column) const override {
        return QString::fromUtf8(sqlite3_column_name(m_statement, column));
    }
    bool isNull(int column) const override {
        return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
    }
    qint64 integer(int column) const override { // NULL reads as 0
        return sqlite3_column_int64(m_statement, column);
    }
    QString text(int column) const override {
        const auto* text = sqlite3_column_text(m_statement, column); // NULL for NULL
        if (!text)
            return {};
        return QString::fromUtf8(reinterpret_cast<const char*>(text),
                                 sqlite3_column_bytes(m_statement, column));
    }
    QVariant value(int column) const override {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_statement, column));
        default:
            return QVariant(text(column));
        }
    }
    RawValue raw(int column) const override {
        RawValue raw;
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            raw.kind = RawValue::Kind::Integer;
            raw.integer = sqlite3_column_int64(m_statement, column);
            break;
        case SQLITE_FLOAT:
            raw.kind = RawValue::Kind::Real;
            raw.real = sqlite3_column_double(m_statement, column);
            break;
        default:
            raw.kind = RawValue::Kind::Text;
            raw.text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
            raw.size = sqlite3_column_bytes(m_statement, column);
            break;
        }
        return raw;
    }
    void rawRow(int first, int count, RawValue* values) const override {
        // Each column call takes the connection's lock; held here already, the calls of one
        // row only count it up and down instead of locking it two or three times per value.
        sqlite3_mutex* lock = sqlite3_db_mutex(m_db); // null without locking
        sqlite3_mutex_enter(lock);
        for (int c = 0; c < count; ++c)
            values[c] = raw(first + c);
        sqlite3_mutex_leave(lock);
    }

private:
    void check(int result) const {
        if (result != SQLITE_OK)
            throw SQLite::Exception(m_db, result);
    }

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    bool m_done = false;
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
