#pragma once

#include "inventory/core/PurchaseOrderQueries.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

namespace brl {

class Connection;
struct SampleSummary;

// The reads the sample agency's build makes to decide its next day's work.

// What the vault holds of a series (its ranges' IvAvailable).
int VaultStockOfSeries(Connection& connection, int templateId);
// What dealers ordered of a series and nothing was shipped for yet.
int OpenDemandOfSeries(Connection& connection, int templateId);
// Purchase orders with nothing shipped yet, by dealer and number.
QList<PurchaseOrderKey> OpenPurchaseOrders(Connection& connection);

// An item on hand at a dealer.
struct HeldItem {
    int groupId = 0;
    int detailId = 0;
    QString serial;
};
// Items on hand ("S") in groups received on or before `day`, by group and item.
QList<HeldItem> ItemsHeldSince(Connection& connection, const QDate& day);
// A dealer's newest `n` items on hand, their ids by group.
QMap<int, QList<int>> NewestItemsOnHand(Connection& connection, int dealerId, int n);

// The newest `n` available items of a series' newest range that still holds some.
struct VaultItems {
    int masterId = 0;
    QList<int> detailIds;
};
VaultItems NewestAvailableItems(Connection& connection, int templateId, int n);

// The table counts of the summary (dealers, series, items, ranges, groups, DMV lists).
void CountSampleTables(Connection& connection, SampleSummary& summary);

} // namespace brl
