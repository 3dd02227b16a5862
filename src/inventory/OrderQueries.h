#pragma once

#include "store/Rows.h"

#include <QList>

#include <optional>

namespace brl {

class Connection;

// The reads and posts of the dealers' orders (no rules), on the logged-on connection.
class OrderQueries {
public:
    explicit OrderQueries(Connection& connection) : m_connection(connection) {}

    QList<OrderRow> orders(); // by id
    std::optional<OrderRow> order(int idCode);
    int postOrder(OrderRow& row);
    void deleteOrder(int idCode);

private:
    Connection& m_connection;
};

} // namespace brl
