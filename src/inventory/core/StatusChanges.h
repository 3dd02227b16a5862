#pragma once

#include "store/DM1.h"
#include "toolkit/core/Progress.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace brl {

// How the counts of ranges and groups follow their items' statuses.
enum class CountRule {
    // A range's IvAvailable is its items in "A", a group's its items in "S"; each range and
    // group an item entered or left that status in is recounted by one statement (the vault
    // list, the dealer window).
    Recount,
    // Ranges as above; a group's IvAvailable moves by each item's change as the host's status
    // letters count it: down by one for an item going pending or gone ("C", "M", "Q", "T") from
    // anything else, up by one for an item coming to "S" from anything but "G" or "S" (the
    // host's status batch).
    HostLetters,
};

// One status change of a set of items, the one routine the vault list, the dealer window and
// the host's status batch change statuses through: each item is claimed from the status it was
// read in and posted with its stamp and history row (ItemStatusChanger), and when the items are
// all changed, finish() writes the counts of every range and group the changes touched, by the
// rule. The caller holds the transaction and chooses the items; nothing is written to a range
// or group before finish().
class StatusChanges {
public:
    // `progress` hears every thousand changes (steps `done` + the changes so far, of `total`);
    // answering false throws Cancelled.
    StatusChanges(TDM1& dm, QString clerk, CountRule rule, Progress progress = {}, qint64 total = 0,
                  qint64 done = 0);
    ~StatusChanges();
    StatusChanges(const StatusChanges&) = delete;
    StatusChanges& operator=(const StatusChanges&) = delete;

    // One item's change. `masterId` and `groupId` are the range and group the item was read
    // in (0: none), whose counts it moves.
    void change(const StatusChange& change, int masterId, int groupId);

    // Counts this range or group in finish() whether or not a change touched it.
    void countBatch(int masterId) { m_batches.insert(masterId); }
    void countGroup(int groupId) { m_groups.insert(groupId, m_groups.value(groupId)); }
    // The group's status, written with its count in finish().
    void setGroupStatus(int groupId, const QString& status);

    // Writes the changes still waiting to go to a server (ItemStatusChanger::flush), then the
    // counts (and group statuses), each range and group once, stamped.
    void finish();

    int changed() const { return m_changed; }
    // After finish(): a counted range's or group's IvAvailable (Recount only; 0 otherwise).
    int batchAvailable(int masterId) const { return m_batchAvailable.value(masterId); }
    int groupAvailable(int groupId) const { return m_groupAvailable.value(groupId); }

private:
    TDM1& m_dm;
    QString m_clerk;
    CountRule m_rule;
    ItemStatusChanger m_changer;
    Progress m_progress;
    qint64 m_total;
    qint64 m_done;
    int m_changed = 0;
    QSet<int> m_batches;
    QHash<int, int> m_groups; // group -> the change of its IvAvailable (HostLetters)
    QHash<int, QString> m_groupStatuses;
    QHash<int, int> m_batchAvailable;
    QHash<int, int> m_groupAvailable;
};

} // namespace brl
