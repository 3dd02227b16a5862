/*
 * Reads the packing-list archive from the groups table: the distinct dealer-name and print-date
 * pairs of printed groups, and, for one pair, the rows to reprint that list. The reprint query
 * runs inside a lambda handed to withPackingListFields, which reads the whole result into a
 * ListRowSource.
 */
#include "shipping/PackListArchive.h"

#include "shipping/PackListQueries.h"
#include "store/DM1.h"
#include "store/Query.h"

namespace brl {

QList<PackListArchiveEntry> PackListArchive(TDM1& dm) {
    Query q(dm.connection(),
            QStringLiteral("SELECT DISTINCT d.Name, g.IvPrintDate "
                           "FROM BRDealer d CROSS JOIN IvGroups g "
                           "WHERE g.IvDealerID = d.DealerIdCode AND g.IvPrintDate IS NOT NULL "
                           "AND g.IvPrint = 1 "
                           "ORDER BY g.IvPrintDate, d.Name"));
    QList<PackListArchiveEntry> entries;
    while (q.next())
        entries.append({q.text(0), QDate::fromString(q.text(1).left(10), Qt::ISODate)});
    return entries;
}

RowOpener PackListReprintRows(TDM1& dm, const QString& dealerName, const QDate& printDate) {
    static const QString Sql = QStringLiteral(
        "SELECT DISTINCT d.Name, d.Address1, d.Address2, d.City, d.State, d.Zip, "
        "d.AgencyId AS AgencyID, d.SchedCode, d.Route, d.County, d.Phone, "
        "g.IvDescription, g.IvSerialBeg, g.IvSerialEnd, g.IvCount, "
        "g.GroupIdCode, g.IvPrintDate, g.IvPoNum, d.DealerIdCode "
        "FROM BRDealer d CROSS JOIN IvGroups g "
        "WHERE d.Name = ? AND g.IvDealerID = d.DealerIdCode AND g.IvPrintDate = ? "
        "ORDER BY g.IvDescription, g.IvSerialBeg, g.IvSerialEnd");
    // The name and date are captured by copy, but dm by reference, so the TDM1 must outlive every
    // opening of these rows.
    return withPackingListFields(dm, [&dm, dealerName, printDate]() -> std::unique_ptr<RowSource> {
        // Read whole at once: a packing list is a dealer's groups of one day, a page or two.
        Query q(dm.connection(), Sql);
        q.bind(1, dealerName).bind(2, printDate);
        QStringList names;
        // Column names come from the query, so the row source's names follow the select list.
        for (int c = 0; c < q.columnCount(); ++c)
            names << q.columnName(c);
        std::vector<QVariantList> rows;
        while (q.next()) {
            QVariantList values;
            for (int c = 0; c < names.size(); ++c)
                values << q.value(c);
            // The print date as a date, as the packing list shows it.
            values[16] = QDate::fromString(q.text(16).left(10), Qt::ISODate);
            rows.push_back(std::move(values));
        }
        return std::make_unique<ListRowSource>(names, std::move(rows));
    });
}

} // namespace brl
