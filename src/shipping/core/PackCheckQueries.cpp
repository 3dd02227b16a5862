/*
 * Two read-only queries behind the pack check. One lists the unprinted groups of named dealers
 * with their count of "S" items, in packing-list order. The other lists every item carrying a
 * serial, with its group, dealer and status.
 */
#include "shipping/core/PackCheckQueries.h"

#include "store/Query.h"

namespace brl {

QList<UnprintedGroup> UnprintedGroupsOfDealers(Connection& connection, const QStringList& dealers) {
    if (dealers.isEmpty())
        return {};
    // One "?" per name, so every name is bound rather than written into the SQL text.
    const QStringList marks(dealers.size(), QStringLiteral("?"));
    Query query(connection,
                QStringLiteral(
                    "SELECT g.GroupIdCode, d.DealerIdCode, COALESCE(d.Name, ''), g.IvDescription, "
                    "g.IvSerialBeg, g.IvSerialEnd, "
                    "(SELECT COUNT(*) FROM IvDetail i WHERE i.IvGroupID = g.GroupIdCode "
                    "AND i.IvStat = 'S') "
                    "FROM IvGroups g JOIN BRDealer d ON d.DealerIdCode = g.IvDealerID "
                    "WHERE g.IvPrint = 0 AND COALESCE(d.Name, '') IN (%1) "
                    "ORDER BY COALESCE(d.Name, ''), COALESCE(g.IvDescription, ''), "
                    "COALESCE(g.IvSerialBeg, ''), COALESCE(g.IvSerialEnd, '')")
                    .arg(marks.join(QStringLiteral(", "))));
    // Bound as text as they are: an empty name stays empty, to match COALESCE(d.Name, '').
    for (qsizetype i = 0; i < dealers.size(); ++i)
        query.bindText(int(i) + 1, dealers.at(i).isNull() ? QStringLiteral("") : dealers.at(i));
    QList<UnprintedGroup> groups;
    // Column order follows the UnprintedGroup fields, with the subquery count filling onHand.
    while (query.next())
        groups.append({query.integer64(0), query.integer64(1), query.text(2), query.text(3),
                       query.text(4), query.text(5), query.integer(6)});
    return groups;
}

QList<ItemOfSerial> ItemsOfSerial(Connection& connection, const QString& serial) {
    Query query(connection,
                QStringLiteral("SELECT i.DetailIdCode, i.IvGroupID, i.IvDealerID, i.IvStat, "
                               "COALESCE(d.Name, '') FROM IvDetail i "
                               "LEFT JOIN BRDealer d ON d.DealerIdCode = i.IvDealerID "
                               "WHERE i.IvSerial = ? ORDER BY i.DetailIdCode"));
    // The serial is bound exactly as passed; TPackCheck::scan has trimmed and upper-cased it
    // before the call.
    query.bindText(1, serial);
    QList<ItemOfSerial> items;
    // LEFT JOIN keeps items whose dealer is missing; they come back with an empty dealer name.
    while (query.next())
        items.append({query.integer64(0), query.integer64(1), query.integer64(2), query.text(3),
                      query.text(4)});
    return items;
}

} // namespace brl
