#pragma once

#include "toolkit/core/Error.h"

#include <QString>

namespace brl {

class Connection;

// All or nothing for an operation that writes more than one row, across every table; opened
// by Connection::transaction(). Opened as a write transaction (on a server: serializable);
// inside another one it becomes a savepoint, so routines that each guard their own work can
// call one another. Rolls back unless commit() ran, whatever way the scope is left.
class Transaction {
public:
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    friend class Connection;
    explicit Transaction(Connection& connection);

    Connection& m_connection;
    QString m_savepoint; // empty for the outermost transaction
    bool m_done = false;
};

// A write lost against another workstation's writing the same rows at the same moment: the
// server undid it whole (a serialization failure or a deadlock), so it can be run again.
class WriteConflict : public Error {
public:
    using Error::Error;
};

// How often a write routine is run in all before a conflict reaches the clerk.
int writeAttempts();

// After attempt `attempt` of a write routine lost: waits a little before the next (longer each
// time, with some chance in it so that two workstations do not meet again at once), or throws
// the clerk's message (nothing was changed, try again) when it was the last attempt.
void afterWriteConflict(int attempt);

} // namespace brl
