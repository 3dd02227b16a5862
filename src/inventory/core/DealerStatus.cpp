/*
 * Sets a chosen status on the selected items of one dealer group, in one transaction that also
 * recounts the group and, for vault returns, appends shipments records. updateDealerItemStatusOnce
 * makes one attempt: it checks the status, filters the selected ids against the group's items, and
 * posts each change through StatusChanges. It then builds the records and commits.
 * UpdateDealerItemStatus reruns that attempt whole through retryingWrites. The records file is
 * written before the commit and undone if the commit throws, so the file and the database move
 * together.
 */
#include "inventory/core/DealerStatus.h"

#include "inventory/core/DealerQueries.h"
#include "inventory/core/ShipmentRecords.h"
#include "inventory/core/StatusChanges.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkClock.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace brl {

namespace {

// The letter of the "Vault Return" line in DealerStatusLines; only this status produces shipments
// records.
const QString VaultReturn = QStringLiteral("B");

} // namespace

const QList<StatusLine>& DealerStatusLines() {
    // Built once, on the first call, and shared by every caller; the status check in
    // updateDealerItemStatusOnce accepts exactly these letters.
    static const QList<StatusLine> lines{
        {QStringLiteral("On hand"), QStringLiteral("S")},
        {QStringLiteral("Missing"), QStringLiteral("M")},
        {QStringLiteral("Damaged"), QStringLiteral("D")},
        {QStringLiteral("Pending Damaged"), QStringLiteral("C")},
        {QStringLiteral("Returned to DMV"), QStringLiteral("R")},
        {QStringLiteral("Pending Returned"), QStringLiteral("Q")},
        {QStringLiteral("Transmitted"), QStringLiteral("T")},
        {QStringLiteral("Voided"), QStringLiteral("X")},
        {QStringLiteral("Vault Return"), QStringLiteral("B")},
    };
    return lines;
}

static DealerStatusUpdate updateDealerItemStatusOnce(TDM1& dm, int groupId,
                                                     const QList<int>& detailIds,
                                                     const QString& newStatus, const QString& clerk,
                                                     const QString& reportsDir,
                                                     const Progress& progress) {
    // Checked before the empty-selection return, so an unknown status throws even when no item is
    // selected.
    const bool known = std::any_of(DealerStatusLines().cbegin(), DealerStatusLines().cend(),
                                   [&](const StatusLine& l) { return l.letter == newStatus; });
    if (!known)
        throw Error(QStringLiteral("Unknown dealer status \"%1\"").arg(newStatus));
    DealerStatusUpdate update;
    if (detailIds.isEmpty())
        return update;

    Connection& connection = dm.connection();
    // Opened before the group and its items are read, so those reads and every posted change
    // belong to the same transaction.
    Transaction transaction = dm.connection().transaction();
    std::optional<GroupRow> group = dm.group(groupId);
    if (!group)
        throw Error(QStringLiteral("Record not found: GroupIdCode %1 in IvGroups.db").arg(groupId));
    const QHash<int, GroupItem> items = ItemsOfGroup(connection, groupId);
    QList<int> changed;
    QSet<int> taken;
    // Every id must belong to the group, or ItemNotFound aborts before anything is posted. Ids
    // already in the new status and repeated ids are dropped, and the rest keep the order they
    // were first seen in. Example: ids {5, 7, 5, 9}, with item 7 already in the new status, give
    // changed {5, 9}.
    for (const int id : detailIds) {
        const auto it = items.constFind(id);
        if (it == items.cend())
            throw ItemNotFound(id);
        if (it->status == newStatus || taken.contains(id))
            continue;
        taken.insert(id);
        changed.append(id);
    }
    // Progress counts the selected ids, duplicates included, and starts past the skipped ones: in
    // the example, total is 4 and unchanged is 2, so the first report is 2 of 4.
    const qint64 total = detailIds.size();
    const qint64 unchanged = total - changed.size();
    if (!progress(unchanged, total))
        throw Cancelled();
    StatusChanges changes(dm, clerk, CountRule::Recount, progress, total, unchanged);
    changes.countGroup(groupId);
    for (const int id : changed) {
        const GroupItem& item = items[id];
        StatusChange change;
        change.detailId = id;
        change.from = item.status;
        change.to = newStatus;
        change.dealerId = group->IvDealerID;
        changes.change(change, item.masterId, groupId);
    }
    changes.finish();
    if (!progress(total, total))
        throw Cancelled();
    update.changed = changes.changed();
    update.available = changes.groupAvailable(groupId);
    const QDate stamped = workDate();

    // The host hears of each item back in the vault; an item of a series without a tag code
    // has no record to give.
    QStringList records;
    if (newStatus == VaultReturn && !changed.isEmpty()) {
        const std::optional<DealerRow> dealer = DealerById(connection, group->IvDealerID);
        if (!dealer)
            throw Error(QStringLiteral("Record not found: DealerIdCode %1 in BRDealer.db")
                            .arg(group->IvDealerID));
        // Keyed by batch, so each batch's tag code is read once. A batch without a tag code caches
        // an empty value and its items get no record, so records can be fewer than changed.
        QHash<int, std::optional<QString>> tagCodes;
        for (const int id : changed) {
            const GroupItem& item = items[id];
            if (!tagCodes.contains(item.masterId))
                tagCodes.insert(item.masterId, TagCodeOfBatch(connection, item.masterId));
            const std::optional<QString>& tagCode = tagCodes[item.masterId];
            if (!tagCode)
                continue;
            records.append(VaultReturnShipmentRecord(
                {stamped, dealer->QelCode, *tagCode, item.serial, dealer->DMVLicense, clerk}));
        }
    }
    // Built only after every change is posted. If the commit throws, the appended lines are undone
    // and the failure is rethrown out of this attempt.
    ShipmentAppend appended(reportsDir, records);
    try {
        transaction.commit();
    } catch (...) {
        appended.undo();
        throw;
    }
    update.records = static_cast<int>(records.size());
    return update;
}

DealerStatusUpdate UpdateDealerItemStatus(TDM1& dm, int groupId, const QList<int>& detailIds,
                                          const QString& newStatus, const QString& clerk,
                                          const QString& reportsDir, const Progress& progress) {
    // Run again whole when it lost against another workstation's write (on a server); a run
    // that lost took its records back out of the shipments file.
    return retryingWrites(dm.connection(), [&] {
        return updateDealerItemStatusOnce(dm, groupId, detailIds, newStatus, clerk, reportsDir,
                                          progress);
    });
}

} // namespace brl
