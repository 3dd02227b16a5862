/*
 * Fills the open lines of purchase orders and reports what happened. fillOpenLines walks each
 * order's open lines, finds the dealer and series through the Parties cache, and hands each line
 * to a fill callback. ProcessPurchaseOrders fills lines from stock through FillOrderLine, and
 * FillOrderFromVaultReturns fills them from returned items through FillFromVaultReturns. countFill
 * tallies each line into an OrderFillOutcome, which FillSummaryText turns into text for the clerk.
 * ChangeOrderQuantity edits one line's quantity on its own, apart from these runs.
 */
#include "inventory/core/PurchaseOrders.h"

#include "inventory/core/Assignment.h"
#include "store/DM1.h"
#include "store/PlainRows.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/SqlView.h"
#include "toolkit/core/Error.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <optional>

namespace brl {

namespace {

// Written to OrderChangeFlag by ChangeOrderQuantity, and only when the line carries no mark yet.
const QString RevisedFlag = QStringLiteral("R");

// The dealers and series the lines name, each read once per run: a Process of a thousand
// lines asks for the same hundred dealers again and again.
class Parties {
public:
    Parties(Connection& connection, QString clerk)
        : m_connection(connection), m_clerk(std::move(clerk)) {}

    // The dealer by the line's CMF and the series by its tag code; none when either is missing.
    std::optional<AssignmentParties> of(const OrderRow& line) {
        // Misses are cached as empty values too, so a CMF or tag code not on file is queried once
        // per run, not once per line.
        const std::optional<DealerRow>& dealer = cached(m_dealers, line.CMF, [&] {
            return firstRow<DealerRow>(m_connection, QStringLiteral("QelCode = ?"), {line.CMF},
                                       QStringLiteral("DealerIdCode"));
        });
        if (!dealer)
            return std::nullopt;
        const std::optional<TemplateRow>& series = cached(m_series, line.IvTagCode, [&] {
            return firstRow<TemplateRow>(m_connection, QStringLiteral("IvTagCode = ?"),
                                         {line.IvTagCode}, QStringLiteral("TemplateIdCode"));
        });
        if (!series)
            return std::nullopt;
        return AssignmentParties{*series, *dealer, m_clerk};
    }

private:
    template <class Row, class Read>
    static const std::optional<Row>& cached(QHash<QString, std::optional<Row>>& cache,
                                            const QString& code, Read read) {
        auto found = cache.find(code);
        if (found == cache.end())
            // An empty code finds nothing (it is stored as NULL, which equals no value).
            found = cache.insert(code, code.isEmpty() ? std::optional<Row>() : read());
        return *found;
    }

