/*
 * Serves the dealer inventory window's reads: it finds a dealer by initial letter, loads a dealer,
 * the tag code behind a batch and the items of a group, builds the series and returned-item views,
 * counts returned items per series and assembles one item's detail. Each function runs its own
 * query with bound values and returns plain results, so calls need no particular order. The only
 * shared state is the constant tag-type text the series filters bind.
 */
#include "inventory/core/DealerQueries.h"

#include "store/Codes.h"
#include "store/DM1.h"
#include "store/PlainRows.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "toolkit/core/Dates.h"

namespace brl {

namespace {

const QString OnHand = QStringLiteral("S");
// The tag type that marks a sticker series. SeriesView binds it to split plates from stickers.
const QString StickerType = QStringLiteral("Y");

} // namespace

int FirstDealerStartingWith(Connection& connection, QChar letter) {
    // Both cases through the name index, then the earlier in name order.
    Query q(connection, QStringLiteral("SELECT DealerIdCode FROM BRDealer WHERE substr(Name, 1, 1) "
                                       "IN (?, ?) ORDER BY Name, DealerIdCode LIMIT 1"));
    // Both cases are bound so that 'a' matches "Apex" and "apex". Ordering by Name, then
    // DealerIdCode, picks one row even when names tie.
    q.bindAll({QString(letter.toUpper()), QString(letter.toLower())});
    return q.next() ? q.integer(0) : 0;
}

std::optional<DealerRow> DealerById(Connection& connection, int dealerId) {
    // Id 0 stands for no dealer and returns nothing without a query.
    if (dealerId == 0)
        return std::nullopt;
    return findRow<DealerRow>(connection, dealerId);
}

std::optional<QString> TagCodeOfBatch(Connection& connection, int masterId) {
    Query q(connection, QStringLiteral("SELECT T.IvTagCode FROM IvTplate T, IvMaster M "
                                       "WHERE M.MasterIdCode = ? AND M.TemplateID = T.TemplateIdCode"));
    q.bind(1, masterId);
    // The inner join also gives nothing when the batch exists but its TemplateID matches no
    // series.
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

QHash<int, GroupItem> ItemsOfGroup(Connection& connection, int groupId) {
    Query q(connection, QStringLiteral("SELECT DetailIdCode, IvStat, IvSerial, IvMasterID "
                                       "FROM IvDetail WHERE IvGroupID = ?"));
    q.bind(1, groupId);
    QHash<int, GroupItem> items;
    // Keyed by DetailIdCode. A group with no items yields an empty hash.
    while (q.next())
        items.insert(q.integer(0), GroupItem{q.text(1), q.text(2), q.integer(3)});
    return items;
}

SqlView SeriesView(TDM1& dm, SeriesChoice choice) {
    SqlView view(dm, tableDef(QStringLiteral("IvTplate")));
    // The IS NULL test is needed because NULL <> 'Y' is not true in SQL. Without it, series with
    // no tag type would drop out of Plates.
    if (choice == SeriesChoice::Plates)
        view.where(QStringLiteral("(IvTplate.IvTagType IS NULL OR IvTplate.IvTagType <> ?)"),
                   {StickerType});
    else if (choice == SeriesChoice::Stickers)
        view.where(QStringLiteral("IvTplate.IvTagType = ?"), {StickerType});
    // COALESCE sorts series with no description together with those whose description is empty.
    view.orderBy({{QStringLiteral("COALESCE(IvTplate.IvDescription, '')")}});
    return view;
}

SqlView ReturnedItemsView(TDM1& dm) {
    SqlView view(dm, tableDef(QStringLiteral("IvDetail")));
    // Inner joins: a returned item whose batch or series is gone is not listed.
    view.join(QStringLiteral("JOIN IvMaster m ON m.MasterIdCode = IvDetail.IvMasterID"))
        .join(QStringLiteral("JOIN IvTplate tp ON tp.TemplateIdCode = m.TemplateID"))
        .addColumn({QStringLiteral("tp.IvDescription"), QStringLiteral("IvDescription"),
                    FieldType::Char})
        .where(QStringLiteral("IvDetail.IvStat = 'B'")) // literal: the returned-items index
        .orderBy({{QStringLiteral("COALESCE(tp.IvDescription, '')")},
                  {QStringLiteral("IvDetail.IvMasterID")},
                  {QStringLiteral("COALESCE(IvDetail.IvSerial, '')")}});
    return view;
}

QList<ReturnCount> VaultReturnCounts(Connection& connection) {
    // Grouping by description merges series that share one description into a single count.
    Query q(connection, QStringLiteral("SELECT T.IvDescription, COUNT(*) FROM IvTplate T, IvMaster M, "
                                       "IvDetail D WHERE T.TemplateIdCode = M.TemplateID AND "
                                       "D.IvMasterID = M.MasterIdCode AND D.IvStat = 'B' "
                                       "GROUP BY T.IvDescription ORDER BY T.IvDescription"));
    QList<ReturnCount> counts;
    while (q.next())
        counts.append({q.text(0), q.integer(1)});
    return counts;
}

std::optional<ItemDetail> ItemDetailOf(TDM1& dm, int detailId, int groupId, int dealerId) {
    const std::optional<DetailRow> item = dm.item(detailId);
    if (!item)
        return std::nullopt;
    ItemDetail detail;
    // A missing group or dealer only leaves that field empty. Only a missing item yields nothing.
    if (const std::optional<GroupRow> group = dm.group(groupId))
        detail.series = group->IvDescription;
    if (const std::optional<DealerRow> dealer = DealerById(dm.connection(), dealerId))
        detail.dealer = dealer->Name;
    detail.serial = item->IvSerial;
    detail.status = StatusName(item->IvStat);
    detail.policeReport = item->IvPoliceID;
    detail.reasonCode = item->IvReasonCode;
    detail.issued = formatDate(item->IvIssueDate);
    detail.assigned = formatDate(item->IvAssignDate);
    detail.received = formatDate(item->IvRcvdDate);
    detail.modified = formatDate(item->IvModDate);
    detail.clerk = item->IvClerk;
    return detail;
}

} // namespace brl
