#pragma once

#include "store/Backend.h"

#include <QString>

#include <memory>

namespace brl::backend {

// The store on a PostgreSQL server through libpq. `url` is a connection URL
// ("postgresql://user@host:port/db?sslmode=require"); a password in it is used to log on and
// appears in no message. Throws Error when the server cannot be reached or refuses the log-on.
std::unique_ptr<Backend> pgBackend(const QString& url);

// The URL with any password in it replaced by "****", for messages and logs.
QString urlWithoutPassword(const QString& url);

} // namespace brl::backend
