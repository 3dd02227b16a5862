#include "shipping/core/DmvReturns.h"

#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"

namespace brl {

namespace {

// Day 1 is 1 January of year 1 (proleptic Gregorian), one day before that date's Julian day.
constexpr qint64 DayCountOffset = 1721425;

// How many items the build moves between two calls of its progress.
constexpr qint64 ProgressStep = 1000;

} // namespace

QString DmvBatchNumber(const QDateTime& at) {
    const qint64 day = at.date().toJulianDay() - DayCountOffset;
    const qint64 ms = at.time().msecsSinceStartOfDay();
    return QString::number(day) + QString::number(ms);
}

QString FinalReturnStatus(const QString& status) {
    if (status == QLatin1String("C"))
        return QStringLiteral("D");
    if (status == QLatin1String("Q"))
        return QStringLiteral("R");
    return status;
}

std::optional<ReturnRun> ReturnRunGatherer::add(const PendingReturn& item) {
    std::optional<ReturnRun> closed;
    if (m_run && item.detailId == m_previousId + 1) {
        m_run->endSerial = item.serial;
        ++m_run->count;
    } else {
        closed = std::move(m_run);
        m_run = ReturnRun{item.description, item.detailId, item.serial, item.serial, 1};
    }
    m_previousId = item.detailId;
    return closed;
}

std::optional<ReturnRun> ReturnRunGatherer::finish() {
    std::optional<ReturnRun> last = std::move(m_run);
    m_run.reset();
    return last;
}

static DmvBuildResult buildDmvReturnsOnce(TDM1& dm, const QString& batchNumber, const QDateTime& at,
                                          const Progress& progress) {
    Connection& connection = dm.connection();
    DmvBuildResult result;
    // Reads and writes in one transaction: the items gathered are the items moved.
    Transaction transaction = dm.connection().transaction();
    const qint64 total = PendingReturnCount(dm);
    if (total == 0)
        return result;

    const QDate processDate = at.date();
    // A run is written once it is complete: the row a run leaves is the one that editing it
    // item by item would leave.
    const auto write = [&](const ReturnRun& run) {
        InsertDmvRun(connection, batchNumber, run.description, run.firstDetailId, run.begSerial,
                     run.endSerial, run.count, processDate);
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
        if (std::optional<ReturnRun> closed = runs.add(item))
            write(*closed);
        // The item was read in this transaction: not finding it now means the table is damaged,
        // and the whole build is undone rather than half recorded.
        if (!dm.postItemStatusWithoutRules(item.detailId, FinalReturnStatus(item.status)))
            throw Error(QStringLiteral("Error locating inventory id: %1").arg(item.detailId));
        ++result.items;
        if (progress && (result.items % ProgressStep == 0 || result.items == total) &&
            !progress(result.items, total))
            throw Cancelled();
    }
    if (std::optional<ReturnRun> last = runs.finish())
        write(*last);
    transaction.commit();
    return result;
}

DmvBuildResult BuildDmvReturns(TDM1& dm, const QString& batchNumber, const QDateTime& at,
                               const Progress& progress) {
    // Run again whole when it lost against another workstation's write (on a server).
    return retryingWrites(dm.connection(),
                          [&] { return buildDmvReturnsOnce(dm, batchNumber, at, progress); });
}

PendingDmvBuild::PendingDmvBuild(TDM1& dm)
    : m_dm(dm), m_outerTransaction(dm.connection().inTransaction()),
      m_transaction(new Transaction(dm.connection().transaction())) {}

PendingDmvBuild::~PendingDmvBuild() = default;

DmvBuildResult PendingDmvBuild::build(const QString& batchNumber, const QDateTime& at,
                                      const Progress& progress) {
    // The build runs inside the transaction kept open for the shipping list; when it lost
    // against another workstation (on a server) that transaction is undone whole and the build
    // runs again in a fresh one. Inside a transaction of the caller's it runs once.
    const bool outermost = !m_outerTransaction;
    for (int attempt = 1;; ++attempt) {
        try {
            m_result = buildDmvReturnsOnce(m_dm, batchNumber, at, progress);
            return m_result;
        } catch (const WriteConflict&) {
            if (!outermost || !m_dm.connection().onServer())
                throw;
            m_transaction.reset(); // rolls back
            afterWriteConflict(attempt);
            m_transaction.reset(new Transaction(m_dm.connection().transaction()));
        }
    }
}

void PendingDmvBuild::keep() {
    try {
        m_transaction->commit();
    } catch (const WriteConflict&) {
        // The shipping list is printed already, so the build cannot simply run again: the
        // clerk hears that nothing was marked and builds anew.
        throw Error(QStringLiteral("Another workstation changed the same items while the "
                                   "shipping list printed, so no items were marked returned and "
                                   "this list does not count. Build and Print again."));
    }
}

int DeleteDmvBatch(TDM1& dm, const QString& batchNumber) {
    return retryingWrites(dm.connection(), [&] {
        Transaction transaction = dm.connection().transaction();
        const int removed = DeleteDmvBatchRows(dm.connection(), batchNumber);
        transaction.commit();
        return removed;
    });
}

} // namespace brl
