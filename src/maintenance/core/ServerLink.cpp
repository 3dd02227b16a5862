/*
 * Wraps one libpq connection: the constructor connects with the full URL but keeps only the
 * password-free address and every spelling of the password, which scrubbed() blanks out of each
 * message that fail() raises. exec, rows and value send one statement each and turn any
 * unsuccessful result into an Error through fail(); rows and value pass their parameters as text
 * through Parameters. eachRow streams a query through a server-side cursor in batches, and copyIn
 * drives a COPY FROM STDIN from a producer callback, ending the copy and draining the server's
 * results before it returns or throws.
 */
#include "maintenance/core/ServerLink.h"

#include "store/PgBackend.h"

#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace brl {

namespace {

// Lets a PGresult be held by unique_ptr, so it is cleared on every path, including the throws from
// fail().
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Collects each form in which the URL's password could show up in a message: the decoded password,
// its percent-encoded form (a password "p@ss" also appears as "p%40ss"), and any "password" query
// item.
QStringList passwordsOf(const QString& url) {
    const QUrl parsed(url);
    QStringList found;
    if (!parsed.password().isEmpty())
        found << parsed.password() << parsed.password(QUrl::FullyEncoded);
    for (const auto& [key, value] : QUrlQuery(parsed).queryItems(QUrl::FullyDecoded))
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
            found << value;
    return found;
}

// Installed as the notice processor so the server's notices are dropped instead of being printed
// by libpq's default processor.
void ignoreNotice(void*, const char*) {}

// The parameters as libpq takes them; they live as long as the returned holder.
struct Parameters {
    std::vector<QByteArray> bytes;
    std::vector<const char*> pointers;
    // pointers[i] is the zero-terminated UTF-8 text of values[i], filled only after bytes is
    // complete; the holder must outlive the PQexecParams call that reads them.
    explicit Parameters(const QStringList& values) {
        bytes.reserve(static_cast<size_t>(values.size()));
        for (const QString& v : values)
            bytes.push_back(v.toUtf8());
        for (const QByteArray& b : bytes)
            pointers.push_back(b.constData());
    }
};

} // namespace

ServerLink::ServerLink(const QString& url)
    : m_address(backend::urlWithoutPassword(url)), m_secrets(passwordsOf(url)) {
    if (!url.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) &&
        !url.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        throw Error(QStringLiteral("A database server is named by a URL that begins with "
                                   "postgresql://"));
    // The full URL, password included, goes to libpq; only m_address and the scrubbed messages are
    // kept without it.
    m_conn = PQconnectdb(url.toUtf8().constData());
    // PQconnectdb returns null only when it cannot allocate; otherwise the failure shows in
    // PQstatus. The half-made connection must be freed here, because a destructor never runs for a
    // constructor that throws.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const QString reason = m_conn ? scrubbed(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed())
                                      : QStringLiteral("out of memory");
        if (m_conn)
            PQfinish(m_conn);
        m_conn = nullptr;
        throw Error(QStringLiteral("Cannot connect to the database server %1: %2").arg(m_address, reason));
    }
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    // Every result is read with QString::fromUtf8, so the session must send UTF-8 whatever the
    // server's default client encoding is.
    if (PQsetClientEncoding(m_conn, "UTF8") != 0) {
        PQfinish(m_conn);
        m_conn = nullptr;
        throw Error(QStringLiteral("The database server %1 cannot talk UTF-8").arg(m_address));
    }
    // Makes dates read back as "2005-03-15" and moments as "2005-03-15 14:07:09", the forms the
    // table files keep and the digests compare.
    exec(QStringLiteral("SET DateStyle = ISO, YMD"));
}

ServerLink::~ServerLink() {
    if (m_conn)
        PQfinish(m_conn); // an open transaction is rolled back by the server
}

// Replaces each stored password spelling with "****", so no message built from server or libpq
// text carries a password.
QString ServerLink::scrubbed(QString text) const {
    for (const QString& secret : m_secrets)
        text.replace(secret, QStringLiteral("****"));
    return text;
}

// Prefers the result's own message and falls back to the connection's when there is no result or
// its message is empty. A connection that is no longer OK is reported as lost, so a dropped link
// reads differently from an SQL error.
void ServerLink::fail(const pg_result* result) const {
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn))
                          .trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw Error(QStringLiteral("The connection to the database server %1 was lost: %2")
                        .arg(m_address, scrubbed(message)));
    throw Error(scrubbed(message));
}

// TUPLES_OK is accepted too, so a SELECT run only for its effect, such as pg_advisory_xact_lock,
// passes through exec.
void ServerLink::exec(const QString& sql) {
    const Result r(PQexec(m_conn, sql.toUtf8().constData()));
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(r.get());
}

