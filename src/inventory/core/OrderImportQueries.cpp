/*
 * Lookups for the order import: a dealer by its host code and a series by its tag code, each
 * taking the lowest key when several rows match.
 */
#include "inventory/core/OrderImportQueries.h"

#include "store/Query.h"

namespace brl {

std::optional<int> DealerOfQelCode(Connection& connection, const QString& qelCode) {
    Query q(connection, QStringLiteral("SELECT DealerIdCode FROM BRDealer "
                                       "WHERE QelCode = ? ORDER BY DealerIdCode LIMIT 1"));
    q.bind(1, qelCode);
    if (!q.next())
        return std::nullopt;
    return q.integer(0);
}

std::optional<SeriesOfTag> SeriesOfTagCode(Connection& connection, const QString& tagCode) {
    Query q(connection, QStringLiteral("SELECT TemplateIdCode, IvDescription FROM IvTplate "
                                       "WHERE IvTagCode = ? ORDER BY TemplateIdCode LIMIT 1"));
    q.bind(1, tagCode);
    if (!q.next())
        return std::nullopt;
    // The series is returned even when no IvMaster row names its template; firstBatch then stays
    // 0.
    SeriesOfTag series{q.integer(0), q.text(1), 0};
    // The series' first vault batch in the order of its template index.
    Query batch(connection, QStringLiteral("SELECT MasterIdCode FROM IvMaster WHERE TemplateID = ? "
                                           "ORDER BY MasterIdCode LIMIT 1"));
    batch.bind(1, series.templateId);
    // The lowest MasterIdCode of the template, by the ORDER BY with LIMIT 1.
    if (batch.next())
        series.firstBatch = batch.integer(0);
    return series;
}

} // namespace brl
