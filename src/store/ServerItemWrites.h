#pragma once

#ifndef BRL_STORE_INTERNALS
#error "store/ServerItemWrites.h is the store's own: post items through TDM1"
#endif

#include "store/DM1.h"
#include "store/Query.h"
#include "store/Rows.h"
#include "store/ServerArrays.h"

#include <QSet>

#include <string>
#include <vector>

namespace brl {

// The item posts of the data module on a database server, sent many rows at a time: one trip
// to the server per statement is what costs there, so up to ItemsPerTrip rows are gathered
// and sent together. New items get their keys drawn from the table's numbering in one
// statement and go in, with their history rows, by copy (Backend::copyRows); status changes
// are one UPDATE and one INSERT of history rows for all of them, their values as arrays. The
// rows, stamps and history rows are those the posts write one by one on the table files, and
// every check of them is made when they are sent (flush): a claim that finds its item changed
// meanwhile throws ItemsChangedMeanwhile, an item not on file is an error. The caller's
// transaction undoes everything on a throw.
class ServerItemWrites {
public:
    // The largest receipt goes in one trip.
    static constexpr int ItemsPerTrip = 10000;

    // `today` and `itemClerk` stamp the items, `moment` and `historyClerk` the history rows
    // (UTF-8 as the fields hold them).
    ServerItemWrites(Connection& connection, std::string today, std::string itemClerk,
                     std::string moment, std::string historyClerk);

    // A new item (no key yet), stamped already: its key is drawn and written into the row when
    // the items are sent. The row must stay in place until then.
    void addItem(DetailRow& row);
    // A status change of an item on file (StatusChange). An item already waiting to change is
    // sent first: its history row must see the earlier one.
    void addChange(const StatusChange& change);

    // Sends whatever waits: the new items with their history rows, then the status changes
    // with theirs.
    void flush();

private:
    void flushItems();
    void flushChanges();

    Connection& m_connection;
    const std::string m_today, m_itemClerk, m_moment, m_historyClerk;

    std::vector<DetailRow*> m_items;

    struct PendingChange {
        int detailId = 0;
        bool guarded = false;
    };
    std::vector<PendingChange> m_changes;
    QSet<int> m_changing;
    // The arrays of the waiting changes, one per value of the UPDATE and the history rows.
    ServerArray m_ids, m_from, m_to, m_issue, m_moves, m_assign, m_group, m_dealer, m_action;
};

} // namespace brl
