/*
 * Queries used while shipping stock to dealers: finding the batch to draw from, picking its items
 * in A, claiming an order line and listing returned items. Stock inside a batch is always taken in
 * DetailIdCode order. As a result, AvailableItems and AvailableSerials called with the same n
 * cover the same items.
 */
#include "inventory/core/AssignQueries.h"

#include "store/PlainRows.h"
#include "store/Query.h"

#include <QStringList>

namespace brl {

namespace {

const QString Available = QStringLiteral("A");

} // namespace

std::optional<MasterRow> FirstBatchWithStock(Connection& connection, int templateId) {
    return firstRow<MasterRow>(connection, QStringLiteral("TemplateID = ? AND IvAvailable > 0"),
                               {templateId}, QStringLiteral("MasterIdCode"));
}

// An n below 1 returns an empty list without running a query. n is also the SQL LIMIT, so a batch
// with fewer A items returns only what it has.
QList<DetailRow> AvailableItems(Connection& connection, int masterId, int n) {
    QList<DetailRow> items;
    if (n < 1)
        return items;
    Query q(connection, QStringLiteral("SELECT %1 FROM IvDetail WHERE IvMasterID = ? AND "
                                       "IvStat = ? ORDER BY DetailIdCode LIMIT ?")
                            .arg(selectList<DetailRow>()));
    q.bindAll({masterId, Available, n});
    while (q.next())
        items.append(readRow<DetailRow>(q));
    return items;
}

QStringList AvailableSerials(Connection& connection, int masterId, int n) {
    QStringList serials;
    if (n < 1)
        return serials;
    Query q(connection, QStringLiteral("SELECT IvSerial FROM IvDetail WHERE IvMasterID = ? AND "
                                       "IvStat = ? ORDER BY DetailIdCode LIMIT ?"));
    q.bindAll({masterId, Available, n});
    while (q.next())
        serials.append(q.text(0));
    return serials;
}

// The result rests on the affected-row count. A line that has already shipped something matches
// nothing and gives false, and so does an id with no row.
bool ClaimOpenOrderLine(Connection& connection, int lineId) {
    // Changes nothing, but only an open line matches, and the matched row is held.
    Query q(connection, QStringLiteral("UPDATE IvOrders SET ShipQty = ShipQty "
                                       "WHERE IdCode = ? AND COALESCE(ShipQty, 0) = 0"));
    q.bind(1, lineId);
    return q.exec() > 0;
}

// Ordering by batch, then serial, then id lets the caller walk the runs batch by batch.
QList<ReturnedItem> ReturnedStock(Connection& connection, int templateId) {
    Query q(connection, QStringLiteral("SELECT D.DetailIdCode, D.IvMasterID, D.IvSerial "
                                       "FROM IvMaster M, IvDetail D "
                                       "WHERE M.TemplateID = ? AND D.IvMasterID = M.MasterIdCode "
                                       "AND D.IvStat = 'B' " // literal: the returned-items index
                                       "ORDER BY D.IvMasterID, D.IvSerial, D.DetailIdCode"));
    q.bindAll({templateId});
    QList<ReturnedItem> items;
    while (q.next())
        items.append(ReturnedItem{q.integer(0), q.integer(1), q.text(2)});
    return items;
}

} // namespace brl
