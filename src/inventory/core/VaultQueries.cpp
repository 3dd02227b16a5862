/*
 * Single-statement reads and one delete over the vault tables: batches in IvMaster, items in
 * IvDetail, templates in IvTplate and history in IvHistry. Each routine binds its arguments, runs
 * one query on the given connection and turns the rows into a plain value. None opens a
 * transaction, so callers that check and then write, like the template and batch routines, run
 * these inside their own transaction to see the same data they change.
 */
#include "inventory/core/VaultQueries.h"

#include "inventory/core/Serials.h"
#include "store/PlainRows.h"
#include "store/Query.h"

namespace brl {


bool RangeOverlapsStock(Connection& connection, const TemplateRow& series,
                        const QString& beginning, const QString& ending) {
    // A series of type "Q" is never reported as overlapping, whatever ranges it holds.
    if (series.IvType == QLatin1String("Q"))
        return false;
    // The serial order is not SQL's text order, so the series' ranges are compared here; only
    // the two serials of each batch are read.
    Query q(connection, QStringLiteral("SELECT IvSerialBeg, IvSerialEnd FROM IvMaster "
                                       "WHERE TemplateID = ? ORDER BY MasterIdCode"));
    q.bind(1, series.TemplateIdCode);
    // Both the new ends and each stored end are cut to SerialLength before CompareSerials sees
    // them.
    const QString n1 = beginning.left(SerialLength);
    const QString n2 = ending.left(SerialLength);
    while (q.next()) {
        const QString m1 = q.text(0).left(SerialLength);
        const QString m2 = q.text(1).left(SerialLength);
        // Equal ends count: a new range starting exactly at a stored end overlaps.
        const bool beginsInside = CompareSerials(m1, n1) <= 0 && CompareSerials(n1, m2) <= 0;
        const bool endsInside = CompareSerials(m1, n2) <= 0 && CompareSerials(n2, m2) <= 0;
        // Catches a new range reaching past both ends of a stored one, where neither new end lies
        // inside, e.g. new n1 before m1 and n2 after m2.
        const bool encloses = CompareSerials(n1, m1) < 0 && CompareSerials(n2, m2) > 0;
        if (beginsInside || endsInside || encloses)
            return true;
    }
    // Also the answer when the series has no batches.
    return false;
}

bool TemplateInUse(Connection& connection, int templateId) {
    // One batch row with this template is enough; LIMIT 1 stops at the first.
    Query q(connection, QStringLiteral("SELECT MasterIdCode FROM IvMaster WHERE TemplateID = ? "
                                       "LIMIT 1"));
    q.bind(1, templateId);
    return q.next();
}

bool DescriptionTaken(Connection& connection, const QString& description, int templateId) {
    // Excluding the row's own TemplateIdCode keeps a template from matching itself when it is
    // saved again.
    Query q(connection, QStringLiteral("SELECT TemplateIdCode FROM IvTplate "
                                       "WHERE IvDescription = ? AND TemplateIdCode <> ? LIMIT 1"));
    q.bind(1, description).bind(2, templateId);
    return q.next();
}

bool TagCodeTaken(Connection& connection, const QString& tagCode, int templateId) {
    // Same test as DescriptionTaken, on IvTagCode.
    Query q(connection, QStringLiteral("SELECT TemplateIdCode FROM IvTplate "
                                       "WHERE IvTagCode = ? AND TemplateIdCode <> ? LIMIT 1"));
    q.bind(1, tagCode).bind(2, templateId);
    return q.next();
}

std::optional<SerialHit> FindSerial(Connection& connection, const QString& serial) {
    // When several items share the serial, the one with the lowest DetailIdCode is returned; the
    // LEFT JOIN still finds an item whose batch row is gone.
    Query q(connection,
            QStringLiteral("SELECT d.DetailIdCode, d.IvMasterID, m.TemplateID, d.IvSerial "
                           "FROM IvDetail d LEFT JOIN IvMaster m ON m.MasterIdCode = d.IvMasterID "
                           "WHERE d.IvSerial = ? ORDER BY d.DetailIdCode LIMIT 1"));
    q.bind(1, serial);
    if (!q.next())
        return std::nullopt;
    return SerialHit{q.integer(0), q.integer(1), q.integer(2), q.text(3)};
}

SeriesAvailable AvailableOfSeries(Connection& connection, int templateId) {
    // GROUP BY the description gives one row per template; with no batches there is no row and a
    // default SeriesAvailable comes back.
    Query q(connection,
            QStringLiteral("SELECT SUM(m.IvAvailable), t.IvDescription FROM IvMaster m "
                           "JOIN IvTplate t ON t.TemplateIdCode = m.TemplateID "
                           "WHERE m.TemplateID = ? GROUP BY t.IvDescription"));
    q.bind(1, templateId);
    if (!q.next())
        return {};
    return {q.integer(0), q.text(1)};
}

QMap<QString, int> ItemCountsByStatus(Connection& connection, int masterId) {
    // An empty map means the batch has no items at all, which ReturnBatchCount takes as a
    // "Quantities Only" batch.
    Query q(connection, QStringLiteral("SELECT IvStat, COUNT(*) FROM IvDetail "
                                       "WHERE IvMasterID = ? GROUP BY IvStat"));
    q.bind(1, masterId);
    QMap<QString, int> counts;
    while (q.next())
        counts[q.text(0)] += q.integer(1);
    return counts;
}

int AvailableItemsOfBatch(Connection& connection, int masterId) {
    // COUNT(*) yields a row even when nothing matches, so the result is 0 rather than the fallback
    // in that case.
    Query q(connection, QStringLiteral("SELECT COUNT(*) FROM IvDetail "
                                       "WHERE IvMasterID = ? AND IvStat = ?"));
    q.bind(1, masterId).bind(2, QStringLiteral("A"));
    return q.next() ? q.integer(0) : 0;
}

std::optional<MasterRow> BatchRow(Connection& connection, int masterId) {
    return findRow<MasterRow>(connection, masterId);
}

QList<DetailRow> ItemsOfBatch(Connection& connection, int masterId, const QString& status) {
    // An empty status selects every item of the batch.
    if (status.isEmpty())
        return selectRows<DetailRow>(connection, QStringLiteral("IvMasterID = ?"), {masterId});
    return selectRows<DetailRow>(connection, QStringLiteral("IvMasterID = ? AND IvStat = ?"),
                                 {masterId, status});
}

QList<ItemStatus> ItemStatusesOfBatch(Connection& connection, int masterId,
                                      const QString& status) {
    // Two statement texts because the second parameter exists only when filtering; rows come in
    // DetailIdCode order.
    Query q(connection, status.isEmpty()
                            ? QStringLiteral("SELECT DetailIdCode, IvStat, IvDealerID, IvGroupID "
                                             "FROM IvDetail WHERE IvMasterID = ? ORDER BY DetailIdCode")
                            : QStringLiteral("SELECT DetailIdCode, IvStat, IvDealerID, IvGroupID "
                                             "FROM IvDetail WHERE IvMasterID = ? AND IvStat = ? ORDER BY DetailIdCode"));
    q.bind(1, masterId);
    if (!status.isEmpty())
        q.bind(2, status);
    QList<ItemStatus> items;
    while (q.next())
        items.append({q.integer(0), q.text(1), q.integer(2), q.integer(3)});
    return items;
}

bool ItemHasHistory(Connection& connection, int detailId) {
    Query query(connection, QStringLiteral("SELECT 1 FROM IvHistry WHERE IvDetailID = ? LIMIT 1"));
    query.bind(1, detailId);
    return query.next();
}

int DeleteItemsOfBatch(Connection& connection, int masterId) {
    // Only item rows go; IvHistry rows for these items are left in place, and the returned value
    // is what exec() gives back.
    Query items(connection, QStringLiteral("DELETE FROM IvDetail WHERE IvMasterID = ?"));
    return items.bind(1, masterId).exec();
}

} // namespace brl
