#pragma once

#include <QString>

#include <memory>

namespace brl {

class Connection;

// A connection of its own to a database server (a URL as TDM1::useServer takes it), for work
// beside the eleven tables: the clerk accounts kept there, a look at what the server holds.
// Throws Error when the server cannot be reached or refuses; the password of the URL appears
// in no message.
std::unique_ptr<Connection> ConnectToServer(const QString& url);

// Whether the server's database holds a table of that name (any letter case).
bool ServerHasTable(Connection& connection, const QString& table);

} // namespace brl
