#pragma once

#include "inventory/core/AssignQueries.h"
#include "store/Rows.h"
#include "toolkit/core/Progress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brl {

class Connection;
class TDM1;

// Moving vault stock to dealers: from the series' first batch with stock (Process, manual
// assignment) or from items dealers returned to the vault (Vault Rtn). Each routine is given
// what it works on; none keeps a current row.
//
// Stock order inside a batch: the items in "A" in item-id order. A batch whose statuses changed
// inside it (an item damaged, missing or returned between available ones) gives its next
// available items, skipping the others; a group, its order line and the batch's IvAvailable
// always count the items actually moved, and a group's serials are its first and last item.

// Who receives the stock and who does the work: the series, the dealer and the logged-on clerk
// (stamps, history rows and the order line's ClerkID).
struct AssignmentParties {
    TemplateRow series;
    DealerRow dealer;
    QString clerk;
};

// What a manual quantity above the first batch's stock is told besides the allowed range:
// one batch at a time, how many it holds and, when more, how many the series holds.
QString OneBatchAtATimeText(int inBatch, int inSeries, const QString& description);

// The message a title series is refused with.
QString TitlesRefusedText();
// Tag type "T": titles never go to dealers.
bool IsTitleSeries(const TemplateRow& series);

// The series' first batch with stock: the batches in template order (MasterIdCode), the first
// whose IvAvailable is above 0.
struct FirstAvailable {
    std::optional<MasterRow> batch; // none: no stock
    int available = 0;              // the batch's IvAvailable
    QString serial;                 // "D": the first item in "A" (empty when none); "Q": IvSerialBeg
};
FirstAvailable FirstAvailableSerial(Connection& connection, const TemplateRow& series);

// The serial of the n-th available item counted from the first (the last available one when
// the batch has fewer); for a "Q" series the batch's IvSerialEnd.
QString LastSerialFor(Connection& connection, const TemplateRow& series, const MasterRow& batch,
                      int n);

// Moves `items` (read by AvailableItems, AssignQueries.h) to the dealer in `group`: IvGroupID, IvDealerID,
// IvStat "S", IvAssignDate today; one post with its history row per item. True when exactly n
// items were moved.
bool AssignDetails(TDM1& dm, QList<DetailRow>& items, const GroupRow& group, int n,
                   const QString& clerk, const Progress& progress = {});

// One new group row (stamped) for n items of the batch: the dealer, the series description,
// the serials (ending empty for a single item), IvCount = IvAvailable = n, received today,
// IvStat "S", not yet printed, and the number of the purchase order it fills (empty for a
// manual assignment).
GroupRow AddDealerGroup(TDM1& dm, const AssignmentParties& parties, const MasterRow& batch,
                        int n, const QString& beginning, const QString& ending,
                        const QString& poNum = {});

// Splits items (in item-id order) into runs of consecutive items of one batch: each id the
// previous one plus 1. A group is always one such run.
QList<QList<DetailRow>> ConsecutiveRuns(const QList<DetailRow>& items);

// Records a fill of n items from `batch` into `group` on `line`. Manual: `line` becomes a new
// line with POnum "9999999" and OrderQty n. The line gets the batch, group, dealer (CMF,
// MVSDealerID), series, serials (when n > 0), ShipDate (the group's IvRcvdDate), the clerk,
// ShipQty n and, when n differs from OrderQty, BackOrderQty = OrderQty - n (cleared
// otherwise); it is posted.
void WriteOrderLine(Connection& connection, OrderRow& line, int n, bool manual,
                    const QString& ending, const QString& beginning,
                    const AssignmentParties& parties, const MasterRow& batch,
                    const GroupRow& group);

// Closes `line` at what it shipped and opens a line for the remaining `c`. With something
// shipped: `line` is posted with OrderQty = ShipQty, no BackOrderQty and no OrderChangeFlag,
// and a new line copied from `asRead` (the line as it stood before the fill) is inserted.
// Nothing shipped: `line` itself becomes the remainder. Returns the remainder line (posted,
// OrderQty c, ShipQty and BackOrderQty empty).
OrderRow SplitOrderLine(Connection& connection, OrderRow& line, const OrderRow& asRead, int c);

// What an assignment did.
struct AssignmentOutcome {
    QString refusal;                     // a message for the clerk; nothing was written
    std::optional<int> adjustedQuantity; // manual: the quantity field after a refusal
    int moved = 0;                       // items (or quantity for "Q") assigned; 0: nothing
    QString beginning, ending;           // the first and last serial assigned
    QStringList ranges;                  // per group: "first - last" (one serial when single)
    QList<GroupRow> groups;              // one per run of consecutive items, in serial order
    QList<OrderRow> lines;               // the lines written, one per group
    GroupRow group;                      // the last new group (GroupIdCode 0 when none)
    OrderRow line;                       // the last order line written
};

// Assigns stock of parties.series from its first batch with stock to parties.dealer, in one
// transaction (an error or a cancel through `progress` leaves nothing written). Each run of
// consecutive items becomes a group of its own with an order line of its own:
// - manual: `quantity` items; refused with "Quanity Must Be Between \n1 and " + the batch's
//   available count when outside 1..that count (adjustedQuantity: the count when above, else
//   1); a new filled order line "9999999" per group records it;
// - an order line (`line`, quantity ignored): its OrderQty, at most the batch's available
//   count; the line records the first group's fill and is split for each further group (as
//   the vault-return fill does); `line` ends as the last line, its BackOrderQty what the batch
//   could not give. No stock: nothing is written and the line stays open.
// A title series is refused with TitlesRefusedText().
AssignmentOutcome AssignToDealer(TDM1& dm, const AssignmentParties& parties, bool manual,
                                 int quantity, OrderRow* line,
                                 const Progress& progress = {});

// One Process of an open order line, in one transaction: AssignToDealer from the first batch
// with stock, then, when part of the line is still missing, SplitOrderLine for the rest.
// `remainder` receives the new open line when one was made.
AssignmentOutcome FillOrderLine(TDM1& dm, const AssignmentParties& parties, OrderRow& line,
                                OrderRow* remainder = nullptr, const Progress& progress = {});

// Sets `groupId` on the run's items from the one with serial `beginning` to the one with serial
// `ending`, in item order (only the first when `ending` is empty). The items are not posted
// here: the fill posts each once, with its status and group together.
void SetGroupOnRange(QList<DetailRow>& run, const QString& beginning, const QString& ending,
                     int groupId);

// What a vault-return fill did.
struct VaultReturnOutcome {
    QString refusal;        // a title series; nothing was written
    int moved = 0;          // items moved
    QList<GroupRow> groups; // one per run of consecutive items of a batch
    QList<OrderRow> lines;  // the lines written, the last one current
};

// Fills `line` (up to its OrderQty) from the series' returned stock, in one transaction: runs
// of items with consecutive ids in one batch each become a group; each item is posted once
// ("S", the dealer, its group; IvAssignDate kept). After a run, while some of the order is
// still missing, the line is split and the next run fills the remainder; when the returned
// stock runs out first, an open line for what is still missing remains (filled by a later
// Process). No returned stock: nothing is written and the line stays open.
VaultReturnOutcome FillFromVaultReturns(TDM1& dm, const AssignmentParties& parties,
                                        OrderRow& line, const Progress& progress = {});

} // namespace brl
