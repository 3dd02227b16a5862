/*
 * Reads shipping detail rows by batch number with selectRows and posts one row with postRow, both
 * on the given connection.
 */
#include "shipping/ShippingQueries.h"

#include "store/PlainRows.h"

namespace brl {

QList<SpDetailRow> ShippingQueries::shippingDetail(const QString& batchNumber) {
    return selectRows<SpDetailRow>(m_connection, QStringLiteral("BatchNumber = ?"),
                                   {batchNumber});
}

int ShippingQueries::postSpDetail(SpDetailRow& row) { return postRow(m_connection, row); }

} // namespace brl
