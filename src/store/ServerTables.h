#pragma once

#include "store/Schema.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace brl {

class Connection;

// The schema on the server that holds the agency's eleven tables: every connection of the
// store names it as its only search path, so the query files name tables plainly there too.
// A backup dumps this schema alone and a restore swaps a checked copy in for it.
inline constexpr auto ServerSchema = "brl";

// The eleven tables on a database server, in one schema that every workstation uses, in
// place of the table files: one connection, made at the first open. Opening a folder's tables
// makes those not on the server yet (with their indexes), all in one transaction; tables
// already there are used as they are.
class ServerTables {
public:
    // `url`: "postgresql://user@host:port/db?sslmode=..."; nothing is connected yet.
    explicit ServerTables(QString url);
    ~ServerTables();
    ServerTables(const ServerTables&) = delete;
    ServerTables& operator=(const ServerTables&) = delete;

    // The folder's tables not on the server (their names), in the order of opening.
    QStringList missingTables();
    // Connects when not connected yet, makes the folder's missing tables and opens them.
    // Throws Error when the server cannot be reached or refuses.
    void open(TableFolder folder);
    // Leaves the connection when no table is open any more.
    void close(TableFolder folder);

    bool allOpen(TableFolder folder) const;
    bool isOpen(const QString& table) const;
    // The tables the last open made.
    const QStringList& createdTables() const { return m_created; }

    // The connection; throws while no table is open.
    Connection& connection();
    // The URL without its password, for messages.
    QString address() const;

private:
    Connection& connect();

    QString m_url;
    std::unique_ptr<Connection> m_connection;
    QStringList m_open;
    QStringList m_created;
};

} // namespace brl
