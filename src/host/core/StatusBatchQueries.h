#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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

// For each serial, in order: the first item with the serial, in item-id order, whose dealer
// is on file and whose group is one of that dealer's groups (a serial can name a vault item and
// a dealer's item at once); none when there is no such item. dealerId is left 0. All serials
// are looked up in one go (QueryEach).
std::vector<std::optional<BatchItem>> LocateBatchItems(Connection& connection,
                                                       const QStringList& serials);

// Up to n items of the group from `detailId` on, in item-id order.
struct GroupItemsRequest {
    int groupId = 0;
    int detailId = 0;
    int n = 0;
};
// The items of each request, in order, all read in one go.
std::vector<QList<BatchItem>> GroupItemsFromEach(Connection& connection,
                                                 const QList<GroupItemsRequest>& requests);

} // namespace brl
