#include "host/core/StatusBatchQueries.h"

#include "store/Query.h"

namespace brl {

std::optional<BatchItem> LocateBatchItem(Connection& connection, const QString& serial) {
    Query q(connection,
            QStringLiteral("SELECT d.DetailIdCode, d.IvGroupID, d.IvStat FROM IvDetail d "
                           "WHERE d.IvSerial = ? "
                           "AND EXISTS (SELECT 1 FROM BRDealer r "
                           "WHERE r.DealerIdCode = d.IvDealerID) "
                           "AND EXISTS (SELECT 1 FROM IvGroups g WHERE g.GroupIdCode = d.IvGroupID "
                           "AND g.IvDealerID = d.IvDealerID) "
                           "ORDER BY d.DetailIdCode LIMIT 1"));
    q.bind(1, serial);
    if (!q.next())
        return std::nullopt;
    return BatchItem{q.integer(0), q.integer(1), 0, q.text(2).left(1)};
}

QList<BatchItem> GroupItemsFrom(Connection& connection, int groupId, int detailId, int n) {
    Query q(connection, QStringLiteral("SELECT DetailIdCode, IvDealerID, IvStat, IvMasterID FROM IvDetail "
                                       "WHERE IvGroupID = ? AND DetailIdCode >= ? "
                                       "ORDER BY DetailIdCode LIMIT ?"));
    q.bind(1, groupId).bind(2, detailId).bind(3, n);
    QList<BatchItem> items;
    while (q.next())
        items.append(BatchItem{q.integer(0), groupId, q.integer(1), q.text(2), q.integer(3)});
    return items;
}

} // namespace brl
