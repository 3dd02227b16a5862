/*
 * RunImportChecks runs five consistency checks over the inventory tables and returns them in a
 * fixed order. Each check counts every mismatching row but keeps at most `listed` of them as
 * readable lines. Two checks look for missing parents: an item's batch or group, and a history
 * row's item. Two recount items per group or batch and compare the counts with the stored figures.
 * Rows come back ordered by id, so the lines listed are those with the lowest ids.
 */
#include "maintenance/core/ImportChecks.h"

#include "store/Query.h"

#include <functional>

namespace brl {

namespace {

// Runs a query whose rows are mismatches: counts them all, keeps the first `listed` as lines.
ImportCheck check(Connection& connection, const QString& name, const QString& sql, int listed,
                  const std::function<QString(const Query&)>& line) {
    ImportCheck c{name, 0, {}};
    Query q(connection, sql);
    while (q.next()) {
        // The comparison happens before the increment. With listed = 3, rows 1 to 3 are kept and
        // row 4 only counts. A listed of 0 or less keeps no lines but still counts all rows.
        if (c.mismatches++ < listed)
            c.listed << line(q);
    }
    return c;
}

QString number(const Query& q, int column) {
    // A NULL id prints as "none" rather than 0, so a missing reference stays visible.
    return q.isNull(column) ? QStringLiteral("none") : QString::number(q.integer64(column));
}

} // namespace

QList<ImportCheck> RunImportChecks(Connection& connection, int listed) {
    QList<ImportCheck> checks;
    checks << check(connection, QStringLiteral("Every item's batch exists"),
                    QStringLiteral("SELECT d.DetailIdCode, d.IvSerial, d.IvMasterID FROM IvDetail d "
                                   "LEFT JOIN IvMaster m ON m.MasterIdCode = d.IvMasterID "
                                   "WHERE m.MasterIdCode IS NULL ORDER BY d.DetailIdCode"),
                    listed, [](const Query& q) {
                        return QStringLiteral("Item %1 (serial %2): batch %3 does not exist")
                            .arg(number(q, 0), q.text(1), number(q, 2));
                    });
    // An item whose IvGroupID is NULL or 0 counts as having no group, so it is not reported here.
    checks << check(connection, QStringLiteral("Every item's group exists"),
                    QStringLiteral("SELECT d.DetailIdCode, d.IvSerial, d.IvGroupID FROM IvDetail d "
                                   "LEFT JOIN IvGroups g ON g.GroupIdCode = d.IvGroupID "
                                   "WHERE d.IvGroupID IS NOT NULL AND d.IvGroupID <> 0 "
                                   "AND g.GroupIdCode IS NULL ORDER BY d.DetailIdCode"),
                    listed, [](const Query& q) {
                        return QStringLiteral("Item %1 (serial %2): group %3 does not exist")
                            .arg(number(q, 0), q.text(1), number(q, 2));
                    });
    {
        // Null counts read as 0, as the windows show them.
        ImportCheck groups{QStringLiteral("Every group's counts agree with its items"), 0, {}};
        Query q(connection,
                QStringLiteral("SELECT g.GroupIdCode, g.IvCount, g.IvAvailable, COUNT(d.DetailIdCode), "
                               "SUM(CASE WHEN d.IvStat = 'S' THEN 1 ELSE 0 END) "
                               "FROM IvGroups g LEFT JOIN IvDetail d ON d.IvGroupID = g.GroupIdCode "
                               "GROUP BY g.GroupIdCode ORDER BY g.GroupIdCode"));
        while (q.next()) {
            const qint64 items = q.integer64(3), onHand = q.integer64(4);
            // A group matches only when both figures agree. For example, count 5 and available 2
            // against 5 items of which 3 are in "S" is listed.
            if (q.integer64(1) == items && q.integer64(2) == onHand)
                continue;
            // The message is built with a three-value arg() first, then two single arg() calls
            // that fill %4 and %5 in turn.
            if (groups.mismatches++ < listed)
                groups.listed << QStringLiteral("Group %1: count %2 and available %3, but %4 items "
                                                "of which %5 in \"S\"")
                                     .arg(number(q, 0), number(q, 1), number(q, 2))
                                     .arg(items)
                                     .arg(onHand);
        }
        checks << groups;
    }
    checks << check(connection, QStringLiteral("Every history row's item exists"),
                    QStringLiteral("SELECT h.HistoryIdCode, h.IvDetailID FROM IvHistry h "
                                   "LEFT JOIN IvDetail d ON d.DetailIdCode = h.IvDetailID "
                                   "WHERE d.DetailIdCode IS NULL ORDER BY h.HistoryIdCode"),
                    listed, [](const Query& q) {
                        return QStringLiteral("History row %1: item %2 does not exist")
                            .arg(number(q, 0), number(q, 1));
                    });
    {
        ImportCheck available{QStringLiteral("Every batch's IvAvailable equals its items in \"A\""),
                              0, {}};
        Query q(connection,
                QStringLiteral("SELECT m.MasterIdCode, m.IvAvailable, "
                               "SUM(CASE WHEN d.IvStat = 'A' THEN 1 ELSE 0 END) "
                               "FROM IvMaster m LEFT JOIN IvDetail d ON d.IvMasterID = m.MasterIdCode "
                               "GROUP BY m.MasterIdCode ORDER BY m.MasterIdCode"));
        // Only IvAvailable is compared here, and against status "A". The group check above
        // compares its figure against "S".
        while (q.next()) {
            const qint64 inVault = q.integer64(2);
            if (q.integer64(1) == inVault)
                continue;
            if (available.mismatches++ < listed)
                available.listed << QStringLiteral("Batch %1: IvAvailable %2, but %3 items in \"A\"")
                                        .arg(number(q, 0), number(q, 1))
                                        .arg(inVault);
        }
        checks << available;
    }
    return checks;
}

} // namespace brl
