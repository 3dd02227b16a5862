/*
 * Moves stock from vault batches to dealers and records the moves on purchase-order lines.
 * AssignToDealer fills either a manual request or one order line from the series' first batch with
 * stock, all in one transaction. It splits the items into runs of consecutive ids, posts one
 * dealer group per run and moves the items to S. It then writes and splits the order line and
 * lowers the batch count. FillOrderLine wraps this and splits off whatever the batch could not
 * cover as a new open line. FillFromVaultReturns does the same from returned items in B, and each
 * public entry repeats its whole attempt through retryingWrites.
 */
#include "inventory/core/Assignment.h"

#include "inventory/core/AssignQueries.h"
#include "inventory/core/VaultQueries.h"

#include "store/DM1.h"
#include "store/PlainRows.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkClock.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace brl {

namespace {

const QString AtDealer = QStringLiteral("S");
const QString Returned = QStringLiteral("B");
const QString ManualPoNumber = QStringLiteral("9999999");

bool isDetailSeries(const TemplateRow& series) { return series.IvType == QLatin1String("D"); }

bool isOpen(const OrderRow& line) { return line.ShipQty.value_or(0) == 0; }

} // namespace

// Appended to a refusal when more was asked than the first batch holds. With 40 in the batch and
// 100 in the series, the text names 40 and adds that the vault holds 100. With 40 in both, only
// the first sentence remains.
QString OneBatchAtATimeText(int inBatch, int inSeries, const QString& description) {
    QString text = QStringLiteral("\n\nStock is assigned from one batch at a time: the first "
                                  "batch with stock holds %1.")
                       .arg(inBatch);
    if (inSeries > inBatch)
        text += QStringLiteral(" The vault holds %1 %2 in all; order the rest once these are "
                               "assigned.")
                    .arg(inSeries)
                    .arg(description);
    return text;
}

QString TitlesRefusedText() { return QStringLiteral("Titles cannot be shipped to dealers"); }

// The tag type is trimmed first, so a padded T still counts as a title series.
bool IsTitleSeries(const TemplateRow& series) {
    return series.IvTagType.trimmed() == QLatin1String("T");
}

// Finds the first batch with stock, its IvAvailable, and the serial a fill starts from. For a D
// series that serial is the first A item's serial; for other series it is the batch's beginning
// serial. When there is no batch, first.batch stays empty, and callers must check it before use.
FirstAvailable FirstAvailableSerial(Connection& connection, const TemplateRow& series) {
    FirstAvailable first;
    first.batch = FirstBatchWithStock(connection, series.TemplateIdCode);
    if (!first.batch)
        return first;
    first.batch->IvDescription = series.IvDescription;
    first.available = first.batch->IvAvailable.value_or(0);
    if (isDetailSeries(series)) {
        const QList<DetailRow> items = AvailableItems(connection, first.batch->MasterIdCode, 1);
        if (!items.isEmpty())
            first.serial = items.front().IvSerial;
    } else {
        first.serial = first.batch->IvSerialBeg;
    }
    return first;
}

// Gives the serial a fill of n ends on. A non-D series gives the batch's ending serial whatever n
// is. A D series gives the nth A item's serial, or the last one when the batch holds fewer, and an
// empty string when it holds none.
QString LastSerialFor(Connection& connection, const TemplateRow& series, const MasterRow& batch,
                      int n) {
    if (!isDetailSeries(series))
        return batch.IvSerialEnd;
    const QStringList serials = AvailableSerials(connection, batch.MasterIdCode, std::max(n, 1));
    return serials.isEmpty() ? QString() : serials.back();
}

// Moves the items to S for the group's dealer, rewriting the rows in place. Each item's status as
// read is passed along so the change can claim it. Returns false for an empty list; otherwise it
// returns true only when exactly n items were given.
bool AssignDetails(TDM1& dm, QList<DetailRow>& items, const GroupRow& group, int n,
                   const QString& clerk, const Progress& progress) {
    if (items.isEmpty())
        return false;
    const QDate today = workDate();
    // Each item is claimed from "A" by the statement that moves it: one another workstation
    // took meanwhile undoes the whole assignment.
    QList<StatusChange> claims;
    claims.reserve(items.size());
    for (DetailRow& item : items) {
        item.IvGroupID = group.GroupIdCode;
        item.IvDealerID = group.IvDealerID;
        item.IvAssignDate = today;
        claims.append(StatusChange{item.DetailIdCode, item.IvStat, AtDealer, group.IvDealerID,
                                   group.GroupIdCode, today, {}});
        item.IvStat = AtDealer;
    }
    dm.changeItemStatuses(claims, clerk, progress);
    const QDate stamped = workDate();
    for (DetailRow& item : items) {
        item.IvModDate = stamped;
        item.IvClerk = clerk;
    }
    return items.size() == n;
}

