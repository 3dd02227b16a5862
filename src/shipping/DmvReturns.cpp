/*
 * Moves inventory items waiting as returns (status C or Q) into shipment rows of a batch, and
 * serves the batch lists and labels. BuildDmvReturns reads the waiting items in serial order
 * inside one transaction and feeds them to ReturnRunGatherer, which joins consecutive detail ids
 * into runs. Each closed run is written as one SpDetail row, and each item gets its final status.
 * PendingDmvBuild holds a transaction of its own, so the caller decides with keep() whether the
 * build stays. The report functions return RowOpeners that open a fresh statement each time they
 * are called.
 */
#include "shipping/DmvReturns.h"

#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"

namespace brl {

namespace {

// Day 1 is 1 January of year 1 (proleptic Gregorian), one day before that date's Julian day.
constexpr qint64 DayCountOffset = 1721425;

// How many items the build moves between two calls of its progress.
constexpr qint64 ProgressStep = 1000;

// Rows of one statement as the reports read them: stepped one at a time, the statement handed
// back once the rows are used up.
class QueryRowSource final : public RowSource {
public:
    // Column names are read once here and shared by every Row; the values are bound before the
    // first next().
    QueryRowSource(Connection& connection, const QString& sql, const QVariantList& values)
        : m_query(std::make_unique<Query>(connection, sql)) {
        m_query->bindAll(values);
        for (int c = 0; c < m_query->columnCount(); ++c)
            m_names << m_query->columnName(c);
    }

