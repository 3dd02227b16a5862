/*
 * Builds the back-order rows as one SQL view over order lines joined to their dealer, with the
 * still-owed quantity computed per row.
 */
#include "reports/core/BackOrderQueries.h"

#include "store/DM1.h"
#include "store/SqlView.h"

namespace brl {

RowOpener backOrderRows(TDM1& dm) {
    SqlView view(dm, tableDef(QStringLiteral("IvOrders")));
    view.join(QStringLiteral("JOIN BRDealer d ON d.DealerIdCode = IvOrders.DealerID"))
        .addColumn({QStringLiteral("d.Name"), QStringLiteral("DealerName"), FieldType::Char})
        .addCalculated(QStringLiteral("BackOrdered"),
                       [](const Row& row) {
                           // An open line (nothing shipped) owes all of it.
                           return QVariant(row.value(QStringLiteral("OrderQty")).toInt() -
                                           row.value(QStringLiteral("ShipQty")).toInt());
                       })
        .where(QStringLiteral("(IvOrders.ShipQty < IvOrders.OrderQty OR IvOrders.ShipQty IS NULL)"))
        .orderBy({{QStringLiteral("COALESCE(d.Name, '')")}});
    return view.opener();
}

} // namespace brl
