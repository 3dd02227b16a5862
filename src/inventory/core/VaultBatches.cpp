#include "inventory/core/VaultBatches.h"

#include "inventory/core/StatusChanges.h"
#include "inventory/core/VaultQueries.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"

#include <QHash>
#include <QSet>

namespace brl {

namespace {

QString rangeText(const QString& description, const QString& beginning, const QString& ending) {
    return description + QLatin1Char('\n') + beginning + QStringLiteral(" - ") + ending;
}

// A status change claims the item from the status it was read in; the dealer goes into the
// history row, which names the item's dealer whatever the status (an item at a dealer set to
// "D" stays the dealer's).
StatusChange statusChange(const ItemStatus& item, const QString& status) {
    StatusChange change;
    change.detailId = item.detailId;
    change.from = item.status;
    change.to = status;
    change.dealerId = item.dealerId;
    return change;
}

} // namespace

std::optional<VaultRefusal> CheckDeleteBatch(Connection& connection, int masterId) {
    const std::optional<MasterRow> batch =
        masterId == 0 ? std::nullopt : BatchRow(connection, masterId);
    if (!batch)
        return VaultRefusal{QStringLiteral("Nothing to delete"), false};
    // The counts say whether anything left the vault; the items are asked too, so that a
    // stale count can never delete an item that is out on its way.
    const QMap<QString, int> byStatus = ItemCountsByStatus(connection, masterId);
    const bool itemsOut = byStatus.size() > 1 ||
                          (byStatus.size() == 1 && byStatus.firstKey() != QLatin1String("A"));
    if (batch->IvAvailable.value_or(0) != batch->IvCount.value_or(0) || itemsOut)
        return VaultRefusal{QStringLiteral("Cannot delete inventory that is in use"), true};
    return std::nullopt;
}

QString DeleteBatchQuestion(const QString& description, const QString& beginning,
                            const QString& ending) {
    return QStringLiteral("Delete ?\n\n") + rangeText(description, beginning, ending);
}

void DeleteBatch(TDM1& dm, int masterId) {
    // Run again whole when it lost against another workstation's write (on a server).
    retryingWrites(dm.connection(), [&] {
        Transaction transaction = dm.connection().transaction();
        if (const auto refusal = CheckDeleteBatch(dm.connection(), masterId))
            throw Error(refusal->message);
        // Deleting carries no data-module rule: the items go in one statement, the history
        // stays.
        DeleteItemsOfBatch(dm.connection(), masterId);
        dm.deleteBatch(masterId);
        transaction.commit();
    });
}

std::optional<VaultRefusal> CheckReturnBatch(Connection& connection, int masterId) {
    const std::optional<MasterRow> batch =
        masterId == 0 ? std::nullopt : BatchRow(connection, masterId);
    if (!batch || batch->IvAvailable.value_or(0) < 1)
        return VaultRefusal{QStringLiteral("Nothing to return"), false};
    return std::nullopt;
}

QString ReturnBatchQuestion(const QString& description, const QString& beginning,
                            const QString& ending, int count) {
    return QStringLiteral("Return all remaining available to DMV?\n\n") +
           rangeText(description, beginning, ending) +
           QStringLiteral("\n\n%1 available %2 back to the DMV (status Pending Returned).")
               .arg(count)
               .arg(count == 1 ? QStringLiteral("item goes") : QStringLiteral("items go"));
}

int ReturnBatchCount(Connection& connection, int masterId) {
    // A "Quantities Only" batch has no items: its count is all there is.
    if (ItemCountsByStatus(connection, masterId).isEmpty()) {
        const std::optional<MasterRow> batch = BatchRow(connection, masterId);
        return batch ? batch->IvAvailable.value_or(0) : 0;
    }
    return AvailableItemsOfBatch(connection, masterId);
}

static int returnBatchOnce(TDM1& dm, int masterId, const QString& clerk, const Progress& progress) {
    Transaction transaction = dm.connection().transaction();
    if (const auto refusal = CheckReturnBatch(dm.connection(), masterId))
        throw Error(refusal->message);
    const QList<ItemStatus> items =
        ItemStatusesOfBatch(dm.connection(), masterId, QStringLiteral("A"));
    if (!progress(0, items.size()))
        throw Cancelled();
    StatusChanges changes(dm, clerk, CountRule::Recount, progress, items.size());
    changes.countBatch(masterId); // a "Quantities Only" batch has no items: its count goes to 0
    for (const ItemStatus& item : items)
        changes.change(statusChange(item, QStringLiteral("Q")), masterId, item.groupId);
    changes.finish();
    if (!progress(items.size(), items.size()))
        throw Cancelled();
    transaction.commit();
    return changes.changed();
}

int ReturnBatch(TDM1& dm, int masterId, const QString& clerk, const Progress& progress) {
    // Run again whole when it lost against another workstation's write (on a server).
    return retryingWrites(dm.connection(),
                          [&] { return returnBatchOnce(dm, masterId, clerk, progress); });
}

const QList<StatusLine>& VaultStatusLines() {
    static const QList<StatusLine> lines{
        {QStringLiteral("Available"), QStringLiteral("A")},
        {QStringLiteral("Damaged"), QStringLiteral("D")},
        {QStringLiteral("Missing"), QStringLiteral("M")},
        {QStringLiteral("Pending Damaged"), QStringLiteral("C")},
        {QStringLiteral("Returned"), QStringLiteral("R")},
        {QStringLiteral("Pending Returned"), QStringLiteral("Q")},
        {QStringLiteral("Skipped"), QStringLiteral("K")},
    };
    return lines;
}

static StatusUpdate updateItemStatusOnce(TDM1& dm, int masterId, const QList<int>& detailIds,
                                         const QString& newStatus, const QString& clerk,
                                         const Progress& progress) {
    const bool known = std::any_of(VaultStatusLines().cbegin(), VaultStatusLines().cend(),
                                   [&](const StatusLine& l) { return l.letter == newStatus; });
    if (!known)
        throw Error(QStringLiteral("Unknown vault status \"%1\"").arg(newStatus));
    StatusUpdate update;
    if (detailIds.isEmpty())
        return update;

    Transaction transaction = dm.connection().transaction();
    // The batch's items are read once; the selection picks from them in its own order.
    const QList<ItemStatus> items = ItemStatusesOfBatch(dm.connection(), masterId);
    QHash<int, qsizetype> byId;
    byId.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        byId.insert(items.at(i).detailId, i);
    QList<const ItemStatus*> changed;
    QSet<int> taken;
    for (const int id : detailIds) {
        const auto it = byId.constFind(id);
        if (it == byId.cend())
            throw ItemNotFound(id);
        if (items.at(*it).status == newStatus || taken.contains(id))
            continue;
        taken.insert(id);
        changed.append(&items.at(*it));
    }
    const qint64 total = detailIds.size();
    const qint64 unchanged = total - changed.size();
    if (!progress(unchanged, total))
        throw Cancelled();
    StatusChanges changes(dm, clerk, CountRule::Recount, progress, total, unchanged);
    changes.countBatch(masterId);
    for (const ItemStatus* item : changed)
        changes.change(statusChange(*item, newStatus), masterId, item->groupId);
    changes.finish();
    if (!progress(total, total))
        throw Cancelled();
    update.changed = changes.changed();
    update.available = changes.batchAvailable(masterId);
    transaction.commit();
    return update;
}

StatusUpdate UpdateItemStatus(TDM1& dm, int masterId, const QList<int>& detailIds,
                              const QString& newStatus, const QString& clerk,
                              const Progress& progress) {
    // Run again whole when it lost against another workstation's write (on a server).
    return retryingWrites(dm.connection(), [&] {
        return updateItemStatusOnce(dm, masterId, detailIds, newStatus, clerk, progress);
    });
}

QString AvailableCountText(int count, const QString& description) {
    return QStringLiteral("%1 %2 Available").arg(count).arg(description);
}

QString CantFindText(const QString& serial) { return QStringLiteral("Can't find ") + serial; }

} // namespace brl
