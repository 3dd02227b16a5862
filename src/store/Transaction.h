#pragma once

#include <QString>

namespace brl {

class Connection;

// All or nothing for an operation that writes more than one row, across every attached table
// file; opened by Connection::transaction(). Opened as a write transaction; inside another one
// it becomes a savepoint, so routines that each guard their own work can call one another.
// Rolls back unless commit() ran, whatever way the scope is left.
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

} // namespace brl
