#pragma once

#include "shipping/core/DmvReturnQueries.h"
#include "store/Transaction.h"
#include "toolkit/core/Progress.h"
#include "toolkit/core/RowSource.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace brl {

class TDM1;

// The DMV return list: items pending return to the DMV ("C" pending damaged, "Q" pending
// returned) are gathered into one numbered batch of the shipping detail ("SpDetail.db"), one
// row per run of items, and moved to their final statuses ("D", "R").

// The batch number of a build made at `at`: the day count of the date (1 January of year 1 is
// day 1) followed by the milliseconds since midnight, both in decimal with no leading zeros
// (15 October 2003 at noon gives 73150343200000, at 00:00:00.005 the same day 7315035).
QString DmvBatchNumber(const QDateTime& at);

// One pending item as the build reads it, in serial order.
struct PendingReturn {
    int detailId = 0;
    QString serial;
    QString status;
    QString description; // of the item's template
};

// One shipping-detail row: a run of items that follow each other in serial order and whose
// item ids also follow each other (each the previous plus 1), whatever their templates.
struct ReturnRun {
    QString description; // of the run's first item
    int firstDetailId = 0;
    QString begSerial, endSerial;
    int count = 0;
};

// Gathers runs from pending items given in serial order, one item at a time: add() answers the
// run that the item closed, if any; finish() the last run.
class ReturnRunGatherer {
public:
    std::optional<ReturnRun> add(const PendingReturn& item);
    std::optional<ReturnRun> finish();

private:
    std::optional<ReturnRun> m_run;
    int m_previousId = 0;
};

// The final status of a pending one: "C" becomes "D", "Q" becomes "R"; any other stays.
QString FinalReturnStatus(const QString& status);

struct DmvBuildResult {
    int items = 0; // items moved to their final status
    int runs = 0;  // shipping-detail rows written
};

// Builds batch `batchNumber`: every pending item (by serial) goes into a run row stamped with
// `at` as its process date and moves to its final status with neither stamp nor history row.
// One transaction: the progress hears every thousand items (total: the pending items); when it
// answers false, or anything fails, every status and the shipping detail stay as they were
// (Cancelled or the Error is thrown). No pending item: nothing is written, items 0.
DmvBuildResult BuildDmvReturns(TDM1& dm, const QString& batchNumber, const QDateTime& at,
                               const Progress& progress = {});

// A build that becomes final only once its shipping list exists: build() works as
// BuildDmvReturns, inside a transaction of its own that the shipping list's rows can be read
// in; keep() makes the batch and the status changes final. Destroyed without keep() (the
// list was not printed nor saved, the clerk cancelled, or anything failed), every status and
// the shipping detail stay as they were. On a server, a build that lost against another
// workstation runs again in a fresh transaction; a keep() that loses throws Error telling the
// clerk that nothing was marked.
class PendingDmvBuild {
public:
    explicit PendingDmvBuild(TDM1& dm);
    ~PendingDmvBuild();
    PendingDmvBuild(const PendingDmvBuild&) = delete;
    PendingDmvBuild& operator=(const PendingDmvBuild&) = delete;

    DmvBuildResult build(const QString& batchNumber, const QDateTime& at,
                         const Progress& progress = {});
    void keep();

private:
    TDM1& m_dm;
    // Opened before the build; whether the caller held one already (the build then runs once).
    bool m_outerTransaction;
    std::unique_ptr<Transaction> m_transaction;
    DmvBuildResult m_result;
};

// Removes the batch's shipping-detail rows; the items keep "D" and "R". The rows removed.
int DeleteDmvBatch(TDM1& dm, const QString& batchNumber);

} // namespace brl