    Connection& m_connection;
    QString m_clerk;
    QHash<QString, std::optional<DealerRow>> m_dealers;
    QHash<QString, std::optional<TemplateRow>> m_series;
};

// Fills the open lines of the orders one by one, each through `fill` in its own transaction.
using FillLine = std::function<void(const AssignmentParties&, OrderRow&, OrderFillOutcome&)>;

OrderFillOutcome fillOpenLines(TDM1& dm, const QString& clerk,
                               const QList<PurchaseOrderKey>& orders, const Progress& progress,
                               const FillLine& fill) {
    Connection& connection = dm.connection();
    OrderFillOutcome outcome;
    Parties parties(connection, clerk);
    // Counted once, before any fill. Lines added meanwhile can push done past this total; the
    // max() below then lets the total grow with done.
    const qint64 total = OpenLineCount(connection, orders);
    qint64 done = 0;
    if (!progress(0, total))
        throw Cancelled();
    for (const PurchaseOrderKey& order : orders) {
        // The open lines are read once per order, before any of them is filled, so a line split
        // off by a partial fill in this run is not visited in this run.
        for (OrderRow& line : OpenLinesOf(connection, order)) {
            // A line whose dealer or series cannot be found is counted as skipped and left
            // untouched.
            if (const std::optional<AssignmentParties> who = parties.of(line))
                fill(*who, line, outcome);
            else
                ++outcome.linesSkipped;
            // The line's own transaction is done: a cancel keeps it and touches no other.
            if (!progress(++done, std::max(total, done)))
                throw Cancelled();
        }
    }
    return outcome;
}

// Counts one line's fill into the outcome.
void countFill(OrderFillOutcome& outcome, const AssignmentParties& parties, const QString& refusal,
           int moved, bool split) {
    // A refusal takes precedence over every other count: the line adds only its text to refusals.
    if (!refusal.isEmpty()) {
        outcome.refusals.append(refusal);
        return;
    }
    if (moved == 0) {
        ++outcome.linesNoStock;
        return;
    }
    ++outcome.linesFilled;
    if (split)
        ++outcome.linesSplit;
    outcome.itemsMoved += moved;
    // Per-dealer totals are keyed by dealer name, so two dealers with the same name are summed
    // together.
    outcome.itemsByDealer[parties.dealer.Name] += moved;
}

QString orderLines(int n) {
    // Singular only for exactly 1, so orderLines(0) reads "0 order lines".
    return n == 1 ? QStringLiteral("1 order line") : QStringLiteral("%1 order lines").arg(n);
}

} // namespace

QString FillSummaryText(const OrderFillOutcome& outcome, const QString& complete) {
    // The text opens with the caller's `complete` line and a blank line, then one sentence per
    // non-zero tally. Example: 3 lines filled, 1 of them split, and 2 without stock give "3 order
    // lines filled, 1 of them in part: ..." followed by "2 order lines left open: no stock for
    // them."
    QStringList text{complete, QString()};
    if (outcome.linesFilled > 0) {
        QString filled = orderLines(outcome.linesFilled) + QStringLiteral(" filled");
        if (outcome.linesSplit > 0)
            filled += QStringLiteral(", %1 of them in part: the rest stays on an open line for a "
                                     "later fill")
                          .arg(outcome.linesSplit);
        text.append(filled + u'.');
    } else {
        text.append(QStringLiteral("No order line was filled."));
    }
    if (outcome.linesNoStock > 0)
        text.append(orderLines(outcome.linesNoStock) + QStringLiteral(" left open: no stock for them."));
    // Gives the count of all refused lines but shows only the first refusal's text, lower-cased.
    if (!outcome.refusals.isEmpty())
        text.append(orderLines(static_cast<int>(outcome.refusals.size())) +
                    QStringLiteral(" left open: ") + outcome.refusals.front().toLower() +
                    u'.');
    if (outcome.linesSkipped > 0)
        text.append(orderLines(outcome.linesSkipped) +
                    QStringLiteral(" skipped: the dealer or the series is not on file."));
    if (!outcome.itemsByDealer.isEmpty()) {
        text.append(QString());
        text.append(QStringLiteral("Items sent (%1 in all):").arg(outcome.itemsMoved));
        for (auto it = outcome.itemsByDealer.cbegin(); it != outcome.itemsByDealer.cend(); ++it)
            text.append(QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
    }
    return text.join(u'\n');
}

OrderFillOutcome ProcessPurchaseOrders(TDM1& dm, const QString& clerk,
                                       const QList<PurchaseOrderKey>& orders,
                                       const Progress& progress) {
    return fillOpenLines(dm, clerk, orders, progress,
                         [&dm](const AssignmentParties& parties, OrderRow& line,
                               OrderFillOutcome& outcome) {
                             // Left at its defaults unless FillOrderLine fills it in; a positive
                             // IdCode on it counts the line as filled in part.
                             OrderRow rest;
                             const AssignmentOutcome filled =
                                 FillOrderLine(dm, parties, line, &rest);
                             countFill(outcome, parties, filled.refusal, filled.moved,
                                   rest.IdCode > 0);
                         });
}

OrderFillOutcome FillOrderFromVaultReturns(TDM1& dm, const QString& clerk,
                                           const PurchaseOrderKey& order,
                                           const Progress& progress) {
    return fillOpenLines(dm, clerk, {order}, progress,
                         [&dm](const AssignmentParties& parties, OrderRow& line,
                               OrderFillOutcome& outcome) {
                             // A line counts as filled in part when some but not all of the
                             // ordered quantity moved. With 10 ordered, moving 4 is a split and
                             // moving 10 is not. A missing OrderQty reads as 0, so such a line is
                             // never counted as split.
                             const int ordered = line.OrderQty.value_or(0);
                             const VaultReturnOutcome filled =
                                 FillFromVaultReturns(dm, parties, line);
                             countFill(outcome, parties, filled.refusal, filled.moved,
                                   filled.moved > 0 && filled.moved < ordered);
                         });
}

bool ChangeOrderQuantity(Connection& connection, int idCode, int quantity) {
    if (quantity < MinOrderQuantity || quantity > MaxOrderQuantity)
        throw Error(QStringLiteral("The order quantity must be between %1 and %2")
                        .arg(MinOrderQuantity)
                        .arg(MaxOrderQuantity));
    // One statement that writes only the quantity, the back order and the mark: a line read
    // and posted back whole would undo what another workstation wrote to it in between (an
    // order processed meanwhile). Changed only when the quantity differs.
    Query update(connection,
                 QStringLiteral("UPDATE IvOrders SET OrderQty = ?1, "
                                "BackOrderQty = CASE WHEN BackOrderQty IS NULL THEN NULL ELSE ?1 END, "
                                "OrderChangeFlag = CASE WHEN OrderChangeFlag IS NULL OR "
                                "OrderChangeFlag = '' THEN ?2 ELSE OrderChangeFlag END "
                                "WHERE IdCode = ?3 AND (OrderQty IS NULL OR OrderQty <> ?1)"));
    // ?1 is bound once and used three times, and BackOrderQty follows the new quantity only when
    // it already has a value. Example: a line with OrderQty 5, BackOrderQty NULL and an empty
    // flag, set to 8, becomes OrderQty 8 with BackOrderQty still NULL and flag "R", and the call
    // returns true. Asking for 8 again matches no row and returns false, as does an unknown
    // IdCode.
    update.bind(1, quantity);
    update.bind(2, RevisedFlag);
    update.bind(3, idCode);
    return update.exec() > 0;
}

} // namespace brl
