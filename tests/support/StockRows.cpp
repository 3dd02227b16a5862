/*
 * Posts fixture stock through the data module as clerk ANNA: a series template, a received batch
 * under it, then items under that batch, each step taking the id the previous one returned.
 */
#include "StockRows.h"

#include "store/DM1.h"

namespace brl {

int AddSeries(TDM1& dm, const QString& description, const QString& mask) {
    TemplateRow row;
    row.IvDescription = description;
    row.IvType = QStringLiteral("D");
    row.IvTagType = QStringLiteral("P");
    row.IvBeginTemplate = mask;
    row.IvEndTemplate = mask;
    return dm.postTemplate(row);
}

int AddBatch(TDM1& dm, int templateId, const QDate& received) {
    MasterRow row;
    row.TemplateID = templateId;
    row.AgencyID = 1;
    row.IvRcvdDate = received;
    return dm.postBatch(row, QStringLiteral("ANNA"));
}

QList<int> AddItems(TDM1& dm, int masterId, const QStringList& serials, int dealerId, int groupId,
                    const QDate& received) {
    QList<DetailRow> rows;
    for (const QString& item : serials) {
        DetailRow row;
        row.IvMasterID = masterId;
        row.IvDealerID = dealerId;
        row.IvGroupID = groupId;
        // An entry "AAA0001:S" gives serial AAA0001 and status S; an entry without a colon gets an
        // empty status.
        row.IvSerial = item.section(QLatin1Char(':'), 0, 0);
        row.IvStat = item.section(QLatin1Char(':'), 1, 1);
        row.IvRcvdDate = received;
        rows << row;
    }
    dm.postItems(rows, QStringLiteral("ANNA"));
    QList<int> ids;
    // The ids are read from the rows as they stand after postItems, in the order of serials.
    for (const DetailRow& row : rows)
        ids << row.DetailIdCode;
    return ids;
}

} // namespace brl
