#pragma once

#include <exception>
#include <functional>

struct sqlite3;

namespace brl {

// Another copy of the program on the same data folder holds the tables' write lock while it
// saves; a statement of ours then waits for it rather than failing at once. The listener, when
// the program has one, is told how long the current wait has lasted (a new wait starts at 0)
// and answers whether to go on waiting: the window shows the clerk why nothing happens and
// lets the clerk give up. Without a listener a statement waits up to DefaultLockWaitMs.
// Giving up fails the statement as "locked"; its transaction rolls back, nothing half-done.
using LockWaitListener = std::function<bool(int waitedMs)>;

inline constexpr int DefaultLockWaitMs = 30'000;

// Program-wide; an empty listener restores the default wait.
void setLockWaitListener(LockWaitListener listener);

// Makes statements on this connection wait as above.
void waitForLocks(sqlite3* db);

// True when the error says the tables were held by another copy of the program, so that a
// window can say exactly that.
bool isTablesLockedError(const std::exception& e);

// What the clerk is told when work was given up because the tables were held.
inline constexpr auto TablesLockedText =
    "Another workstation is saving to the tables, so this was not done and nothing was changed. "
    "Try again in a moment.";

} // namespace brl
