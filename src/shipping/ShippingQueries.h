#pragma once

#include "store/Rows.h"

#include <QList>
#include <QString>

namespace brl {

class Connection;

// The reads and posts of the shipping detail (no rules), on the logged-on connection.
class ShippingQueries {
public:
    explicit ShippingQueries(Connection& connection) : m_connection(connection) {}

    QList<SpDetailRow> shippingDetail(const QString& batchNumber); // by id
    int postSpDetail(SpDetailRow& row);

private:
    Connection& m_connection;
};

} // namespace brl
