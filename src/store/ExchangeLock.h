#pragma once

#include "toolkit/core/Error.h"

#include <QString>

namespace brl {

class Connection;

// One host exchange at a time among the workstations that share a database server: two at
// once would send the same shipments file twice and apply one status batch twice. On a server
// the exchange holds a lock of the server's own for its connection (released when this goes,
// or by the server when the connection ends, a crashed workstation included), and the
// connection's name says who holds it, so another workstation can be told. On the table
// files the data folder's own lock already keeps a second copy out: nothing is held there.
class ExchangeLock {
public:
    // Takes the lock for `clerk` on this machine, or throws ExchangeBusy naming the clerk and
    // the workstation that holds it. Take it outside any transaction.
    ExchangeLock(Connection& connection, const QString& clerk);
    ~ExchangeLock();
    ExchangeLock(const ExchangeLock&) = delete;
    ExchangeLock& operator=(const ExchangeLock&) = delete;

    // Who holds the lock now: the clerk and the workstation's machine name, both empty when
    // nobody does, on the table files, or when the holder could not be named.
    struct Holder {
        QString clerk;
        QString workstation;
    };
    static Holder holder(Connection& connection);

private:
    Connection& m_connection;
    bool m_held = false;
};

// Another workstation is exchanging with the host: nothing was started.
class ExchangeBusy : public Error {
public:
    using Error::Error;
};

// The text of that refusal: "Clerk JDOE is exchanging with the host on FRONT-DESK. ..."
QString ExchangeBusyText(const ExchangeLock::Holder& holder);

} // namespace brl
