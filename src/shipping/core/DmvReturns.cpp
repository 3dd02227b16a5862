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

DmvBuildResult BuildDmvReturns(TDM1& dm, const QString& batchNumber, const QDateTime& at,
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

PendingDmvBuild::PendingDmvBuild(TDM1& dm) : m_dm(dm), m_transaction(dm.connection().transaction()) {}

PendingDmvBuild::~PendingDmvBuild() = default;

DmvBuildResult PendingDmvBuild::build(const QString& batchNumber, const QDateTime& at,
                                      const Progress& progress) {
    m_result = BuildDmvReturns(m_dm, batchNumber, at, progress);
    return m_result;
}

void PendingDmvBuild::keep() { m_transaction.commit(); }

int DeleteDmvBatch(TDM1& dm, const QString& batchNumber) {
    Transaction transaction = dm.connection().transaction();
    const int removed = DeleteDmvBatchRows(dm.connection(), batchNumber);
    transaction.commit();
    return removed;
}

} // namespace brl
