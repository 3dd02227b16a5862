/*
 * Implements the store's Backend and Statement interfaces on a PostgreSQL server through libpq.
 * PgBackend owns the connection. Each prepare() makes a PgStatement that translates the program's
 * SQL with serverSql, prepares it on the server under a name numbered per connection, and keeps
 * its column description. Values are bound as text strings and sent when the statement runs, and
 * every result passes through checked, which turns failures into WriteConflict or Error. PgBackend
 * and its statements share one LastKey, so lastInsertId can use the key an INSERT returned;
 * execute, copyRows and every statement run clear it first.
 */
#include "store/PgBackend.h"

#include "store/Schema.h"
#include "store/ServerSql.h"
#include "store/Transaction.h"

#include <QHash>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace brl::backend {

namespace {

// Type numbers of the server's built-in types (pg_type.oid).
constexpr Oid BoolOid = 16;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid OidOid = 26;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid NumericOid = 1700;

// A result freed when it goes.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

QString trimmedMessage(const char* message) {
    return QString::fromUtf8(message).trimmed();
}

// The error of a failed result as the program's own: a lost race with another writer is a
// WriteConflict the routine may run again; anything else an Error with the server's words.
[[noreturn]] void throwResultError(PGconn* conn, const PGresult* result) {
    // With no result there is no SQLSTATE, and the message is taken from the connection instead.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString message =
        trimmedMessage(result ? PQresultErrorMessage(result) : PQerrorMessage(conn));
    // In PostgreSQL's SQLSTATE codes, 40001 is a serialization failure and 40P01 a detected
    // deadlock; in both the server has rolled the transaction back.
    if (state && (qstrcmp(state, "40001") == 0 || qstrcmp(state, "40P01") == 0))
        throw WriteConflict(QStringLiteral("Another workstation saved the same records at the same "
                                           "moment, so this was not done and nothing was "
                                           "changed. Try again. (") +
                            message + QLatin1Char(')'));
    // Checked after the conflict codes: a connection whose status is no longer OK means the link
    // itself broke, which the message says.
    if (PQstatus(conn) != CONNECTION_OK)
        throw Error(QStringLiteral("The connection to the database server was lost: ") + message);
    throw Error(message);
}

// Takes ownership of raw, so it is freed even when this throws; a null raw counts as a fatal
// error. Only COMMAND_OK and TUPLES_OK pass, which is why copyRows checks PGRES_COPY_IN itself.
Result checked(PGconn* conn, PGresult* raw) {
    Result result(raw);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throwResultError(conn, result.get());
    return result;
}

// The server folds unquoted names to lower case: a column named after a field reads with the
// field's own spelling ("IvDescription"), as from the table files.
QString declaredSpelling(const QString& name) {
    // Built once, on first use, from every field of every table definition: the key is the
    // lower-case name and the value the declared spelling, e.g. "ivdescription" gives
    // "IvDescription".
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> map;
        for (const TableDef& t : tableDefs())
            for (const FieldDef& f : t.fields)
                map.insert(f.name.toLower(), f.name);
        return map;
    }();
    // A name matching no field comes back as the server gave it.
    return spellings.value(name, name);
}

bool isIntegerType(Oid type) {
    return type == Int8Oid || type == Int2Oid || type == Int4Oid || type == OidOid;
}

// The key of the row the connection's last INSERT made, when that INSERT returned it: read
// from its result, without a question to the server. Forgotten by every other statement.
struct LastKey {
    std::optional<qint64> key;
};

class PgStatement final : public Statement {
public:
    PgStatement(PGconn* conn, QString name, const QString& sql, LastKey& lastKey)
        : m_conn(conn), m_name(name.toUtf8()), m_lastKey(lastKey) {
        const ServerSql translated = serverSql(sql);
        // One slot per parameter the translated SQL counts; an unset slot is sent as NULL.
        m_values.resize(static_cast<size_t>(translated.parameters));
        m_names = translated.names;
        m_returnsKey = translated.returnsKey;
        // No parameter types are given (nullptr), so the server infers them from the SQL.
        checked(m_conn, PQprepare(m_conn, m_name.constData(), translated.text.toUtf8().constData(),
                                  translated.parameters, nullptr));
        // Its columns are known before it runs, as a prepared statement's of the table files.
        m_description = checked(m_conn, PQdescribePrepared(m_conn, m_name.constData()));
    }

