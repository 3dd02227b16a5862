#pragma once

#include "store/Rows.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace brl {

class Connection;

// The inventory subsystem's reads: templates, vault batches and their items. Plain SQL with
// bound values on the store's statement interface; every text (a description with quotes, a
// serial) reaches SQL only as a value.

// True when the range beginning..ending meets a batch of the series already in the vault: an
// existing batch M1..M2 meets it when M1 <= beginning <= M2, M1 <= ending <= M2, or the range
// encloses it (beginning < M1 and ending > M2), all by CompareSerials. A "Q" series counts
// nothing and never overlaps.
bool RangeOverlapsStock(Connection& connection, const TemplateRow& series,
                        const QString& beginning, const QString& ending);

// True when any vault batch belongs to the template.
bool TemplateInUse(Connection& connection, int templateId);

// True when a template other than `templateId` (0 for a row not yet stored) has exactly this
// description / tag code.
bool DescriptionTaken(Connection& connection, const QString& description, int templateId);
bool TagCodeTaken(Connection& connection, const QString& tagCode, int templateId);

// The first item (lowest id) whose serial is exactly `serial`, with its batch and the batch's
// series (templateId 0 when the batch is gone).
struct SerialHit {
    int detailId = 0;
    int masterId = 0;
    int templateId = 0;
    QString serial;
};
std::optional<SerialHit> FindSerial(Connection& connection, const QString& serial);

// The sum of IvAvailable over the series' batches, with the series description as the sum's
// row carries it: a series without batches gives 0 and an empty description.
struct SeriesAvailable {
    int count = 0;
    QString description;
};
SeriesAvailable AvailableOfSeries(Connection& connection, int templateId);

// How many items of the batch are in each status (the status letter as stored).
QMap<QString, int> ItemCountsByStatus(Connection& connection, int masterId);
// How many items of the batch are in "A".
int AvailableItemsOfBatch(Connection& connection, int masterId);

// One batch row as stored (IvDescription left empty).
std::optional<MasterRow> BatchRow(Connection& connection, int masterId);
// An item's key and status, for the status changes that need nothing else of it.
struct ItemStatus {
    int detailId = 0;
    QString status;
    int dealerId = 0; // 0 in the vault
    int groupId = 0;  // 0 in the vault
};
// The batch's items' keys, statuses, dealers and groups in id order; only those in `status` when one is given.
QList<ItemStatus> ItemStatusesOfBatch(Connection& connection, int masterId,
                                      const QString& status = {});
// The batch's items in id order; only those in `status` when one is given.
QList<DetailRow> ItemsOfBatch(Connection& connection, int masterId,
                              const QString& status = QString());
// Whether the item has a history row.
bool ItemHasHistory(Connection& connection, int detailId);
// Deletes every item of the batch in one statement (deleting carries no data-module rule; the
// history rows stay). The number deleted.
int DeleteItemsOfBatch(Connection& connection, int masterId);

} // namespace brl
