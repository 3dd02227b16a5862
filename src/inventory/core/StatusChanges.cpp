/*
 * Runs one set of item status changes through ItemStatusChanger and records which ranges and
 * groups need their counts written, leaving every range and group write to finish(). Each change()
 * posts one item, reports progress every thousand changes, queues the item's range when it enters
 * or leaves "A" and handles its group by the CountRule: Recount queues groups an item entered or
 * left "S" in, HostLetters sums a running IvAvailable delta per group. finish() must follow the
 * last change(): it flushes the changer first so the recounts read the new statuses, then writes
 * counts and any group statuses and empties the queues.
 */
#include "inventory/core/StatusChanges.h"

#include "toolkit/core/Error.h"

#include <utility>

namespace brl {

namespace {

// With m_changed incremented before the test, progress is called after the 1000th, 2000th, ...
// change, e.g. (m_done + 1000, m_total).
constexpr qint64 ProgressStep = 1000;

bool pendingOrGone(const QString& status) {
    return status == QLatin1String("C") || status == QLatin1String("M") ||
           status == QLatin1String("Q") || status == QLatin1String("T");
}

// True when exactly one side starts with the letter: for "A", "A" to "Q" is true, while "A" to "A"
// and "Q" to "D" are false.
bool entersOrLeaves(const StatusChange& change, QLatin1String status) {
    return (change.from.left(1) == status) != (change.to.left(1) == status);
}

// What one item's change does to its group's IvAvailable as the host's letters count it.
int hostLettersAvailableChange(const QString& oldStatus, const QString& newStatus) {
    // Examples: "A" to "Q" gives -1, "Q" to "M" gives 0, "D" to "S" gives +1, "G" to "S" gives 0,
    // "S" to "D" gives 0.
    if (pendingOrGone(newStatus))
        return pendingOrGone(oldStatus) ? 0 : -1;
    if (newStatus == QLatin1String("S"))
        return oldStatus == QLatin1String("G") || oldStatus == QLatin1String("S") ? 0 : 1;
    return 0;
}

} // namespace

StatusChanges::StatusChanges(TDM1& dm, QString clerk, CountRule rule, Progress progress,
                             qint64 total, qint64 done)
    : m_dm(dm), m_clerk(std::move(clerk)), m_rule(rule), m_changer(dm, m_clerk),
      m_progress(std::move(progress)), m_total(total), m_done(done) {}

StatusChanges::~StatusChanges() = default;

void StatusChanges::change(const StatusChange& change, int masterId, int groupId) {
    m_changer.change(change);
    // A false answer throws after this item is already posted, so undoing it rests on the caller's
    // transaction.
    if (++m_changed % ProgressStep == 0 && !m_progress(m_done + m_changed, m_total))
        throw Cancelled();
    if (masterId != 0 && entersOrLeaves(change, QLatin1String("A")))
        countBatch(masterId);
    if (groupId == 0)
        return;
    switch (m_rule) {
    case CountRule::Recount:
        if (entersOrLeaves(change, QLatin1String("S")))
            countGroup(groupId);
        break;
    case CountRule::HostLetters:
        // operator[] creates the group's entry at 0 first, so a group whose deltas sum to 0 is
        // still written in finish().
        m_groups[groupId] += hostLettersAvailableChange(change.from.left(1), change.to.left(1));
        break;
    }
}

void StatusChanges::setGroupStatus(int groupId, const QString& status) {
    // Queuing the group ensures finish() visits it and writes the status even if no item change
    // touched it.
    countGroup(groupId);
    m_groupStatuses.insert(groupId, status);
}

void StatusChanges::finish() {
    // The recounts read the items as changed.
    m_changer.flush();
    // The recounted values are kept for batchAvailable(); clearing m_batches below leaves them.
    for (const int masterId : std::as_const(m_batches))
        m_batchAvailable.insert(masterId, m_dm.recountBatch(masterId, m_clerk));
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
        const auto status = m_groupStatuses.constFind(it.key());
        switch (m_rule) {
        case CountRule::Recount:
            if (status != m_groupStatuses.cend())
                m_dm.changeGroup(it.key(), 0, *status, m_clerk);
            m_groupAvailable.insert(it.key(), m_dm.recountGroup(it.key(), m_clerk));
            break;
        case CountRule::HostLetters:
            // HostLetters passes the summed delta and the status only when one was set; nothing is
            // recounted, so groupAvailable() stays 0.
            m_dm.changeGroup(it.key(), it.value(),
                             status == m_groupStatuses.cend() ? std::optional<QString>()
                                                              : std::optional<QString>(*status),
                             m_clerk);
            break;
        }
    }
    // Emptying the queues makes a second finish() write nothing unless more changes come; the
    // available results are kept.
    m_batches.clear();
    m_groups.clear();
    m_groupStatuses.clear();
}

} // namespace brl
