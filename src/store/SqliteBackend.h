#pragma once

#include "store/Backend.h"

#include <memory>

namespace brl::backend {

// The store on the table files: one SQLite connection with every file attached.
std::unique_ptr<Backend> sqliteBackend(std::unique_ptr<SQLite::Database> db);

} // namespace brl::backend
