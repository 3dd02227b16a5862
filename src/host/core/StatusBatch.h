#pragma once

#include "host/core/HostFiles.h"
#include "toolkit/core/Progress.h"

#include <QString>
#include <QStringList>

namespace brl {

class TDM1;

// The update-exceptions log in the logs folder: each status-batch record that matches no
// dealer's item, one per line.
inline constexpr auto UpdateExceptionsLog = "IvUpdateExceptions.log";

// What one status batch did.
struct StatusBatchOutcome {
    QString file;         // the batch applied (full path); empty when there was none
    int records = 0;      // non-blank lines
    int applied = 0;      // records that changed items or their group
    int unchanged = 0;    // records whose letter was already the item's status
    int exceptions = 0;   // records written to the update-exceptions log
    int itemsChanged = 0; // item posts (each with its stamp and history row)
    // Batches cut off after their commit that this call finished first, as the clerk reads it.
    QStringList finishedEarlier;
};

// Applies the host's status batch of `reportsDir` ("BRInvStatusUpdate", else "INVBatch.BR") to
// the dealers' items and groups, then removes it. Each record (Ovra fields 4 quantity, 6 first
// serial, 7 last serial, 8 host letter, 12 issue date):
// - finds the first item, in item-id order, with exactly that serial that belongs to a group of
//   its dealer; a record with none, a blank or missing letter, or characters that are no text
//   goes unchanged to the update-exceptions log in `logsDir`;
// - translates the letter (D->C, I->T, O->S, R->Q); when it is the item's status already,
//   nothing changes;
// - sets that item and the ones after it in its group (item-id order), quantity items in all
//   (1 when blank or not a number), each once, to the letter, with the issue date when field 12
//   is a date; stamps and history rows through the data module;
// - moves the group's IvAvailable by the items that changed, each judged on its own old
//   status (to C, M, Q or T from another: -1; to S from other than G or S: +1), and with the
//   letter S and the group's own first and last serials marks the group "S".
// One transaction for the whole batch, which also records the batch as applied
// (store/AppliedFiles.h): an error or a cancel through `progress` leaves items, groups, the log
// and the file as they were (the error passes on). After the commit the exceptions are logged
// and the file removed; a batch cut off between its commit and those steps is finished first
// by the next call (or the log-on), never applied twice, its exceptions logged once. `status` hears "Updating
// Inventory Status" and, once the file is gone, "Update Complete".
StatusBatchOutcome ApplyStatusBatch(TDM1& dm, const QString& clerk, const QString& reportsDir,
                                    const QString& logsDir, const StatusText& status = {},
                                    const Progress& progress = noProgress());

} // namespace brl
