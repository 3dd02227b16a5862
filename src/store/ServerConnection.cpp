#include "store/ServerConnection.h"

#include "store/PgBackend.h"
#include "store/Query.h"

namespace brl {

std::unique_ptr<Connection> ConnectToServer(const QString& url) {
    return std::make_unique<Connection>(backend::pgBackend(url));
}

bool ServerHasTable(Connection& connection, const QString& table) {
    // The server folds unquoted names to lower case, as the tables were made.
    Query q(connection, QStringLiteral("SELECT to_regclass(?) IS NOT NULL"));
    q.bindText(1, table.toLower());
    return q.next() && q.integer(0) != 0;
}

} // namespace brl
