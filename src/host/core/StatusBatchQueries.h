#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace brl {

class Connection;

// The reads of the host's status batch, values bound.

// An item a status record names: its key, its group and its status letter.
struct BatchItem {
    int detailId = 0;
    int groupId = 0;
    int dealerId = 0;
    QString status;
    int masterId = 0;
};

// The first item with the serial, in item-id order, whose dealer is on file and whose group is
// one of that dealer's groups (a serial can name a vault item and a dealer's item at once).
// dealerId is left 0.
std::optional<BatchItem> LocateBatchItem(Connection& connection, const QString& serial);

// Up to n items of the group from `detailId` on, in item-id order.
QList<BatchItem> GroupItemsFrom(Connection& connection, int groupId, int detailId, int n);

} // namespace brl