// Builds and posts a group of n items starting at beginning. ending is kept only when n > 1, so a
// single-item group has an empty end. Both the count and the available amount start at n.
GroupRow AddDealerGroup(TDM1& dm, const AssignmentParties& parties, const MasterRow& batch,
                        int n, const QString& beginning, const QString& ending,
                        const QString& poNum) {
    GroupRow group;
    group.IvDealerID = parties.dealer.DealerIdCode;
    group.IvMasterID = batch.MasterIdCode;
    group.IvDescription = parties.series.IvDescription;
    group.IvSerialBeg = beginning;
    group.IvSerialEnd = n > 1 ? ending : QString();
    group.IvCount = n;
    group.IvAvailable = n;
    group.IvRcvdDate = workDate();
    group.IvPrint = false;
    group.IvStat = AtDealer;
    // The packing list prints it: the packer matches the consignment to the dealer's order.
    group.IvPoNum = poNum;
    dm.postGroup(group, parties.clerk);
    return group;
}

// Records a fill of n on the line. A manual fill starts a fresh line under PO 9999999 that orders
// n. Serials are written only when something moved. The back order is ordered minus n: 10 ordered
// and 6 shipped leaves 4, and 10 shipped clears it. ending comes before beginning in the
// parameters.
void WriteOrderLine(Connection& connection, OrderRow& line, int n, bool manual,
                    const QString& ending, const QString& beginning,
                    const AssignmentParties& parties, const MasterRow& batch,
                    const GroupRow& group) {
    if (manual) {
        line = OrderRow{};
        line.POnum = ManualPoNumber;
        line.OrderQty = n;
        line.OrderDate = workDate();
    }
    line.IvMasterID = batch.MasterIdCode;
    line.IvGroupID = group.GroupIdCode;
    line.DealerID = parties.dealer.DealerIdCode;
    line.CMF = parties.dealer.QelCode;
    if (n > 0) {
        line.IvSerialBeg = beginning;
        line.IvSerialEnd = ending;
    }
    line.IvTagCode = parties.series.IvTagCode;
    line.IvTemplateID = parties.series.TemplateIdCode;
    line.IvDescription = parties.series.IvDescription;
    line.ShipDate = group.IvRcvdDate;
    line.MVSDealerID = parties.dealer.DMVLicense;
    line.ClerkID = parties.clerk;
    const int ordered = line.OrderQty.value_or(0);
    // A line filled completely owes nothing, whatever an earlier change left there.
    if (n != ordered)
        line.BackOrderQty = ordered - n;
    else
        line.BackOrderQty.reset();
    line.ShipQty = n;
    postRow(connection, line);
}

// Cuts a line at what it shipped and returns the open part for c. With 10 ordered and 6 shipped,
// the line becomes an order of 6 with 6 shipped. A copy of asRead with IdCode 0, ordering 4 with
// nothing shipped, is then posted. A line with nothing shipped is itself reposted as an open order
// for c.
OrderRow SplitOrderLine(Connection& connection, OrderRow& line, const OrderRow& asRead, int c) {
    line.BackOrderQty.reset();
    if (line.ShipQty.value_or(0) > 0) {
        line.OrderChangeFlag.clear();
        line.OrderQty = line.ShipQty;
        postRow(connection, line);
        OrderRow rest = asRead;
        rest.IdCode = 0;
        rest.OrderQty = c;
        rest.BackOrderQty.reset();
        rest.ShipQty.reset();
        postRow(connection, rest);
        return rest;
    }
    line.OrderQty = c;
    line.ShipQty.reset();
    postRow(connection, line);
    return line;
}

