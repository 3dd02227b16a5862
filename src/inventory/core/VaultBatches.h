#pragma once

#include "toolkit/core/Progress.h"

#include <QList>
#include <QString>

#include <optional>

namespace brl {

class Connection;
class TDM1;

// What the vault inventory list does to a batch and its items. Every routine keeps the batch's
// counts equal to what its items say (IvAvailable = the items in "A"), and writes in one
// transaction: a refusal, an error or a cancel leaves the tables as they were.

struct VaultRefusal {
    QString message;
    bool warning = false; // a warning box rather than an information box
};

// Delete: "Nothing to delete" without a batch (masterId 0 or gone); "Cannot delete inventory
// that is in use" (warning) when IvAvailable differs from IvCount or any item is out of "A".
std::optional<VaultRefusal> CheckDeleteBatch(Connection& connection, int masterId);
// "Delete ?\n\n" + description + "\n" + beginning + " - " + ending.
QString DeleteBatchQuestion(const QString& description, const QString& beginning,
                            const QString& ending);
// Deletes the batch's items, then the batch; their history rows stay. Throws Error with the
// refusal's text when CheckDeleteBatch refuses (checked again inside the transaction).
void DeleteBatch(TDM1& dm, int masterId);

// Return: "Nothing to return" without a batch or when its IvAvailable is below 1.
std::optional<VaultRefusal> CheckReturnBatch(Connection& connection, int masterId);
// "Return all remaining available to DMV?\n\n" + description + "\n" + beginning + " - " +
// ending, then how many items go.
QString ReturnBatchQuestion(const QString& description, const QString& beginning,
                            const QString& ending, int count);
// How many a Return takes: the batch's items in "A" (its IvAvailable for a batch without items).
int ReturnBatchCount(Connection& connection, int masterId);
// Every item of the batch in "A" goes to "Q" (Pending Returned) through the item post (stamp
// and history row); then the batch's IvAvailable becomes 0. A "Q" batch has no items: only its
// count changes. Returns the number of items changed. Throws Error when refused.
int ReturnBatch(TDM1& dm, int masterId, const QString& clerk,
                const Progress& progress = noProgress());

// The vault's status choice list, in the order the status dialog shows it.
struct StatusLine {
    QString line;   // "Available"
    QString letter; // "A"
};
const QList<StatusLine>& VaultStatusLines();

struct StatusUpdate {
    int changed = 0;   // items posted with the new status
    int available = 0; // the batch's IvAvailable afterwards
};
// Update Detail: each selected item of the batch, in the order given, that is not already in
// `newStatus` is set to it and posted (stamp and history row); items already in it are left
// alone (no history row). Then the batch's IvAvailable is recounted from its items and posted.
// `newStatus` must be one of VaultStatusLines; an id that is not an item of the batch is an
// Error. Progress counts the selected items.
StatusUpdate UpdateItemStatus(TDM1& dm, int masterId, const QList<int>& detailIds,
                              const QString& newStatus, const QString& clerk,
                              const Progress& progress = noProgress());

// The available count box: "%d %s Available" with the sum and the series description.
QString AvailableCountText(int count, const QString& description);

// The search's answer when no item has the serial: "Can't find " + the serial.
QString CantFindText(const QString& serial);

} // namespace brl
