/*
 * Checks and writes receipts of new stock into the vault. The window's helpers (the Save rule, the
 * messages, the expected ending serial and the quantity between two serials) share one converted
 * mask and the counting of AddToSerialWithin, so a quantity the window derives is one CheckReceipt
 * accepts. ReceiveBatch runs receiveBatchOnce under retryingWrites. Each attempt opens a
 * transaction, runs CheckReceipt inside it, posts the batch row and then, for a detail series, its
 * items, and commits only at the end.
 */
#include "inventory/core/Receiving.h"

#include "inventory/core/Serials.h"
#include "inventory/core/VaultQueries.h"
#include "store/ConvertMask.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkClock.h"

#include <QDate>
#include <QList>

namespace brl {

namespace {

bool isQuantitySeries(const TemplateRow& series) { return series.IvType == QLatin1String("Q"); }

QString convertedMask(const TemplateRow& series, const QString& beginning) {
    return ConvertMask(beginning, series.IvBeginTemplate).left(SerialLength);
}

} // namespace

bool ReceiptSaveEnabled(const std::optional<TemplateRow>& series, const QString& beginning,
                        const QString& ending, int quantity) {
    if (!series)
        return false;
    // Only a detail series needs both serials. A "Q" series with empty fields and quantity 5
    // enables Save; a detail series with only a beginning serial does not.
    const bool serialsGiven = !beginning.isEmpty() && !ending.isEmpty();
    return (isQuantitySeries(*series) || serialsGiven) && quantity > 0;
}

QString ReceivedText(const TemplateRow& series, const QString& beginning, const QString& ending,
                     int quantity) {
    // The singular form is used only for exactly 1, so a quantity of 3 reads "3 items".
    const QString count = quantity == 1 ? QStringLiteral("1 item")
                                        : QStringLiteral("%1 items").arg(quantity);
    if (isQuantitySeries(series))
        return QStringLiteral("Received: %1, %2.").arg(series.IvDescription, count);
    return QStringLiteral("Received: %1 %2 - %3, %4.")
        .arg(series.IvDescription, beginning, ending, count);
}

std::optional<QString> ExpectedEndingSerial(const TemplateRow& series, const QString& beginning,
                                            int quantity) {
    const QString mask = convertedMask(series, beginning);
    // A detail series whose serial has no counting position cannot hold two items: every
    // item would carry the same serial.
    if (!isQuantitySeries(series) && quantity > 1 &&
        AddToSerialWithin(beginning, mask, 1) == beginning.left(SerialLength))
        return std::nullopt;
    // The step count is quantity - 1 because the beginning is itself the first item. With digit
    // counting positions, a beginning ending "0998" and quantity 3 gives an ending "1000", and
    // quantity 1 gives the beginning cut to 10 characters.
    return AddToSerialWithin(beginning, mask, quantity - 1);
}

std::optional<int> ReceiptQuantityBetween(const TemplateRow& series, const QString& beginning,
                                          const QString& ending) {
    if (isQuantitySeries(series) || beginning.isEmpty() || ending.isEmpty())
        return std::nullopt;
    // Walked one serial at a time with the very step Save checks against, so the count found is
    // always one Save accepts; a receipt is at most 10,000 steps.
    const QString mask = convertedMask(series, beginning);
    const QString last = ending.left(SerialLength);
    QString serial = beginning.left(SerialLength);
    // The quantity counts the serials walked so far, including the current one. From "...0998" to
    // "...1000" it is 1 at 0998 and 2 at 0999, and it returns 3 at 1000. An ending that lies
    // before the beginning is never met, so the walk ends by overflow or after MaxReceiptQuantity.
    for (int quantity = MinReceiptQuantity; quantity <= MaxReceiptQuantity; ++quantity) {
        if (serial == last)
            return quantity;
        const std::optional<QString> next = AddToSerialWithin(serial, mask, 1);
        // An unchanged serial means the mask has no counting positions, so the ending could never
        // be reached.
        if (!next || *next == serial)
            return std::nullopt;
        serial = *next;
    }
    return std::nullopt;
}

QString ScanRefusalText(const TemplateRow& series, bool beginning) {
    const QString field = beginning ? QStringLiteral("beginning") : QStringLiteral("ending");
    return QStringLiteral("The %1 serial does not match the required format.\n\n"
                          "Required format: %2 to %3")
        .arg(field, series.IvBeginTemplate, series.IvEndTemplate);
}

std::optional<ReceiptRefusal> CheckReceipt(Connection& connection, const TemplateRow& series,
                                           const QString& beginning, const QString& ending,
                                           int quantity) {
    const auto fits = [&series](const QString& serial) {
        return SerialFitsTemplate(serial, series.IvBeginTemplate, series.IvEndTemplate,
                                  series.IvTagType);
    };
    if (!fits(beginning))
        return ReceiptRefusal{
            QStringLiteral("The beginning serial does not match the required format."),
            ReceiptField::BeginningSerial};
    if (!fits(ending))
        return ReceiptRefusal{
            QStringLiteral("The ending serial does not match the required format."),
            ReceiptField::EndingSerial};
    // The quantity is tested before any counting, so ExpectedEndingSerial gets 1..10000 and walks
    // at most 9,999 steps.
    if (quantity < MinReceiptQuantity || quantity > MaxReceiptQuantity)
        return ReceiptRefusal{QStringLiteral("The quantity must be from %1 to %2.")
                                  .arg(MinReceiptQuantity)
                                  .arg(MaxReceiptQuantity),
                              ReceiptField::Quantity};
    const std::optional<QString> expected = ExpectedEndingSerial(series, beginning, quantity);
    // This fails on a carry out of the template, or on a detail series without counting positions
    // given more than one item.
    if (!expected)
        return ReceiptRefusal{QStringLiteral("The serial range runs past the last serial the "
                                             "series' template can express."),
                              ReceiptField::EndingSerial};
    if (*expected != ending)
        return ReceiptRefusal{QStringLiteral("The ending serial number should be %1 using a "
                                             "batch count of %2.")
                                  .arg(*expected)
                                  .arg(quantity),
                              ReceiptField::EndingSerial};
    if (RangeOverlapsStock(connection, series, beginning, ending))
        return ReceiptRefusal{QStringLiteral("Using the beginning serial and ending serial "
                                             "specified, duplicate inventory would be "
                                             "generated."),
                              ReceiptField::BeginningSerial};
    return std::nullopt;
}

static ReceiptOutcome receiveBatchOnce(TDM1& dm, const TemplateRow& series,
                                       const QString& beginning, const QString& ending,
                                       int quantity, const QString& clerk, int agencyId,
                                       const Progress& progress) {
    // A series id of 0 throws before any transaction opens, unlike the checks below, which return
    // a refusal instead.
    if (series.TemplateIdCode == 0)
        throw Error(QStringLiteral("No inventory series is chosen."));
    // The checks run inside the transaction: no other copy can receive the same range between
    // the overlap test and the writes.
    Transaction transaction = dm.connection().transaction();
    ReceiptOutcome outcome;
    outcome.refusal = CheckReceipt(dm.connection(), series, beginning, ending, quantity);
    // A refusal returns with the transaction uncommitted, so nothing is written and masterId stays
    // 0.
    if (outcome.refusal)
        return outcome;

    const QDate today = workDate();
    const bool detail = !isQuantitySeries(series);
    MasterRow batch;
    batch.AgencyID = agencyId;
    batch.TemplateID = series.TemplateIdCode;
    batch.IvCounty = series.IvCounty;
    batch.IvRcvdDate = today;
    // A "Q" series stores no range: both serial columns hold "N/A" and only the counts carry the
    // quantity.
    batch.IvSerialBeg = detail ? beginning : QStringLiteral("N/A");
    batch.IvSerialEnd = detail ? ending : QStringLiteral("N/A");
    batch.IvCount = quantity;
    batch.IvAvailable = quantity;
    // The batch is posted first because every item below is tied to batch.MasterIdCode as it
    // stands after this post.
    dm.postBatch(batch, clerk);

    if (detail) {
        const QString mask = convertedMask(series, beginning);
        QString serial = beginning.left(SerialLength);
        QList<DetailRow> items;
        items.reserve(quantity);
        // Asked once before any item row is built. A cancel here throws with the batch row still
        // uncommitted.
        if (!progress(0, quantity))
            throw Cancelled();
        for (int k = 0; k < quantity; ++k) {
            DetailRow item;
            item.IvMasterID = batch.MasterIdCode;
            item.IvSerial = serial;
            item.IvGroupID = -1; // in no dealer group
            item.IvStat = QStringLiteral("A");
            item.IvRcvdDate = today;
            items.append(item);
            // The checks proved that the last serial is reached without a carry past the mask;
            // the step after the last one is never taken.
            if (k + 1 < quantity)
                serial = AddToSerial(serial, mask, 1);
        }
        // One post, which reports every so many items and can be stopped between two of them.
        dm.postItems(items, clerk, [&](qint64 done, qint64) { return progress(done, quantity); });
    }
    // The commit comes only after every item is posted, so the batch and its items land together
    // or not at all.
    transaction.commit();
    outcome.masterId = batch.MasterIdCode;
    return outcome;
}

ReceiptOutcome ReceiveBatch(TDM1& dm, const TemplateRow& series, const QString& beginning,
                            const QString& ending, int quantity, const QString& clerk, int agencyId,
                            const Progress& progress) {
    // Run again whole when it lost against another workstation's write (on a server).
    return retryingWrites(dm.connection(), [&] {
        // Each attempt repeats the checks in a fresh transaction, and progress starts again from
        // 0.
        return receiveBatchOnce(dm, series, beginning, ending, quantity, clerk, agencyId, progress);
    });
}

} // namespace brl
