/*
 * Two batched lookups for applying a status batch, each run through QueryEach with one parameter
 * set per input. Each lookup puts every result row back at its input's index through q.set().
 * LocateBatchItems finds, for each serial, the lowest-id item whose dealer exists and whose group
 * belongs to that dealer. GroupItemsFromEach then lists, for each request, up to n items of a
 * group starting at a given item. The caller builds the second call's requests from the first's
 * results.
 */
#include "host/core/StatusBatchQueries.h"

#include "store/QueryEach.h"

namespace brl {

std::vector<std::optional<BatchItem>> LocateBatchItems(Connection& connection,
                                                       const QStringList& serials) {
    QList<QVariantList> sets;
    sets.reserve(serials.size());
    for (const QString& serial : serials)
        sets.append(QVariantList{serial});
    QueryEach q(connection,
                QStringLiteral("SELECT d.DetailIdCode, d.IvGroupID, d.IvStat FROM IvDetail d "
                               "WHERE d.IvSerial = ?1 "
                               "AND EXISTS (SELECT 1 FROM BRDealer r "
                               "WHERE r.DealerIdCode = d.IvDealerID) "
                               "AND EXISTS (SELECT 1 FROM IvGroups g "
                               "WHERE g.GroupIdCode = d.IvGroupID "
                               "AND g.IvDealerID = d.IvDealerID) "
                               "ORDER BY d.DetailIdCode LIMIT 1"),
                std::move(sets));
    // Slots of serials with no matching row stay empty.
    std::vector<std::optional<BatchItem>> found(static_cast<size_t>(serials.size()));
    while (q.next())
        found[static_cast<size_t>(q.set())] =
            BatchItem{q.integer(0), q.integer(1), 0, q.text(2).left(1)};
    return found;
}

std::vector<QList<BatchItem>> GroupItemsFromEach(Connection& connection,
                                                 const QList<GroupItemsRequest>& requests) {
    QList<QVariantList> sets;
    sets.reserve(requests.size());
    for (const GroupItemsRequest& r : requests)
        sets.append(QVariantList{r.groupId, r.detailId, r.n});
    // DetailIdCode >= ?2 includes the located item itself, so quantity 3 from item 40 gives 40 and
    // the next two ids of the group.
    QueryEach q(connection,
                QStringLiteral("SELECT DetailIdCode, IvDealerID, IvStat, IvMasterID FROM IvDetail "
                               "WHERE IvGroupID = ?1 AND DetailIdCode >= ?2 "
                               "ORDER BY DetailIdCode LIMIT ?3"),
                std::move(sets));
    std::vector<QList<BatchItem>> items(static_cast<size_t>(requests.size()));
    while (q.next()) {
        const GroupItemsRequest& r = requests.at(q.set());
        // The group id is taken from the request, not read back.
        items[static_cast<size_t>(q.set())].append(
            BatchItem{q.integer(0), r.groupId, q.integer(1), q.text(2), q.integer(3)});
    }
    return items;
}

} // namespace brl