    // After the last row the statement is released, so later calls return nothing without touching
    // it.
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

RowOpener queryRows(TDM1& dm, QString sql, QVariantList values = {}) {
    // dm is captured by reference and must outlive the opener; sql and values are held in the
    // lambda, so each call opens its own statement with the same parameters.
    return [&dm, sql = std::move(sql), values = std::move(values)]() -> std::unique_ptr<RowSource> {
        return std::make_unique<QueryRowSource>(dm.connection(), sql, values);
    };
}

} // namespace

QString DmvBatchNumber(const QDateTime& at) {
    // toJulianDay of 1 January of year 1 is 1721426, so that day counts as 1.
    const qint64 day = at.date().toJulianDay() - DayCountOffset;
    const qint64 ms = at.time().msecsSinceStartOfDay();
    // Day and milliseconds are joined with no separator or padding, e.g. day 738000 at 00:00:05
    // gives "738000" + "5000" = "7380005000".
    return QString::number(day) + QString::number(ms);
}

QString FinalReturnStatus(const QString& status) {
    // Only C and Q change, to D and R; any other status is returned as given.
    if (status == QLatin1String("C"))
        return QStringLiteral("D");
    if (status == QLatin1String("Q"))
        return QStringLiteral("R");
    return status;
}

std::optional<ReturnRun> ReturnRunGatherer::add(const PendingReturn& item) {
    std::optional<ReturnRun> closed;
    // An item extends the open run only when its detail id is exactly one past the previous
    // item's; its description is not compared, and the run keeps the first item's.
    if (m_run && item.detailId == m_previousId + 1) {
        m_run->endSerial = item.serial;
        ++m_run->count;
    } else {
        // Returns the run being closed, which is empty for the first item; e.g. ids 10, 11, 12, 15
        // return the run 10 to 12 with count 3 when 15 arrives.
        closed = std::move(m_run);
        m_run = ReturnRun{item.description, item.detailId, item.serial, item.serial, 1};
    }
    // Updated on every item, so the next comparison is with the item just seen.
    m_previousId = item.detailId;
    return closed;
}

std::optional<ReturnRun> ReturnRunGatherer::finish() {
    // Hands back the open run and leaves the gatherer empty, so a second finish returns nothing.
    std::optional<ReturnRun> last = std::move(m_run);
    m_run.reset();
    return last;
}

QString PendingReturnsSql() {
    // Ordered by serial, then detail id: the order in which the gatherer looks for consecutive
    // ids.
    return QStringLiteral(
        "SELECT d.DetailIdCode, d.IvSerial, d.IvStat, t.IvDescription "
        "FROM IvMaster m CROSS JOIN IvDetail d CROSS JOIN IvTplate t "
        "WHERE m.TemplateID = t.TemplateIdCode AND m.MasterIdCode = d.IvMasterID "
        "AND d.IvStat IN ('C', 'Q') "
        "ORDER BY d.IvSerial, d.DetailIdCode");
}

DmvBuildResult BuildDmvReturns(TDM1& dm, const QString& batchNumber, const QDateTime& at,
                               const Progress& progress) {
    Connection& connection = dm.connection();
    DmvBuildResult result;
    // Reads and writes in one transaction: the items gathered are the items moved.
    Transaction transaction = dm.connection().transaction();
    // Counted inside the transaction, so total matches the rows the loop reads; with none, zero
    // runs and items are returned without a commit.
    const qint64 total = PendingReturnCount(dm);
    if (total == 0)
        return result;

    const QDate processDate = at.date();
    Query insert(connection,
                 QStringLiteral("INSERT INTO SpDetail (BatchNumber, Description, IvDetailIdCode, "
                                "IvBegSerial, IvEndSerial, ShipQTY, ProcessDate) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // A run is written once it is complete: the row a run leaves is the one that editing it
    // item by item would leave.
    const auto write = [&](const ReturnRun& run) {
        // One prepared statement serves every run; reset clears the previous execution before the
        // new values are bound.
        insert.reset();
        insert.bindAll({batchNumber, run.description, run.firstDetailId, run.begSerial,
                        run.endSerial, run.count, processDate});
        insert.exec();
        ++result.runs;
    };

    ReturnRunGatherer runs;
    Query pending(connection, PendingReturnsSql());
    PendingReturn item;
    while (pending.next()) {
        item.detailId = pending.integer(0);
        item.serial = pending.text(1);
        item.status = pending.text(2);
        item.description = pending.text(3);
        // A run is written when the next item closes it, before that item's status changes.
        if (std::optional<ReturnRun> closed = runs.add(item))
            write(*closed);
        // The item was read in this transaction: not finding it now means the table is damaged,
        // and the whole build is undone rather than half recorded.
        if (!dm.postItemStatusWithoutRules(item.detailId, FinalReturnStatus(item.status)))
            throw Error(QStringLiteral("Error locating inventory id: %1").arg(item.detailId));
        ++result.items;
        // Progress is called every 1000 items and once at the last, e.g. 2500 items call it at
        // 1000, 2000 and 2500; a false answer throws Cancelled, so the commit below is never
        // reached.
        if (progress && (result.items % ProgressStep == 0 || result.items == total) &&
            !progress(result.items, total))
            throw Cancelled();
    }
    // The run still open after the loop has no following item to close it.
    if (std::optional<ReturnRun> last = runs.finish())
        write(*last);
    transaction.commit();
    return result;
}

qint64 PendingReturnCount(TDM1& dm) {
    Query count(dm.connection(),
                QStringLiteral("SELECT COUNT(*) FROM IvMaster m CROSS JOIN IvDetail d "
                               "CROSS JOIN IvTplate t WHERE m.TemplateID = t.TemplateIdCode "
                               "AND m.MasterIdCode = d.IvMasterID AND d.IvStat IN ('C', 'Q')"));
    return count.next() ? count.integer64(0) : 0;
}

// The transaction opens with the object, before build runs.
PendingDmvBuild::PendingDmvBuild(TDM1& dm) : m_dm(dm), m_transaction(dm.connection().transaction()) {}

PendingDmvBuild::~PendingDmvBuild() = default;

DmvBuildResult PendingDmvBuild::build(const QString& batchNumber, const QDateTime& at,
                                      const Progress& progress) {
    m_result = BuildDmvReturns(m_dm, batchNumber, at, progress);
    return m_result;
}

// Until this is called, m_transaction has not been committed.
void PendingDmvBuild::keep() { m_transaction.commit(); }

QList<DmvBatch> DmvBatches(TDM1& dm) {
    // One row per batch even if its rows carry different dates (a build across midnight).
    Query q(dm.connection(), QStringLiteral("SELECT BatchNumber, MIN(ProcessDate) FROM SpDetail "
                                            "GROUP BY BatchNumber ORDER BY BatchNumber"));
    QList<DmvBatch> batches;
    while (q.next())
        batches.append({q.text(0), QDate::fromString(q.text(1).left(10), Qt::ISODate)});
    return batches;
}

int DeleteDmvBatch(TDM1& dm, const QString& batchNumber) {
    Transaction transaction = dm.connection().transaction();
    Query remove(dm.connection(), QStringLiteral("DELETE FROM SpDetail WHERE BatchNumber = ?"));
    remove.bind(1, batchNumber);
    // The number of rows deleted, 0 for an unknown batch.
    const int removed = remove.exec();
    transaction.commit();
    return removed;
}

RowOpener ShippingListRows(TDM1& dm, const QString& batchNumber) {
    // The cross join repeats each item row for every BRDMV row; the agency columns come from the
    // lowest AgencyIdCode and are null when BRAgency is empty.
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

RowOpener DmvLabelRows(TDM1& dm) {
    return queryRows(dm, QStringLiteral("SELECT DISTINCT d.Name, d.Address1, d.Address2, d.City, "
                                        "d.State, d.Zip FROM BRDMV d ORDER BY d.Name"));
}

bool HasDmvAddress(TDM1& dm) {
    // True as soon as one DMV address row exists.
    Query q(dm.connection(), QStringLiteral("SELECT 1 FROM BRDMV LIMIT 1"));
    return q.next();
}

} // namespace brl
