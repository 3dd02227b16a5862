#pragma once

#include "store/Rows.h"

#include <QList>
#include <QString>

#include <optional>

namespace brl {

class Connection;

// The reads of assignment, values bound: stock order inside a batch is its items in "A" in
// item-id order.

// The series' first batch (in template order: by MasterIdCode) whose IvAvailable is above 0.
std::optional<MasterRow> FirstBatchWithStock(Connection& connection, int templateId);

// The first n items in "A" of the batch, in item-id order (fewer when it has fewer).
QList<DetailRow> AvailableItems(Connection& connection, int masterId, int n);
// Their serials only.
QStringList AvailableSerials(Connection& connection, int masterId, int n);

// Claims an order line for a fill: true while it is open (nothing shipped on it), in a
// statement that locks it against another workstation filling it at the same moment.
bool ClaimOpenOrderLine(Connection& connection, int lineId);

// Items of the series that dealers returned to the vault (status "B"), by batch and serial.
struct ReturnedItem {
    int detailId = 0;
    int masterId = 0;
    QString serial;
};
QList<ReturnedItem> ReturnedStock(Connection& connection, int templateId);

} // namespace brl
