/*
 * Checks a shipment's scanned serials against the unprinted groups of the chosen dealers, keeping
 * all progress in memory. The constructor loads the groups once, each with the number of items it
 * expects. Every scan() reads all items carrying the serial and runs a fixed chain of checks. An
 * accepted item raises its group's counter and its detail id joins m_scannedItems, so one item
 * counts at most once. expected(), scanned(), complete() and checkedDealers() only read those
 * counters.
 */
#include "shipping/core/PackCheck.h"

#include "shipping/core/PackCheckQueries.h"
#include "store/Codes.h"
#include "store/DM1.h"

#include <QHash>

#include <algorithm>

namespace brl {

TPackCheck::TPackCheck(TDM1& dm, const QStringList& dealers) : m_dm(dm) {
    // No names leaves m_groups empty, so complete() stays false and every scan finds no group.
    if (dealers.isEmpty())
        return;
    for (const UnprintedGroup& row : UnprintedGroupsOfDealers(dm.connection(), dealers)) {
        Group group;
        group.groupId = row.groupId;
        group.dealerId = row.dealerId;
        group.dealerName = row.dealerName;
        group.description = row.description;
        group.serialBeg = row.serialBeg;
        group.serialEnd = row.serialEnd;
        // The count of items in "S" is taken once here; status changes made later are not
        // reflected.
        group.expected = row.onHand;
        m_groups.push_back(std::move(group));
    }
}

TPackCheck::Scan TPackCheck::scan(const QString& typed) {
    const QString serial = typed.trimmed().toUpper();
    Scan result;
    if (serial.isEmpty()) {
        result.message = QStringLiteral("Nothing scanned");
        return result;
    }
    // The same serial may exist in several series: the item that belongs to this shipment
    // wins; otherwise the refusal names what the nearest match is.
    const QList<ItemOfSerial> items = ItemsOfSerial(m_dm.connection(), serial);

    // Rebuilt on each scan; m_groups never changes after construction, so the index stored in
    // Scan::group stays valid.
    QHash<qint64, int> groupIndex;
    QSet<qint64> dealers;
    for (int i = 0; i < int(m_groups.size()); ++i) {
        groupIndex.insert(m_groups[i].groupId, i);
        dealers.insert(m_groups[i].dealerId);
    }
    const auto inShipment = [&](const ItemOfSerial& item) {
        return groupIndex.contains(item.groupId);
    };

    // Checks run in a fixed order: packable, already scanned, unknown, wrong status in the
    // shipment, same dealer, other dealer. Suppose one series still has an unscanned "S" item and
    // another already counted one. The unscanned item is accepted, and the earliest by detail id
    // wins.
    const auto packable = std::find_if(items.begin(), items.end(), [&](const ItemOfSerial& item) {
        return inShipment(item) && item.status == QLatin1String("S") &&
               !m_scannedItems.contains(item.detailId);
    });
    if (packable != items.end()) {
        const int index = groupIndex.value(packable->groupId);
        m_scannedItems.insert(packable->detailId);
        ++m_groups[index].scanned;
        result.verdict = Verdict::Accepted;
        result.group = index;
        result.message = QStringLiteral("OK: %1 (%2 of %3 %4)")
                             .arg(serial)
                             .arg(m_groups[index].scanned)
                             .arg(m_groups[index].expected)
                             .arg(m_groups[index].description);
        return result;
    }
    // Reached only when nothing is packable, so a repeat scan of an accepted item lands here
    // rather than under WrongStatus.
    const auto scannedBefore =
        std::find_if(items.begin(), items.end(), [&](const ItemOfSerial& item) {
            return m_scannedItems.contains(item.detailId);
        });
    if (scannedBefore != items.end()) {
        result.verdict = Verdict::AlreadyScanned;
        result.group = groupIndex.value(scannedBefore->groupId, -1);
        result.message = QStringLiteral("Already scanned: %1").arg(serial);
        return result;
    }
    // Checked after the two searches, which simply find nothing on an empty list.
    if (items.empty()) {
        result.verdict = Verdict::NotFound;
        result.message = QStringLiteral("Not found: %1 is not in the inventory").arg(serial);
        return result;
    }
    // The item is in one of the loaded groups but not in "S", so its group is reported.
    const auto wrongStatus = std::find_if(items.begin(), items.end(), inShipment);
    if (wrongStatus != items.end()) {
        result.verdict = Verdict::WrongStatus;
        result.group = groupIndex.value(wrongStatus->groupId);
        result.message =
            QStringLiteral("Wrong status: %1 is %2").arg(serial, StatusName(wrongStatus->status));
        return result;
    }
    // A dealer id of 0 counts as no dealer. This catches an item of a dealer being packed whose
    // group was not loaded.
    const auto sameDealer = std::find_if(items.begin(), items.end(), [&](const ItemOfSerial& item) {
        return item.dealerId != 0 && dealers.contains(item.dealerId);
    });
    if (sameDealer != items.end()) {
        result.verdict = Verdict::OtherGroup;
        result.message =
            QStringLiteral("Other group: %1 is not in the groups being packed").arg(serial);
        return result;
    }
    const auto otherDealer = std::find_if(
        items.begin(), items.end(), [](const ItemOfSerial& item) { return item.dealerId != 0; });
    if (otherDealer != items.end()) {
        result.verdict = Verdict::OtherDealer;
        result.message =
            QStringLiteral("Other dealer: %1 belongs to %2").arg(serial, otherDealer->dealerName);
        return result;
    }
    // Every item has dealer id 0, so the message names the first item's status.
    result.verdict = Verdict::WrongStatus;
    result.message = QStringLiteral("Wrong status: %1 is %2 in the vault")
                         .arg(serial, StatusName(items.front().status));
    return result;
}

int TPackCheck::expected() const {
    int total = 0;
    for (const Group& group : m_groups)
        total += group.expected;
    return total;
}

int TPackCheck::scanned() const {
    int total = 0;
    for (const Group& group : m_groups)
        total += group.scanned;
    return total;
}

// Without the emptiness test, no groups would give 0 == 0 and read as complete.
bool TPackCheck::complete() const {
    return !m_groups.empty() && scanned() == expected();
}

// Suppose dealer 7 has groups at 3 of 3 and 1 of 2. The second group puts 7 in open, so 7 is left
// out. A group expecting 0 counts as checked from the start.
QSet<qint64> TPackCheck::checkedDealers() const {
    QSet<qint64> open;
    QSet<qint64> all;
    for (const Group& group : m_groups) {
        all.insert(group.dealerId);
        if (group.scanned < group.expected)
            open.insert(group.dealerId);
    }
    return all - open;
}

} // namespace brl
