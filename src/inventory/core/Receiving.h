#pragma once

#include "store/Rows.h"
#include "toolkit/core/Progress.h"

#include <QString>

#include <optional>

namespace brl {

class Connection;
class TDM1;

// The receiving window's fields, for the one that takes the focus after a refusal.
enum class ReceiptField { Series, BeginningSerial, EndingSerial, Quantity };

struct ReceiptRefusal {
    QString message;
    ReceiptField field;
};

// The quantity field's range.
inline constexpr int MinReceiptQuantity = 1;
inline constexpr int MaxReceiptQuantity = 10000;

// The Save button's rule: a series is chosen, and either it is a "Q" series or both serials
// are typed, and the quantity is more than 0.
bool ReceiptSaveEnabled(const std::optional<TemplateRow>& series, const QString& beginning,
                        const QString& ending, int quantity);

// What the receiving window says after a receipt: "Received: " + the series, its first -
// last serial (none for a "Quantities Only" series) and the count.
QString ReceivedText(const TemplateRow& series, const QString& beginning, const QString& ending,
                     int quantity);

// The ending serial a batch of `quantity` items from `beginning` must have: the beginning
// counted forward quantity - 1 times over the series' begin template made concrete for it.
// Nothing when the count would carry past the most significant counting position.
std::optional<QString> ExpectedEndingSerial(const TemplateRow& series, const QString& beginning,
                                            int quantity);

// The quantity of a batch from beginning to ending, both counted in: the number Save expects
// for that ending serial. Nothing when counting from the beginning does not reach the ending
// within MaxReceiptQuantity items (it lies before it, or past what the template can express).
std::optional<int> ReceiptQuantityBetween(const TemplateRow& series, const QString& beginning,
                                          const QString& ending);

// The refusal of a scanned serial that does not fit the series: the field's own message and
// the series' masks, so the clerk sees what the scanner should have read.
QString ScanRefusalText(const TemplateRow& series, bool beginning);

// The first reason Save refuses the receipt, in the window's order:
// 1. the beginning serial does not fit the series: "The beginning serial does not match the
//    required format.";
// 2. nor the ending one: "The ending serial does not match the required format.";
// 3. a quantity outside 1..10000 (the field's own range): "The quantity must be from 1 to
//    10000.";
// 4. the range cannot be counted within the series' template: "The serial range runs past the
//    last serial the series' template can express.";
// 5. the ending serial is not the beginning counted forward: "The ending serial number should
//    be " + expected + " using a batch count of " + quantity + ".";
// 6. the range meets a batch of the series already in the vault: "Using the beginning serial
//    and ending serial specified, duplicate inventory would be generated.".
std::optional<ReceiptRefusal> CheckReceipt(Connection& connection, const TemplateRow& series,
                                           const QString& beginning, const QString& ending,
                                           int quantity);

struct ReceiptOutcome {
    int masterId = 0;                      // the new batch, 0 when refused
    std::optional<ReceiptRefusal> refusal; // why nothing was written
};

// Receives one batch into the vault: the checks of CheckReceipt, then one batch row (the
// quantity in IvCount and IvAvailable; "N/A" serials for a "Q" series) and, for a "D" series,
// one item per serial in "A" with IvGroupID -1 and its first history row. All in one
// transaction: a refusal, an error or a cancel through `progress` (Cancelled) leaves the
// tables as they were. Progress counts the items written.
ReceiptOutcome ReceiveBatch(TDM1& dm, const TemplateRow& series, const QString& beginning,
                            const QString& ending, int quantity, const QString& clerk,
                            int agencyId, const Progress& progress = noProgress());

} // namespace brl