// One attempt inside one transaction. A refusal fills outcome.refusal. A line already shipped, a
// lost claim or no stock to move returns an outcome with moved 0 and does not commit.
static AssignmentOutcome assignToDealerOnce(TDM1& dm, const AssignmentParties& parties, bool manual,
                                            int quantity, OrderRow* line,
                                            const Progress& progress) {
    AssignmentOutcome outcome;
    if (IsTitleSeries(parties.series)) {
        outcome.refusal = TitlesRefusedText();
        return outcome;
    }
    if (!manual && !line)
        throw Error(QStringLiteral("An order line to fill is missing"));
    // A filled line is never filled twice.
    if (!manual && !isOpen(*line))
        return outcome;

    Connection& connection = dm.connection();
    Transaction transaction = dm.connection().transaction();
    // The line is claimed open before it is filled: another workstation filling it meanwhile
    // leaves nothing to do here.
    if (!manual && line->IdCode != 0 && !ClaimOpenOrderLine(connection, line->IdCode))
        return outcome;
    const FirstAvailable first = FirstAvailableSerial(connection, parties.series);
    const QString noStock = QStringLiteral("No inventory available\n\n") +
                            parties.series.IvDescription;
    // A manual request is checked against the first batch: with 30 available, asking 40 refuses
    // and suggests 30, and asking 0 refuses and suggests 1. An order line ships what it can
    // instead: 50 ordered against 30 available ships 30 and back-orders 20.
    int n = manual ? quantity : line->OrderQty.value_or(0);
    if (manual) {
        if (first.available < 1) {
            outcome.refusal = noStock;
            return outcome;
        }
        if (n < 1 || n > first.available) {
            outcome.refusal = QStringLiteral("Quanity Must Be Between \n1 and %1")
                                  .arg(first.available);
            if (n > first.available)
                outcome.refusal += OneBatchAtATimeText(
                    first.available,
                    AvailableOfSeries(connection, parties.series.TemplateIdCode).count,
                    parties.series.IvDescription);
            outcome.adjustedQuantity = n > first.available ? first.available : 1;
            return outcome;
        }
    } else {
        // A line is filled from one batch at a time.
        n = std::min(n, first.available);
    }
    // An order line reaches this when the batch count is 0 or the line orders nothing.
    if (n <= 0)
        return outcome;

    MasterRow batch = *first.batch;
    // The runs the fill is made of: items with consecutive ids. A damaged or missing item in
    // between ends a run, so every group is a range a packer can count off the shelf.
    QList<QList<DetailRow>> runs;
    if (isDetailSeries(parties.series)) {
        // The items actually in "A" decide: the groups, the lines and the batch count only
        // what moves.
        const QList<DetailRow> items = AvailableItems(connection, batch.MasterIdCode, n);
        // Fewer A items than IvAvailable reports means fewer items move. None at all refuses a
        // manual request and leaves an order line untouched.
        if (items.isEmpty()) {
            if (manual)
                outcome.refusal = noStock;
            return outcome;
        }
        // Items 101, 102, 103 and 105 give two runs, 101-103 and 105, and so two groups and two
        // line entries.
        runs = ConsecutiveRuns(items);
    }

    // What the line looked like before this fill: each remainder split off copies it.
    const OrderRow asRead = manual ? OrderRow{} : *line;
    OrderRow current = asRead;
    // Writes the current line for one group. When another run follows, the line's back order is
    // split off as the new open line that the next run fills. After the last run the line keeps
    // its back order.
    const auto recordFill = [&](int count, const QString& beginning, const QString& ending,
                                const GroupRow& group, bool moreToCome) {
        WriteOrderLine(connection, current, count, manual, ending, beginning, parties, batch,
                       group);
        outcome.groups.append(group);
        outcome.ranges.append(ending.isEmpty() ? beginning
                                               : beginning + QStringLiteral(" - ") + ending);
        if (!manual && moreToCome) {
            // The next run fills what this line still misses.
            const int rest = current.BackOrderQty.value_or(0);
            outcome.lines.append(current);
            current = SplitOrderLine(connection, current, asRead, rest);
        } else {
            outcome.lines.append(current);
        }
    };

    // A "Q" series (no items) moves its quantity as one group.
    const QString poNum = manual ? QString() : asRead.POnum;
    int moved = 0;
    // A series without runs (not D) moves n as one group, from the first serial to the nth, with
    // no item changes.
    if (runs.isEmpty()) {
        const QString ending = n > 1 ? LastSerialFor(connection, parties.series, batch, n)
                                     : QString();
        const GroupRow group =
            AddDealerGroup(dm, parties, batch, n, first.serial, ending, poNum);
        recordFill(n, first.serial, ending, group, false);
        moved = n;
    }
    for (qsizetype r = 0; r < runs.size(); ++r) {
        QList<DetailRow>& run = runs[r];
        const int count = static_cast<int>(run.size());
        const QString beginning = run.front().IvSerial;
        const QString ending = count > 1 ? run.back().IvSerial : QString();
        const GroupRow group =
            AddDealerGroup(dm, parties, batch, count, beginning, ending, poNum);
        // A run that cannot be fully assigned aborts the attempt with an error instead of
        // committing a partial fill.
        if (!AssignDetails(dm, run, group, count, parties.clerk, progress))
            throw Error(QStringLiteral("Items of %1 could not be assigned")
                            .arg(parties.series.IvDescription));
        moved += count;
        recordFill(count, beginning, ending, group, r + 1 < runs.size());
    }
    // The count moves by what moved here, never written back from what was read.
    if (runs.isEmpty()) {
        if (!dm.takeFromBatch(batch.MasterIdCode, moved, parties.clerk))
            throw Error(QStringLiteral("The stock of %1 was changed at another workstation "
                                       "meanwhile; nothing was assigned. Try again.")
                            .arg(parties.series.IvDescription));
    } else {
        dm.changeBatchAvailable(batch.MasterIdCode, -moved, parties.clerk);
    }
    transaction.commit();

    // The caller's line is replaced only after the commit.
    if (line)
        *line = current;
    outcome.moved = moved;
    // outcome.ending stays empty for a single item. For several items it is the last group's end,
    // or the last run's last serial.
    outcome.beginning = outcome.groups.front().IvSerialBeg;
    if (moved > 1)
        outcome.ending = runs.isEmpty() ? outcome.groups.back().IvSerialEnd
                                        : runs.back().back().IvSerial;
    outcome.group = outcome.groups.back();
    outcome.line = current;
    return outcome;
}

