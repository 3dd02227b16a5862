#pragma once

#include "inventory/core/VaultBatches.h"
#include "toolkit/core/Progress.h"

#include <QList>
#include <QString>

namespace brl {

class TDM1;

// The dealer list's status choice, in the order the status dialog shows it: "On hand" (S),
// "Missing" (M), "Damaged" (D), "Pending Damaged" (C), "Returned to DMV" (R), "Pending
// Returned" (Q), "Transmitted" (T), "Voided" (X), "Vault Return" (B).
const QList<StatusLine>& DealerStatusLines();

struct DealerStatusUpdate {
    int changed = 0;   // items posted with the new status
    int records = 0;   // shipments records appended
    int available = 0; // the group's IvAvailable afterwards
};

// Update Detail at a dealer: each selected item of the group, in the order given, that is not
// already in `newStatus` is set to it and posted (stamp and history row); items already in it
// are left alone. The group's IvAvailable is then recounted (its items in "S") and posted.
// Each item set to "B" whose series' tag code is found gets its shipments record in
// BRINVShip in `reportsDir` (ShipmentRecords.h), stamped with `clerk`.
//
// All or nothing: the items, the recount and the records land together. The records are
// appended last inside the transaction, just before the commit: a record that cannot be
// written undoes the status change (the clerk can try again, and no item is left in "B"
// without its report to the host), and a commit that fails takes the appended lines off the
// file again (the host is never told of a return that did not happen).
//
// `newStatus` must be one of DealerStatusLines; an id that is not an item of the group is an
// Error. No item selected: nothing happens. Progress counts the selected items.
DealerStatusUpdate UpdateDealerItemStatus(TDM1& dm, int groupId, const QList<int>& detailIds,
                                          const QString& newStatus, const QString& clerk,
                                          const QString& reportsDir,
                                          const Progress& progress = noProgress());

} // namespace brl