    // The statement's own result is freed before the server is asked to forget the prepared name;
    // the DEALLOCATE result is discarded unread.
    ~PgStatement() override {
        m_result.reset();
        // A statement dropped while the transaction is failed goes with the connection.
        if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_INERROR)
            PQclear(PQexec(m_conn, ("DEALLOCATE " + m_name).constData()));
    }

    // An empty slot becomes a null pointer in run(), which libpq sends as SQL NULL.
    void bindNull(int index) override { slot(index).reset(); }
    void bindInteger(int index, qint64 value) override { slot(index) = std::to_string(value); }
    void bindReal(int index, double value) override {
        // 17 significant digits keep every double exact when the server reads the text back, e.g.
        // 0.1 is sent as 0.10000000000000001.
        slot(index) = QByteArray::number(value, 'g', 17).toStdString();
    }
    // The server takes the values when the statement runs, so they are copied here.
    void bindTextRef(int index, const std::string& utf8) override { slot(index) = utf8; }
    void bindText(int index, const std::string& utf8) override { slot(index) = utf8; }

    // The first step runs the statement and receives all its rows at once; later steps only
    // advance m_row from -1, so a result of 2 rows gives true, true, false.
    bool step() override {
        if (!m_result)
            run();
        ++m_row;
        return m_row < PQntuples(m_result.get());
    }

    int exec() override {
        run();
        // PQcmdTuples gives the affected row count as text, empty for a command without one, which
        // atoi reads as 0.
        return std::atoi(PQcmdTuples(m_result.get()));
    }

    // Clears the result, the row position and every bound value, so the next run sends NULL for
    // any parameter not bound again.
    void reset() override {
        m_result.reset();
        m_row = -1;
        for (auto& value : m_values)
            value.reset();
    }

    // Counts from the prepared description, so it works before the statement has run.
    int columnCount() const override { return PQnfields(m_description.get()); }
    QString columnName(int column) const override {
        const QString name = QString::fromUtf8(PQfname(m_description.get(), column));
        // A column named by AS keeps the spelling written in the SQL, compared without case
        // because the server folded it; any other column takes the field table's spelling.
        for (const QString& given : m_names)
            if (given.compare(name, Qt::CaseInsensitive) == 0)
                return given;
        return declaredSpelling(name);
    }
    bool isNull(int column) const override { return PQgetisnull(current(), m_row, column) != 0; }
    qint64 integer(int column) const override {
        const PGresult* r = current();
        if (PQgetisnull(r, m_row, column))
            return 0;
        const char* raw = PQgetvalue(r, m_row, column);
        // In text format a boolean arrives as "t" or "f" and reads as 1 or 0.
        if (PQftype(r, column) == BoolOid)
            return raw[0] == 't' ? 1 : 0;
        // Every other type is parsed as decimal; strtoll reads leading digits only, and text with
        // none gives 0.
        return std::strtoll(raw, nullptr, 10);
    }
    QString text(int column) const override {
        const PGresult* r = current();
        if (PQgetisnull(r, m_row, column))
            return {};
        const char* raw = PQgetvalue(r, m_row, column);
        if (PQftype(r, column) == BoolOid)
            return raw[0] == 't' ? QStringLiteral("1") : QStringLiteral("0");
        return QString::fromUtf8(raw, PQgetlength(r, m_row, column));
    }
    QVariant value(int column) const override {
        const PGresult* r = current();
        if (PQgetisnull(r, m_row, column))
            return {};
        const Oid type = PQftype(r, column);
        const char* raw = PQgetvalue(r, m_row, column);
        if (type == BoolOid)
            return QVariant(static_cast<qlonglong>(raw[0] == 't' ? 1 : 0));
        if (isIntegerType(type))
            return QVariant(static_cast<qlonglong>(std::strtoll(raw, nullptr, 10)));
        if (type == Float4Oid || type == Float8Oid)
            return QVariant(std::strtod(raw, nullptr));
        if (type == NumericOid) {
            // Sums of whole numbers come back as numeric: whole, they read as integers, as
            // they do from the table files.
            const QByteArray digits(raw);
            bool whole = false;
            // toLongLong fails on a decimal point, so "42" gives qlonglong 42 and "42.50" gives
            // the double 42.5.
            const qlonglong n = digits.toLongLong(&whole);
            if (whole)
                return QVariant(n);
            return QVariant(digits.toDouble());
        }
        return QVariant(text(column));
    }
    RawValue raw(int column) const override {
        const PGresult* r = current();
        RawValue raw;
        if (PQgetisnull(r, m_row, column))
            return raw;
        const Oid type = PQftype(r, column);
        const char* text = PQgetvalue(r, m_row, column);
        // Integer-like and numeric columns reuse value(), so a whole numeric becomes Integer and a
        // fractional one Real.
        if (type == BoolOid || isIntegerType(type) || type == NumericOid) {
            const QVariant number = value(column);
            if (number.typeId() == QMetaType::LongLong) {
                raw.kind = RawValue::Kind::Integer;
                raw.integer = number.toLongLong();
            } else {
                raw.kind = RawValue::Kind::Real;
                raw.real = number.toDouble();
            }
        } else if (type == Float4Oid || type == Float8Oid) {
            raw.kind = RawValue::Kind::Real;
            raw.real = std::strtod(text, nullptr);
        } else {
            raw.kind = RawValue::Kind::Text;
            // raw.text points into m_result's memory, so it is valid only until the statement is
            // reset or run again.
            raw.text = text;
            raw.size = PQgetlength(r, m_row, column);
        }
        return raw;
    }

