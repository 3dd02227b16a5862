#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace brl {

class Connection;

// The reads of the shipment check.

// A group waiting for its packing list (not printed yet).
struct UnprintedGroup {
    qint64 groupId = 0;
    qint64 dealerId = 0;
    QString dealerName; // empty for a dealer without a name
    QString description;
    QString serialBeg;
    QString serialEnd;
    int onHand = 0; // its items in "S", the ones to pack
};
// The unprinted groups of the dealers named (an empty name is a dealer without one), in the
// packing list's order: dealer, description, first and last serial.
QList<UnprintedGroup> UnprintedGroupsOfDealers(Connection& connection, const QStringList& dealers);

// An item carrying a serial, with its group, dealer and status.
struct ItemOfSerial {
    qint64 detailId = 0;
    qint64 groupId = 0;
    qint64 dealerId = 0;
    QString status;
    QString dealerName;
};
// Every item with this serial (the same serial may be in several series), by id.
QList<ItemOfSerial> ItemsOfSerial(Connection& connection, const QString& serial);

} // namespace brl
