/*
 * Starts a write transaction, or a uniquely named savepoint when one is already open, and rolls it
 * back on scope exit unless commit() ran. Also paces retries after write conflicts.
 */
#include "store/Transaction.h"

#include "store/Backend.h"
#include "store/Query.h"

#include <QRandomGenerator>
#include <QThread>

#include <atomic>

namespace brl {

namespace {
// One counter for all connections and threads, so nested savepoints never share a name.
std::atomic<int> savepointNumber{0};
}

Transaction::Transaction(Connection& connection) : m_connection(connection) {
    backend::Backend& db = m_connection.backend();
    if (db.inTransaction()) {
        m_savepoint = QStringLiteral("brl%1").arg(++savepointNumber);
        db.execute(QStringLiteral("SAVEPOINT %1").arg(m_savepoint));
    } else {
        db.execute(db.beginSql());
    }
}

Transaction::~Transaction() {
    if (m_done)
        return;
    try {
        backend::Backend& db = m_connection.backend();
        if (m_savepoint.isEmpty()) {
            db.execute(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the savepoint's work but keeps it open, so RELEASE follows to
            // drop it and let the outer transaction go on.
            db.execute(QStringLiteral("ROLLBACK TO %1").arg(m_savepoint));
            db.execute(QStringLiteral("RELEASE %1").arg(m_savepoint));
        }
    } catch (...) {
        // A failed rollback leaves the engine to undo the transaction (SQLite when the file is
        // next opened, a server when the connection ends); nothing more can be done from a
        // destructor.
    }
}

void Transaction::commit() {
    backend::Backend& db = m_connection.backend();
    if (m_savepoint.isEmpty())
        db.execute(QStringLiteral("COMMIT"));
    else
        db.execute(QStringLiteral("RELEASE %1").arg(m_savepoint));
    // Set only after execute returns, so a COMMIT that throws still leaves the destructor to roll
    // back.
    m_done = true;
}

int writeAttempts() {
    return 20;
}

void afterWriteConflict(int attempt) {
    if (attempt >= writeAttempts())
        throw Error(QStringLiteral("Other workstations kept saving the same records at the same "
                                   "moment, so this was not done and nothing was changed. Try "
                                   "again in a moment."));
    // The ceiling doubles per attempt up to five: attempt 1 waits 5–39 ms, attempt 5 and later
    // 5–639 ms.
    const int ceiling = 20 << std::min(attempt, 5);
    QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(5, ceiling)));
}

} // namespace brl
