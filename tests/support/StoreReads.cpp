/*
 * Test-only reads and writes that reach the tables by SQL or the generic row helpers, beside the
 * data module's own calls. Batches are found by an id query and then loaded one by one through
 * dm.batch. History rows are turned into the texts the history grid shows, and OrderQueries wraps
 * the row functions for OrderRow on one connection.
 */
#include "StoreReads.h"

#include "store/Codes.h"
#include "store/DM1.h"
#include "store/PlainRows.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"

namespace brl {

QList<MasterRow> BatchesOfTemplate(TDM1& dm, int templateId) {
    Query ids(dm.connection(), QStringLiteral("SELECT MasterIdCode FROM IvMaster WHERE "
                                              "TemplateID = ? ORDER BY MasterIdCode"));
    ids.bind(1, templateId);
    QList<MasterRow> batches;
    // Loading each batch through dm.batch, rather than reading the rows here, gives the filled
    // fields the header promises.
    while (ids.next())
        batches.append(*dm.batch(ids.integer(0)));
    return batches;
}

void DeleteItem(TDM1& dm, int detailId) {
    Query remove(dm.connection(), QStringLiteral("DELETE FROM IvDetail WHERE DetailIdCode = ?"));
    remove.bind(1, detailId);
    // exec returns the number of rows removed; 0 means no item had that id, which becomes an
    // Error.
    if (remove.exec() == 0)
        throw Error(QStringLiteral("No item %1").arg(detailId));
}

HistoryEntry HistoryEntryOf(TDM1& dm, const HistoryRow& row, DealerNames names) {
    HistoryEntry e;
    e.row = row;
    e.ActionStr = ActionName(row.IvAction);
    e.StatStr = StatusName(row.IvNewStat);
    e.OldStatStr = StatusName(row.IvOldStat);
    if (names == DealerNames::With)
        e.DealerNameStr =
            dm.GetDealerName(row.IvDealerID == 0 ? QString() : QString::number(row.IvDealerID));
    return e;
}

QList<HistoryEntry> HistoryOfItem(TDM1& dm, int detailId, DealerNames names) {
    QList<HistoryEntry> entries;
    for (const HistoryRow& row :
         selectRows<HistoryRow>(dm.connection(), QStringLiteral("IvDetailID = ?"), {detailId}))
        entries.append(HistoryEntryOf(dm, row, names));
    return entries;
}

QList<OrderRow> OrderQueries::orders() {
    // No filter is given, so every order is returned.
    return selectRows<OrderRow>(m_connection);
}

std::optional<OrderRow> OrderQueries::order(int idCode) {
    return findRow<OrderRow>(m_connection, idCode);
}

int OrderQueries::postOrder(OrderRow& row) {
    return postRow(m_connection, row);
}

} // namespace brl
