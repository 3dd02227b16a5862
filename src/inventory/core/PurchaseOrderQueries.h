#pragma once

#include "store/Rows.h"

#include <QList>
#include <QString>

namespace brl {

class Connection;
class SqlView;
class TDM1;

// The reads of the Purchase Orders page, values bound. A purchase order is the order lines of
// one dealer with one POnum.
struct PurchaseOrderKey {
    int dealerId = 0;
    QString poNum;
};

// The purchase orders, one row per dealer and POnum (its first line is the row's key), with
// the fields "Name" (the dealer's), "POnum", "DealerID" and "OrderDate" (of its first line); by
// dealer name, then POnum. Only orders of dealers on file.
SqlView PurchaseOrderView(TDM1& dm);
// The lines of one purchase order, by IdCode, every field of the order line.
SqlView PurchaseOrderLineView(TDM1& dm, const PurchaseOrderKey& order);

// The order's open lines (ShipQty empty or 0), by IdCode.
QList<OrderRow> OpenLinesOf(Connection& connection, const PurchaseOrderKey& order);

// How many items dealers returned to the vault wait in the series of the order's open lines.
int ReturnedStockForOrder(Connection& connection, const PurchaseOrderKey& order);

// How many open lines (ShipQty empty or 0) the orders have in all.
int OpenLineCount(Connection& connection, const QList<PurchaseOrderKey>& orders);

} // namespace brl
