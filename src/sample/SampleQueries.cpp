/*
 * Reads the agency's inventory tables through Query, one statement per function, so the sample
 * build can choose its next day's work and fill its summary. Each function binds its parameters by
 * position and turns the rows into plain values or small lists; none of them writes. Sums and
 * counts come back as 0 when there is nothing to add up.
 */
#include "sample/SampleQueries.h"

#include "sample/SampleAgency.h"
#include "store/Query.h"

namespace brl {

namespace {

// Reads the first column of the first row as a 64-bit value; a statement that yields no row gives
// 0.
qint64 count(Connection& connection, const QString& sql) {
    Query q(connection, sql);
    return q.next() ? q.integer64(0) : 0;
}

} // namespace

int VaultStockOfSeries(Connection& connection, int templateId) {
    Query q(connection, QStringLiteral("SELECT COALESCE(SUM(IvAvailable), 0) FROM IvMaster "
                                       "WHERE TemplateID = ?"));
    q.bind(1, templateId);
    return q.next() ? q.integer(0) : 0;
}

// An order line counts only while its ShipQty is 0 or null, so a line shipped in part no longer
// counts, whatever it still lacks.
int OpenDemandOfSeries(Connection& connection, int templateId) {
    Query q(connection, QStringLiteral("SELECT COALESCE(SUM(OrderQty), 0) FROM IvOrders "
                                       "WHERE IvTemplateID = ? AND COALESCE(ShipQty, 0) = 0"));
    q.bind(1, templateId);
    return q.next() ? q.integer(0) : 0;
}

// DISTINCT turns the several lines of one purchase order into one key; an order is listed while
// any of its lines has nothing shipped.
QList<PurchaseOrderKey> OpenPurchaseOrders(Connection& connection) {
    Query q(connection, QStringLiteral("SELECT DISTINCT DealerID, POnum FROM IvOrders "
                                       "WHERE COALESCE(ShipQty, 0) = 0 ORDER BY DealerID, POnum"));
    QList<PurchaseOrderKey> orders;
    while (q.next())
        orders.append({q.integer(0), q.text(1)});
    return orders;
}

QList<HeldItem> ItemsHeldSince(Connection& connection, const QDate& day) {
    Query q(connection, QStringLiteral("SELECT d.IvGroupID, d.DetailIdCode, d.IvSerial "
                                       "FROM IvDetail d "
                                       "JOIN IvGroups g ON g.GroupIdCode = d.IvGroupID "
                                       "WHERE d.IvStat = 'S' AND g.IvRcvdDate <= ? "
                                       "ORDER BY d.IvGroupID, d.DetailIdCode"));
    q.bind(1, day);
    QList<HeldItem> items;
    while (q.next())
        items.append({q.integer(0), q.integer(1), q.text(2)});
    return items;
}

// The limit applies before the grouping: the n highest DetailIdCode values across all of the
// dealer's groups are kept, then filed under their group, each list in descending order.
QMap<int, QList<int>> NewestItemsOnHand(Connection& connection, int dealerId, int n) {
    Query q(connection, QStringLiteral("SELECT d.IvGroupID, d.DetailIdCode FROM IvDetail d "
                                       "JOIN IvGroups g ON g.GroupIdCode = d.IvGroupID "
                                       "WHERE d.IvStat = 'S' AND g.IvDealerID = ? "
                                       "ORDER BY d.DetailIdCode DESC LIMIT ?"));
    q.bindAll({dealerId, n});
    QMap<int, QList<int>> byGroup;
    while (q.next())
        byGroup[q.integer(0)].append(q.integer(1));
    return byGroup;
}

// The inner query picks the series' range with the highest MasterIdCode that still has IvAvailable
// above 0; only that range's 'A' items are read, newest first. With n = 3 and available items 10
// to 20 it returns 20, 19 and 18. When no range qualifies, masterId stays 0 and the list is empty.
VaultItems NewestAvailableItems(Connection& connection, int templateId, int n) {
    Query q(connection, QStringLiteral("SELECT IvMasterID, DetailIdCode FROM IvDetail "
                                       "WHERE IvStat = 'A' AND IvMasterID = (SELECT MasterIdCode "
                                       "FROM IvMaster WHERE TemplateID = ? AND IvAvailable > 0 "
                                       "ORDER BY MasterIdCode DESC LIMIT 1) "
                                       "ORDER BY DetailIdCode DESC LIMIT ?"));
    q.bindAll({templateId, n});
    VaultItems items;
    while (q.next()) {
        items.masterId = q.integer(0);
        items.detailIds.append(q.integer(1));
    }
    return items;
}

// Only the counted fields are filled; orderLines, statusRecords and the trainer's credentials are
// left as they were. An item with an IvGroupID above 0 counts as at a dealer.
void CountSampleTables(Connection& connection, SampleSummary& s) {
    s.dealers = int(count(connection, QStringLiteral("SELECT COUNT(*) FROM BRDealer")));
    s.series = int(count(connection, QStringLiteral("SELECT COUNT(*) FROM IvTplate")));
    s.items = count(connection, QStringLiteral("SELECT COUNT(*) FROM IvDetail"));
    s.itemsAtDealers =
        count(connection, QStringLiteral("SELECT COUNT(*) FROM IvDetail WHERE IvGroupID > 0"));
    s.batches = int(count(connection, QStringLiteral("SELECT COUNT(*) FROM IvMaster")));
    s.groups = int(count(connection, QStringLiteral("SELECT COUNT(*) FROM IvGroups")));
    s.dmvLists =
        int(count(connection, QStringLiteral("SELECT COUNT(DISTINCT BatchNumber) FROM SpDetail")));
}

} // namespace brl
