/*
 * Read-only queries over IvOrders, keyed by dealer and POnum. COALESCE makes a NULL POnum and an
 * empty one the same order, and a line counts as open while ShipQty is NULL or 0. The views feed
 * the purchase order list and its lines; the other functions feed the fill runs.
 */
#include "inventory/core/PurchaseOrderQueries.h"

#include "store/PlainRows.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/SqlView.h"

namespace brl {

int OpenLineCount(Connection& connection, const QList<PurchaseOrderKey>& orders) {
    Query q(connection, QStringLiteral("SELECT COUNT(*) FROM IvOrders WHERE DealerID = ? AND "
                                       "COALESCE(POnum, '') = COALESCE(?, '') AND "
                                       "COALESCE(ShipQty, 0) = 0"));
    // One prepared query, reset and rebound for each order; an order listed twice is counted
    // twice.
    int total = 0;
    for (const PurchaseOrderKey& order : orders) {
        q.reset();
        q.bindAll({order.dealerId, order.poNum});
        if (q.next())
            total += q.integer(0);
    }
    return total;
}

int ReturnedStockForOrder(Connection& connection, const PurchaseOrderKey& order) {
    // Counts items in status 'B' whose batch's template shares a tag code with any open line of
    // the order. Because of the IN, a series named by several lines has its items counted once.
    Query q(connection, QStringLiteral("SELECT COUNT(*) FROM IvDetail D, IvMaster M "
                                       "WHERE D.IvMasterID = M.MasterIdCode AND D.IvStat = 'B' "
                                       "AND M.TemplateID IN (SELECT t.TemplateIdCode FROM "
                                       "IvTplate t, IvOrders o WHERE t.IvTagCode = o.IvTagCode "
                                       "AND o.DealerID = ? AND COALESCE(o.POnum, '') = "
                                       "COALESCE(?, '') AND COALESCE(o.ShipQty, 0) = 0)"));
    q.bindAll({order.dealerId, order.poNum});
    return q.next() ? q.integer(0) : 0;
}

// The grouping key COALESCE(POnum, '') matches the one the line queries use, so a row here stands
// for exactly the lines that PurchaseOrderLineView and OpenLinesOf return for that dealer and
// POnum.
SqlView PurchaseOrderView(TDM1& dm) {
    SqlView view(dm, tableDef(QStringLiteral("IvOrders")));
    // One row per purchase order: the line that came first stands for it. The inner join
    // leaves out orders of dealers no longer on file, as the list always did.
    view.join(QStringLiteral("JOIN BRDealer d ON d.DealerIdCode = IvOrders.DealerID"))
        .addColumn({QStringLiteral("d.Name"), QStringLiteral("Name"), FieldType::Char})
        .where(QStringLiteral("IvOrders.IdCode IN (SELECT MIN(o.IdCode) FROM IvOrders o "
                              "GROUP BY o.DealerID, COALESCE(o.POnum, ''))"))
        .orderBy({{QStringLiteral("COALESCE(d.Name, '')")},
                  {QStringLiteral("COALESCE(IvOrders.POnum, '')")}});
    return view;
}

SqlView PurchaseOrderLineView(TDM1& dm, const PurchaseOrderKey& order) {
    SqlView view(dm, tableDef(QStringLiteral("IvOrders")));
    view.where(QStringLiteral("IvOrders.DealerID = ? AND COALESCE(IvOrders.POnum, '') = "
                              "COALESCE(?, '')"),
               {order.dealerId, order.poNum});
    return view;
}

QList<OrderRow> OpenLinesOf(Connection& connection, const PurchaseOrderKey& order) {
    Query q(connection, QStringLiteral("SELECT %1 FROM IvOrders WHERE DealerID = ? AND "
                                       "COALESCE(POnum, '') = COALESCE(?, '') AND "
                                       "COALESCE(ShipQty, 0) = 0 ORDER BY IdCode")
                            .arg(selectList<OrderRow>()));
    // An order without a number (empty text is bound as NULL) is met by the COALESCE.
    q.bindAll({order.dealerId, order.poNum});
    // Oldest line first, by IdCode, which is the order in which the fill runs in
    // PurchaseOrders.cpp take them.
    QList<OrderRow> lines;
    while (q.next())
        lines.append(readRow<OrderRow>(q));
    return lines;
}

} // namespace brl
