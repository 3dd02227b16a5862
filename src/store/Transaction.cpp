#include "store/Transaction.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <atomic>

namespace brl {

namespace {
std::atomic<int> savepointNumber{0};
}

Transaction::Transaction(SQLite::Database& db) : m_db(db) {
    if (sqlite3_get_autocommit(db.getHandle()) == 0) {
        m_savepoint = QStringLiteral("brl%1").arg(++savepointNumber);
        m_db.exec(QStringLiteral("SAVEPOINT %1").arg(m_savepoint).toStdString());
    } else {
        // Takes the write locks of every attached file at once: no other copy can slip in
        // between two of our writes.
        m_db.exec("BEGIN IMMEDIATE");
    }
}

Transaction::~Transaction() {
    if (m_done)
        return;
    try {
        if (m_savepoint.isEmpty()) {
            m_db.exec("ROLLBACK");
        } else {
            m_db.exec(QStringLiteral("ROLLBACK TO %1").arg(m_savepoint).toStdString());
            m_db.exec(QStringLiteral("RELEASE %1").arg(m_savepoint).toStdString());
        }
    } catch (...) {
        // A failed rollback leaves SQLite to undo the transaction when the file is next
        // opened; nothing more can be done from a destructor.
    }
}

void Transaction::commit() {
    if (m_savepoint.isEmpty())
        m_db.exec("COMMIT");
    else
        m_db.exec(QStringLiteral("RELEASE %1").arg(m_savepoint).toStdString());
    m_done = true;
}

} // namespace brl
