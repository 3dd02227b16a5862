#include "store/LockWait.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QElapsedTimer>

#include <cstring>
#include <mutex>

namespace brl {

namespace {

std::mutex listenerMutex;
LockWaitListener listener;

// Short sleeps keep the wait responsive to the other copy's commit and to the clerk's Cancel.
constexpr int SleepMs = 25;

LockWaitListener currentListener() {
    const std::lock_guard lock(listenerMutex);
    return listener;
}

// SQLite calls this while the lock is held elsewhere, count rising from 0 within one wait.
int onBusy(void*, int count) {
    thread_local QElapsedTimer waited;
    if (count == 0 || !waited.isValid())
        waited.start();
    sqlite3_sleep(SleepMs);
    const int waitedMs = static_cast<int>(waited.elapsed());
    if (const LockWaitListener told = currentListener())
        return told(waitedMs) ? 1 : 0;
    return waitedMs < DefaultLockWaitMs ? 1 : 0;
}

} // namespace

void setLockWaitListener(LockWaitListener newListener) {
    const std::lock_guard lock(listenerMutex);
    listener = std::move(newListener);
}

void waitForLocks(sqlite3* db) { sqlite3_busy_handler(db, onBusy, nullptr); }

bool isTablesLockedError(const std::exception& e) {
    if (const auto* sql = dynamic_cast<const SQLite::Exception*>(&e)) {
        const int code = sql->getErrorCode() & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            return true;
    }
    // Errors of our own that passed the engine's text on.
    return std::strstr(e.what(), "database is locked") != nullptr ||
           std::strstr(e.what(), "database table is locked") != nullptr;
}

} // namespace brl
