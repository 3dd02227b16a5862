#include "store/Transaction.h"

#include "store/Query.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <atomic>

namespace brl {

namespace {
std::atomic<int> savepointNumber{0};
}

Transaction::Transaction(Connection& connection) : m_connection(connection) {
    SQLite::Database& db = m_connection.database();
    if (sqlite3_get_autocommit(db.getHandle()) == 0) {
        m_savepoint = QStringLiteral("brl%1").arg(++savepointNumber);
        db.exec(QStringLiteral("SAVEPOINT %1").arg(m_savepoint).toStdString());
    } else {
        // Takes the write locks of every attached file at once: no other copy can slip in
        // between two of our writes.
        db.exec("BEGIN IMMEDIATE");
    }
}

Transaction::~Transaction() {
    if (m_done)
        return;
    try {
        SQLite::Database& db = m_connection.database();
        if (m_savepoint.isEmpty()) {
            db.exec("ROLLBACK");
        } else {
            db.exec(QStringLiteral("ROLLBACK TO %1").arg(m_savepoint).toStdString());
            db.exec(QStringLiteral("RELEASE %1").arg(m_savepoint).toStdString());
        }
    } catch (...) {
        // A failed rollback leaves SQLite to undo the transaction when the file is next
        // opened; nothing more can be done from a destructor.
    }
}

void Transaction::commit() {
    SQLite::Database& db = m_connection.database();
    if (m_savepoint.isEmpty())
        db.exec("COMMIT");
    else
        db.exec(QStringLiteral("RELEASE %1").arg(m_savepoint).toStdString());
    m_done = true;
}

} // namespace brl