private:
    std::optional<std::string>& slot(int index) {
        // Parameters count from 1, like the ? marks; index 0 or one past the count throws.
        if (index < 1 || index > static_cast<int>(m_values.size()))
            throw Error(QStringLiteral("Parameter %1 is out of range").arg(index));
        return m_values[static_cast<size_t>(index - 1)];
    }

    const PGresult* current() const {
        // Throws before the first step, after the rows are used up, and after reset.
        if (!m_result || m_row < 0 || m_row >= PQntuples(m_result.get()))
            throw Error(QStringLiteral("No current row to read"));
        return m_result.get();
    }

    // Collects pointers to the bound strings (null for NULL), clears the old result and the shared
    // last key, and runs with text parameters and text results (no lengths, no formats, result
    // format 0).
    void run() {
        std::vector<const char*> values;
        values.reserve(m_values.size());
        for (const auto& value : m_values)
            values.push_back(value ? value->c_str() : nullptr);
        m_result.reset();
        m_row = -1;
        m_lastKey.key.reset();
        m_result = checked(m_conn, PQexecPrepared(m_conn, m_name.constData(),
                                                  static_cast<int>(values.size()), values.data(),
                                                  nullptr, nullptr, 0));
        // For an INSERT returning its keys, the first column of the last returned row is kept;
        // rows with keys 7, 8 and 9 keep 9.
        if (m_returnsKey) {
            const int rows = PQntuples(m_result.get());
            if (rows > 0)
                m_lastKey.key = std::strtoll(PQgetvalue(m_result.get(), rows - 1, 0), nullptr, 10);
        }
    }

    PGconn* m_conn;
    QByteArray m_name;
    std::vector<std::optional<std::string>> m_values;
    LastKey& m_lastKey;
    bool m_returnsKey = false; // an INSERT whose result is the keys it made
    QStringList m_names;  // the names the SQL gives by AS, in their own spelling
    Result m_description; // the result's columns
    Result m_result;
    int m_row = -1;
};

