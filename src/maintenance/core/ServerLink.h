#pragma once

#include "toolkit/core/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct pg_conn;
struct pg_result;

namespace brl {

// One connection to the database server for the maintenance work that the store's statement
// interface does not offer: bulk copies in and out (COPY, rows streamed one by one) and the
// server's own checks. Dates and moments read as the table files keep them ("2005-03-15",
// "2005-03-15 14:07:09"). A password in the URL is used to log on and appears in no message.
class ServerLink {
public:
    // Throws Error naming the server (without its password) when it cannot be reached.
    explicit ServerLink(const QString& url);
    ~ServerLink();
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    // Runs statements without rows; throws Error with the server's words.
    void exec(const QString& sql);
    // The first column of the first row of a query with text parameters ($1, $2...); nullopt
    // for NULL or no row.
    std::optional<QString> value(const QString& sql, const QStringList& parameters = {});
    // Every row of a query, NULL read as an empty text.
    QList<QStringList> rows(const QString& sql, const QStringList& parameters = {});

    // A row being read by eachRow: its columns as text, NULL told apart.
    class Row {
    public:
        bool isNull(int column) const;
        QByteArray text(int column) const;
        // The text in place (ends with a zero byte), valid while `take` runs.
        const char* raw(int column) const;

    private:
        friend class ServerLink;
        Row(const pg_result* result, int row) : m_result(result), m_row(row) {}
        const pg_result* m_result;
        int m_row;
    };
    // Streams the rows of a query, a batch at a time through a cursor (a million rows never
    // sit in memory at once). Only inside a transaction (BEGIN), where the cursor lives.
    void eachRow(const QString& sql, const std::function<void(const Row&)>& take);

    // Runs "COPY ... FROM STDIN" and sends what `next` fills in (text format) until it
    // answers false; the number of rows the server took. Throws Error when the server
    // refuses a row (the whole copy is then void).
    qint64 copyIn(const QString& sql, const std::function<bool(QByteArray& chunk)>& next);

    // The server's address for messages, without the password.
    const QString& address() const { return m_address; }
    // The passwords the URL carries, to be kept out of messages.
    const QStringList& secrets() const { return m_secrets; }

private:
    [[noreturn]] void fail(const pg_result* result) const;
    QString scrubbed(QString text) const;

    pg_conn* m_conn = nullptr;
    QString m_address;
    QStringList m_secrets;
};

// A name quoted for the server's SQL ("brl" -> "\"brl\""), for names the program itself
// chooses; never for names from outside.
QString quotedServerName(const QString& name);

} // namespace brl