// line may be null only for a manual assignment; an order fill without a line throws.
AssignmentOutcome AssignToDealer(TDM1& dm, const AssignmentParties& parties, bool manual,
                                 int quantity, OrderRow* line, const Progress& progress) {
    // Run again whole when it lost against another workstation's write (on a server), each
    // time from the line as it was given: a run that lost may have filled it in already.
    const std::optional<OrderRow> asGiven =
        line ? std::optional<OrderRow>(*line) : std::nullopt;
    return retryingWrites(dm.connection(), [&] {
        if (line)
            *line = *asGiven;
        return assignToDealerOnce(dm, parties, manual, quantity, line, progress);
    });
}

// Starts a new run whenever the batch changes or the id is not the previous id plus 1. Input order
// is kept and an empty list gives no runs, so items must arrive sorted by id.
QList<QList<DetailRow>> ConsecutiveRuns(const QList<DetailRow>& items) {
    QList<QList<DetailRow>> runs;
    for (const DetailRow& item : items) {
        if (runs.isEmpty() || item.IvMasterID != runs.back().back().IvMasterID ||
            item.DetailIdCode != runs.back().back().DetailIdCode + 1)
            runs.append(QList<DetailRow>());
        runs.back().append(item);
    }
    return runs;
}

// Works on a copy, so the caller's line changes only when something moved. When the fill leaves a
// back order, the last written line is split, and the open part is handed back through remainder
// if one was given.
static AssignmentOutcome fillOrderLineOnce(TDM1& dm, const AssignmentParties& parties,
                                           OrderRow& line, OrderRow* remainder,
                                           const Progress& progress) {
    Transaction transaction = dm.connection().transaction();
    const OrderRow asRead = line;
    OrderRow work = line;
    AssignmentOutcome outcome = AssignToDealer(dm, parties, false, 0, &work, progress);
    if (outcome.moved == 0)
        return outcome;
    // missing is the back order AssignToDealer left on the last line it wrote: 50 ordered with 30
    // shipped gives 20.
    const int missing = work.BackOrderQty.value_or(0);
    std::optional<OrderRow> rest;
    if (missing > 0)
        rest = SplitOrderLine(dm.connection(), work, asRead, missing);
    transaction.commit();
    line = work;
    outcome.line = work;
    if (rest && remainder)
        *remainder = *rest;
    return outcome;
}

AssignmentOutcome FillOrderLine(TDM1& dm, const AssignmentParties& parties, OrderRow& line,
                                OrderRow* remainder, const Progress& progress) {
    // Run again whole when it lost against another workstation's write (on a server).
    return retryingWrites(
        dm.connection(), [&] { return fillOrderLineOnce(dm, parties, line, remainder, progress); });
}

