/*
 * Thin wrappers that pass each order read, post and delete straight to the generic row helpers on
 * the stored connection.
 */
#include "inventory/OrderQueries.h"

#include "store/PlainRows.h"

namespace brl {

QList<OrderRow> OrderQueries::orders() { return selectRows<OrderRow>(m_connection); }

std::optional<OrderRow> OrderQueries::order(int idCode) {
    return findRow<OrderRow>(m_connection, idCode);
}

int OrderQueries::postOrder(OrderRow& row) { return postRow(m_connection, row); }
void OrderQueries::deleteOrder(int idCode) { deleteRow<OrderRow>(m_connection, idCode); }

} // namespace brl
