/*
 * Holds the statements of the DMV return lists, with every value bound as a parameter. queryRows
 * turns a statement into a RowOpener, and each call of that opener opens a fresh QueryRowSource on
 * dm.connection() that the reports step through. The counting and lookup functions run one
 * statement each. InsertDmvRun and DeleteDmvBatchRows take a Connection, so they run inside
 * whatever transaction the caller holds there.
 */
#include "shipping/core/DmvReturnQueries.h"

#include "store/DM1.h"
#include "store/Query.h"

#include <memory>

namespace brl {

namespace {

// Rows of one statement as the reports read them: stepped one at a time, the statement handed
// back once the rows are used up.
class QueryRowSource final : public RowSource {
public:
    // Column names are read once here; next() pairs each row's values with them by position.
    QueryRowSource(Connection& connection, const QString& sql, const QVariantList& values)
        : m_query(std::make_unique<Query>(connection, sql)) {
        m_query->bindAll(values);
        for (int c = 0; c < m_query->columnCount(); ++c)
            m_names << m_query->columnName(c);
    }

    // Once the rows run out, the statement is released and later calls answer nullopt without
    // using the connection.
    std::optional<Row> next() override {
        if (!m_query)
            return std::nullopt;
        if (!m_query->next()) {
            m_query.reset();
            return std::nullopt;
        }
        QVariantList values;
        values.reserve(m_names.size());
        for (int c = 0; c < m_names.size(); ++c)
            values << m_query->value(c);
        return Row(m_names, std::move(values));
    }

private:
    std::unique_ptr<Query> m_query;
    QStringList m_names;
};

// dm is captured by reference, so the opener is usable only while dm lives; sql and values are
// moved into the lambda, and each call binds a copy of them.
RowOpener queryRows(TDM1& dm, QString sql, QVariantList values = {}) {
    return [&dm, sql = std::move(sql), values = std::move(values)]() -> std::unique_ptr<RowSource> {
        return std::make_unique<QueryRowSource>(dm.connection(), sql, values);
    };
}

} // namespace

// Serial order is what the run gatherer needs; the detail id breaks ties between equal serials so
// the order is fixed. The cross joins filtered by WHERE act as inner joins, so items missing a
// master or a template are not read.
QString PendingReturnsSql() {
    return QStringLiteral(
        "SELECT d.DetailIdCode, d.IvSerial, d.IvStat, t.IvDescription "
        "FROM IvMaster m CROSS JOIN IvDetail d CROSS JOIN IvTplate t "
        "WHERE m.TemplateID = t.TemplateIdCode AND m.MasterIdCode = d.IvMasterID "
        "AND d.IvStat IN ('C', 'Q') "
        "ORDER BY d.IvSerial, d.DetailIdCode");
}

// The joins and filter are the same as PendingReturnsSql, so this count matches the rows the build
// steps through and serves as its progress total; with no result row it answers 0.
qint64 PendingReturnCount(TDM1& dm) {
    Query count(dm.connection(),
                QStringLiteral("SELECT COUNT(*) FROM IvMaster m CROSS JOIN IvDetail d "
                               "CROSS JOIN IvTplate t WHERE m.TemplateID = t.TemplateIdCode "
                               "AND m.MasterIdCode = d.IvMasterID AND d.IvStat IN ('C', 'Q')"));
    return count.next() ? count.integer64(0) : 0;
}

QList<DmvBatch> DmvBatches(TDM1& dm) {
    // One row per batch even if its rows carry different dates (a build across midnight).
    Query q(dm.connection(), QStringLiteral("SELECT BatchNumber, MIN(ProcessDate) FROM SpDetail "
                                            "GROUP BY BatchNumber ORDER BY BatchNumber"));
    QList<DmvBatch> batches;
    while (q.next())
        batches.append({q.text(0), QDate::fromString(q.text(1).left(10), Qt::ISODate)});
    return batches;
}

// Crossing with BRDMV repeats every run row once per office, which gives each office its own list;
// with no office there are no rows. The left join keeps the rows when no agency exists, with the
// agency columns then null.
RowOpener ShippingListRows(TDM1& dm, const QString& batchNumber) {
    return queryRows(
        dm,
        QStringLiteral(
            "SELECT i.BatchNumber, i.ShipQTY, i.Description, i.IvBegSerial, i.IvEndSerial, "
            "d.DMVIdCode, d.Name, d.Address1, d.Address2, d.City, d.State, d.Zip, "
            "a.Address1 AS AgencyAddress1, a.Address2 AS AgencyAddress2, a.City AS AgencyCity, "
            "a.State AS AgencyState, a.Zip AS AgencyZip, a.Phone AS AgencyPhone, "
            "a.Contact AS AgencyContact "
            "FROM SpDetail i CROSS JOIN BRDMV d "
            "LEFT JOIN BRAgency a ON a.AgencyIdCode = (SELECT MIN(f.AgencyIdCode) FROM BRAgency f) "
            "WHERE i.BatchNumber = ? "
            "ORDER BY d.Name, d.DMVIdCode, i.DetailIdCode"),
        {batchNumber});
}

// DISTINCT merges offices whose six address fields are all equal into one label.
RowOpener DmvLabelRows(TDM1& dm) {
    return queryRows(dm, QStringLiteral("SELECT DISTINCT d.Name, d.Address1, d.Address2, d.City, "
                                        "d.State, d.Zip FROM BRDMV d ORDER BY d.Name"));
}

bool HasDmvAddress(TDM1& dm) {
    // LIMIT 1 stops the check at the first office found.
    Query q(dm.connection(), QStringLiteral("SELECT 1 FROM BRDMV LIMIT 1"));
    return q.next();
}

void InsertDmvRun(Connection& connection, const QString& batchNumber, const QString& description,
                  int firstDetailId, const QString& begSerial, const QString& endSerial,
                  int count, const QDate& processDate) {
    Query insert(connection,
                 QStringLiteral("INSERT INTO SpDetail (BatchNumber, Description, IvDetailIdCode, "
                                "IvBegSerial, IvEndSerial, ShipQTY, ProcessDate) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // The bound values follow the column order of the INSERT.
    insert.bindAll({batchNumber, description, firstDetailId, begSerial, endSerial, count,
                    processDate});
    insert.exec();
}

int DeleteDmvBatchRows(Connection& connection, const QString& batchNumber) {
    Query remove(connection, QStringLiteral("DELETE FROM SpDetail WHERE BatchNumber = ?"));
    remove.bind(1, batchNumber);
    // The count returned is whatever exec answers for the DELETE.
    return remove.exec();
}

} // namespace brl