// Gives groupId to the items from the one whose serial equals beginning through the one whose
// serial equals ending. An empty ending marks only the first item, and a beginning that is not
// found changes nothing.
void SetGroupOnRange(QList<DetailRow>& run, const QString& beginning, const QString& ending,
                     int groupId) {
    bool inside = false;
    for (DetailRow& item : run) {
        if (!inside && item.IvSerial == beginning)
            inside = true;
        if (!inside)
            continue;
        item.IvGroupID = groupId;
        if (ending.isEmpty() || item.IvSerial == ending)
            return;
    }
}

// Fills an open line from returned items in batch, serial and id order. Consecutive ids within one
// batch form a run, and each run becomes a group whose items move from B to S. The line is written
// and split per run, as in AssignToDealer. A batch or item that can no longer be read ends the
// fill with whatever has moved so far.
static VaultReturnOutcome fillFromVaultReturnsOnce(TDM1& dm, const AssignmentParties& parties,
                                                   OrderRow& line, const Progress& progress) {
    VaultReturnOutcome outcome;
    if (IsTitleSeries(parties.series)) {
        outcome.refusal = TitlesRefusedText();
        return outcome;
    }
    if (!isOpen(line))
        return outcome;
    Connection& connection = dm.connection();
    Transaction transaction = dm.connection().transaction();
    if (line.IdCode != 0 && !ClaimOpenOrderLine(connection, line.IdCode))
        return outcome;
    const QList<ReturnedItem> stock = ReturnedStock(connection, parties.series.TemplateIdCode);
    // Example: 5 ordered, with returns 201 and 202 in one batch and 310 in another. The first run
    // moves 2 and splits off 3, and the second moves 1 and splits off 2. The returns then run out,
    // and the open line for 2 is kept.
    int remaining = line.OrderQty.value_or(0);
    OrderRow current = line;
    qsizetype next = 0;
    while (remaining > 0 && next < stock.size()) {
        const std::optional<MasterRow> batch = dm.batch(stock[next].masterId);
        if (!batch)
            break;
        // A run: items with consecutive ids of one batch, as many as the order still needs.
        QList<DetailRow> run;
        while (true) {
            std::optional<DetailRow> item = dm.item(stock[next].detailId);
            if (!item)
                break;
            item->IvDealerID = parties.dealer.DealerIdCode;
            item->IvStat = AtDealer;
            run.append(*item);
            --remaining;
            ++next;
            if (remaining == 0 || next == stock.size() ||
                stock[next].masterId != batch->MasterIdCode ||
                stock[next].detailId != run.back().DetailIdCode + 1)
                break;
        }
        if (run.isEmpty())
            break;
        const int n = static_cast<int>(run.size());
        const QString beginning = run.front().IvSerial;
        const QString ending = n > 1 ? run.back().IvSerial : QString();
        const GroupRow group =
            AddDealerGroup(dm, parties, *batch, n, beginning, ending, current.POnum);
        SetGroupOnRange(run, beginning, ending, group.GroupIdCode);
        // Each item once: its status, dealer and group in one change with one history row,
        // claimed from "B" (IvAssignDate kept).
        QList<StatusChange> claims;
        for (const DetailRow& item : run)
            claims.append(StatusChange{item.DetailIdCode, Returned, AtDealer, item.IvDealerID,
                                       item.IvGroupID, {}, {}});
        dm.changeItemStatuses(claims, parties.clerk, progress);
        // The line as it stood before this run's write is what the remainder copies.
        const OrderRow asRead = current;
        WriteOrderLine(connection, current, n, false, ending, beginning, parties, *batch, group);
        outcome.moved += n;
        outcome.groups.append(group);
        if (remaining > 0) {
            // The next run, or a later Process when the returns are used up, fills the rest.
            OrderRow rest = SplitOrderLine(connection, current, asRead, remaining);
            outcome.lines.append(current);
            current = rest;
        } else {
            outcome.lines.append(current);
        }
    }
    // The open remainder is listed only when something moved. With nothing moved, lines stays
    // empty and the caller's line is left as given.
    if (outcome.moved > 0 && remaining > 0)
        outcome.lines.append(current);
    transaction.commit();
    // The caller's line becomes the last line listed, which is the open remainder when one was
    // split off.
    if (!outcome.lines.isEmpty())
        line = outcome.lines.back();
    return outcome;
}

VaultReturnOutcome FillFromVaultReturns(TDM1& dm, const AssignmentParties& parties, OrderRow& line,
                                        const Progress& progress) {
    // Run again whole when it lost against another workstation's write (on a server).
    return retryingWrites(dm.connection(),
                          [&] { return fillFromVaultReturnsOnce(dm, parties, line, progress); });
}

} // namespace brl
