#pragma once

#include "inventory/core/PurchaseOrderQueries.h"
#include "store/Rows.h"
#include "toolkit/core/Progress.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace brl {

class Connection;
class SqlView;
class TDM1;

// The work of the Purchase Orders page on the dealers' purchase orders: filling their open
// lines from the vault (Process) or from returned stock (Vault Rtn), and changing a line's
// quantity. A purchase order is the order lines of one dealer with one POnum.
// (PurchaseOrderKey and the reads of the page: inventory/core/PurchaseOrderQueries.h.)

// What a Process or Vault Rtn did.
struct OrderFillOutcome {
    int linesFilled = 0;   // lines that received stock
    int linesSplit = 0;    // of those, lines filled only in part: an open line holds the rest
    int linesNoStock = 0;  // lines left open: no stock (in the vault, or returned) for them
    int itemsMoved = 0;    // items (or quantity of a "Q" series) moved to dealers
    int linesSkipped = 0;  // lines whose dealer (by CMF) or series (by tag code) is not on file
    QStringList refusals;  // one message per line refused (a title series)
    // Items moved per dealer, by dealer name.
    QMap<QString, int> itemsByDealer;
};

// What the clerk is told when a Process or Vault Rtn ends: `complete` ("Processing Complete")
// followed by how many lines were filled, filled in part, left open and why, skipped, and how
// many items went to which dealer.
QString FillSummaryText(const OrderFillOutcome& outcome, const QString& complete);

// Process: every open line of the orders, in the order given and by IdCode within an order,
// is filled from its series' first batch with stock through FillOrderLine (split when short),
// each line in a transaction of its own. The dealer is found by the line's CMF, the series by
// its tag code; a line without either is skipped. The open lines of each order are read when
// its turn comes, so a remainder split off here waits for the next Process. `progress` hears
// every line (done, total open lines of all the orders); answering false stops before the next
// line and throws Cancelled: the lines already filled stay filled, the rest are untouched.
OrderFillOutcome ProcessPurchaseOrders(TDM1& dm, const QString& clerk,
                                       const QList<PurchaseOrderKey>& orders,
                                       const Progress& progress = noProgress());

// Vault Rtn: every open line of one order filled from the returned stock of its series
// through FillFromVaultReturns, each line in a transaction of its own; lines, lookups, progress
// and cancel as for ProcessPurchaseOrders.
OrderFillOutcome FillOrderFromVaultReturns(TDM1& dm, const QString& clerk,
                                           const PurchaseOrderKey& order,
                                           const Progress& progress = noProgress());

// Change quantity bounds (the dialog's field).
inline constexpr int MinOrderQuantity = 0;
inline constexpr int MaxOrderQuantity = 10000;

// Sets the line's OrderQty to `quantity` (BackOrderQty too when it holds a value) and marks it
// "R" (kept when already marked); one post. False when the line is gone or the quantity is
// its OrderQty already (nothing written). Throws Error for a quantity outside the bounds.
bool ChangeOrderQuantity(Connection& connection, int idCode, int quantity);

} // namespace brl