bool isServerUrl(const QString& url) {
    return url.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// The passwords a URL carries: after the user name, or as a "password" setting.
QStringList passwordsIn(const QString& url) {
    // Both the decoded and the percent-encoded spelling are collected, so either is masked
    // wherever it appears in a message.
    const QUrl parsed(url);
    QStringList passwords;
    if (!parsed.password().isEmpty())
        passwords << parsed.password() << parsed.password(QUrl::FullyEncoded);
    const QUrlQuery query(parsed);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
            passwords << value;
    return passwords;
}

// The server's notices (a ROLLBACK with nothing to undo, an index already there) are not
// errors; they are not printed.
void ignoreNotice(void*, const char*) {}

class PgBackend final : public Backend {
public:
    explicit PgBackend(const QString& url) {
        if (!isServerUrl(url))
            throw Error(QStringLiteral("A database server is named by a URL that begins with "
                                       "postgresql://"));
        m_conn = PQconnectdb(url.toUtf8().constData());
        // PQconnectdb returns null only when it cannot allocate the connection object.
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
            QString reason =
                m_conn ? trimmedMessage(PQerrorMessage(m_conn)) : QStringLiteral("out of memory");
            // Each password the URL carries is masked in the server's message, and the URL itself
            // is shown through urlWithoutPassword.
            for (const QString& password : passwordsIn(url))
                reason.replace(password, QStringLiteral("****"));
            if (m_conn)
                PQfinish(m_conn);
            m_conn = nullptr;
            throw Error(QStringLiteral("Cannot connect to the database server %1: %2")
                            .arg(urlWithoutPassword(url), reason));
        }
        PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
        // A non-zero return means the encoding was refused; the connection is finished before
        // throwing, because a destructor does not run for a constructor that throws.
        if (PQsetClientEncoding(m_conn, "UTF8") != 0) {
            PQfinish(m_conn);
            throw Error(QStringLiteral("The database server %1 cannot talk UTF-8")
                            .arg(urlWithoutPassword(url)));
        }
        // Dates and moments as the table files keep them: "2005-03-15", "2005-03-15 14:07:09".
        execute(QStringLiteral("SET DateStyle = ISO, YMD"));
    }

    ~PgBackend() override { PQfinish(m_conn); }

    std::unique_ptr<Statement> prepare(const QString& sql) override {
        // Names run brl1, brl2, ... from a counter per connection, so two statements with the same
        // SQL never share a server name.
        return std::make_unique<PgStatement>(m_conn, QStringLiteral("brl%1").arg(++m_statements),
                                             sql, m_lastKey);
    }
    void execute(const QString& sql) override {
        // Clearing the key makes a later lastInsertId ask the server.
        m_lastKey.key.reset();
        checked(m_conn, PQexec(m_conn, serverSql(sql).text.toUtf8().constData()));
    }
    // The key an INSERT returned is used when there is one; otherwise lastval() gives the value a
    // sequence last produced in this session, and the server raises an error when no sequence has
    // been used yet.
    qint64 lastInsertId() override {
        if (m_lastKey.key)
            return *m_lastKey.key;
        const Result r = checked(m_conn, PQexec(m_conn, "SELECT lastval()"));
        return std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
    }
    // Any status but idle counts, so an active command or a failed transaction also reads as in a
    // transaction.
    bool inTransaction() override { return PQtransactionStatus(m_conn) != PQTRANS_IDLE; }
    void copyRows(const QString& table, const QStringList& columns,
                  const std::string& rows) override {
        m_lastKey.key.reset();
        // Names are lower-cased to match the server's folding of unquoted names; the rows must be
        // in COPY's default text format.
        const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                                .arg(table, columns.join(QStringLiteral(", ")))
                                .toLower();
        const Result start(PQexec(m_conn, sql.toUtf8().constData()));
        if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN)
            throwResultError(m_conn, start.get());
        // The rows go in pieces the size libpq takes at once.
        constexpr size_t Piece = 1 << 20;
        bool sent = true;
        // Sending stops at the first piece libpq refuses; a 2.5 MiB string goes as 1 MiB, 1 MiB
        // and 0.5 MiB.
        for (size_t at = 0; sent && at < rows.size(); at += Piece) {
            const size_t n = std::min(Piece, rows.size() - at);
            sent = PQputCopyData(m_conn, rows.data() + at, static_cast<int>(n)) == 1;
        }
        // A non-null message ends the copy as failed, so the server keeps none of the rows.
        if (PQputCopyEnd(m_conn, sent ? nullptr : "the rows could not be sent") != 1)
            throw Error(QStringLiteral("The connection to the database server was lost: ") +
                        trimmedMessage(PQerrorMessage(m_conn)));
        // The copy's own result, then nothing: every result is read before the next statement.
        Result done(PQgetResult(m_conn));
        // Results are read until libpq returns null, so the connection is free for the next
        // command.
        while (PGresult* more = PQgetResult(m_conn))
            PQclear(more);
        // Checked only after the drain, so a failed copy throws once the connection is idle.
        checked(m_conn, done.release());
    }
    QString beginSql() const override {
        // Under SERIALIZABLE, writers that would interfere fail with 40001, which throwResultError
        // turns into WriteConflict for retryingWrites.
        return QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE");
    }

private:
    PGconn* m_conn = nullptr;
    int m_statements = 0;
    LastKey m_lastKey;
};

} // namespace

std::unique_ptr<Backend> pgBackend(const QString& url) {
    return std::make_unique<PgBackend>(url);
}

QString urlWithoutPassword(const QString& url) {
    QUrl parsed(url);
    // An input that is no server URL or does not parse gets a fixed phrase, so it is never echoed
    // with a password in it.
    if (!isServerUrl(url) || !parsed.isValid())
        return QStringLiteral("(a URL that cannot be read)");
    if (!parsed.password().isEmpty())
        parsed.setPassword(QStringLiteral("****"));
    QUrlQuery query(parsed);
    for (const auto& [key, value] : query.queryItems()) {
        // Each password setting is removed and added again as ****, which keeps the key's spelling
        // and moves it to the end of the query.
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
            query.removeAllQueryItems(key);
            query.addQueryItem(key, QStringLiteral("****"));
        }
    }
    parsed.setQuery(query);
    return parsed.toString();
}

} // namespace brl::backend