QList<QStringList> ServerLink::rows(const QString& sql, const QStringList& parameters) {
    const Parameters p(parameters);
    // Null type, length and format arrays mean text parameters whose types the server infers; the
    // final 0 asks for text results.
    const Result r(PQexecParams(m_conn, sql.toUtf8().constData(), static_cast<int>(p.pointers.size()),
                                nullptr, p.pointers.data(), nullptr, nullptr, 0));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        fail(r.get());
    QList<QStringList> out;
    // PQgetvalue gives an empty string for NULL, so NULL and '' both come out as empty text here.
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        QStringList values;
        for (int column = 0; column < PQnfields(r.get()); ++column)
            values << QString::fromUtf8(PQgetvalue(r.get(), row, column),
                                        PQgetlength(r.get(), row, column));
        out << values;
    }
    return out;
}

std::optional<QString> ServerLink::value(const QString& sql, const QStringList& parameters) {
    const Parameters p(parameters);
    const Result r(PQexecParams(m_conn, sql.toUtf8().constData(), static_cast<int>(p.pointers.size()),
                                nullptr, p.pointers.data(), nullptr, nullptr, 0));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        fail(r.get());
    // Both no row and a NULL give nullopt; an empty string is returned as a value.
    if (PQntuples(r.get()) == 0 || PQgetisnull(r.get(), 0, 0))
        return std::nullopt;
    return QString::fromUtf8(PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0));
}

// A Row holds only the batch's result pointer and a row number, so it is valid only while that
// batch is alive inside eachRow.
bool ServerLink::Row::isNull(int column) const { return PQgetisnull(m_result, m_row, column) != 0; }

QByteArray ServerLink::Row::text(int column) const {
    return QByteArray(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
}

const char* ServerLink::Row::raw(int column) const { return PQgetvalue(m_result, m_row, column); }

void ServerLink::eachRow(const QString& sql, const std::function<void(const Row&)>& take) {
    // NO SCROLL allows only forward fetches; the cursor needs an open transaction, since one
    // declared outside a transaction block without WITH HOLD is refused by the server.
    exec(QStringLiteral("DECLARE brl_rows NO SCROLL CURSOR FOR ") + sql);
    for (;;) {
        // At most 20000 rows are held per round trip; an empty batch means the cursor is
        // exhausted.
        const Result batch(PQexec(m_conn, "FETCH FORWARD 20000 FROM brl_rows"));
        if (!batch || PQresultStatus(batch.get()) != PGRES_TUPLES_OK)
            fail(batch.get());
        const int rows = PQntuples(batch.get());
        if (rows == 0)
            break;
        for (int row = 0; row < rows; ++row)
            take(Row(batch.get(), row));
    }
    // Closing frees the fixed cursor name, so a later eachRow in the same transaction can declare
    // brl_rows again.
    exec(QStringLiteral("CLOSE brl_rows"));
}

qint64 ServerLink::copyIn(const QString& sql, const std::function<bool(QByteArray& chunk)>& next) {
    {
        // The start result lives in its own scope so it is freed before any copy data is sent.
        const Result start(PQexec(m_conn, sql.toUtf8().constData()));
        if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN)
            fail(start.get());
    }
    QByteArray chunk;
    std::exception_ptr failure;
    // An exception from next, including Cancelled thrown by a progress report, is held instead of
    // propagated, because the connection stays in COPY IN state and is unusable until the copy is
    // ended and its results are read.
    try {
        for (;;) {
            chunk.clear();
            const bool more = next(chunk);
            // An empty chunk is not sent; a producer that returns false with a last partial chunk
            // still has that chunk sent before the loop stops.
            if (!chunk.isEmpty() &&
                PQputCopyData(m_conn, chunk.constData(), static_cast<int>(chunk.size())) != 1)
                break;
            if (!more)
                break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A copy stopped by the program ends with an error of its own, which voids it.
    PQputCopyEnd(m_conn, failure ? "stopped" : nullptr);
    Result error;
    qint64 rows = 0;
    // PQgetResult is read until null, as libpq requires before the next command; a COMMAND_OK tag
    // such as "COPY 1234" yields 1234 through PQcmdTuples, and only the first failing result is
    // kept.
    while (PGresult* raw = PQgetResult(m_conn)) {
        Result r(raw);
        if (PQresultStatus(r.get()) == PGRES_COMMAND_OK)
            rows = QByteArray(PQcmdTuples(r.get())).toLongLong();
        else if (!error)
            error = std::move(r);
    }
    // The producer's own exception wins over the server error that the "stopped" end message
    // provokes.
    if (failure)
        std::rethrow_exception(failure);
    if (error)
        fail(error.get());
    return rows;
}

// Each double quote is doubled and the whole is wrapped in quotes, so a"b becomes "a""b"; the case
// is kept as given.
QString quotedServerName(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace brl
