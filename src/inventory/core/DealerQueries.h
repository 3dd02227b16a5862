#pragma once

#include "store/Rows.h"
#include "store/SqlView.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace brl {

class Connection;
class TDM1;

// The reads of the dealer inventory window, values bound: a dealer or series name with quotes
// or apostrophes reaches SQL only as a value.

// The first dealer in name order whose name begins with the letter, in either case; 0 when
// none does.
int FirstDealerStartingWith(Connection& connection, QChar letter);

std::optional<DealerRow> DealerById(Connection& connection, int dealerId);

// The tag code of the series the batch belongs to; nothing when the batch or its series is
// gone.
std::optional<QString> TagCodeOfBatch(Connection& connection, int masterId);

// The group's items, by key: their status, serial and batch.
struct GroupItem {
    QString status;
    QString serial;
    int masterId = 0;
};
QHash<int, GroupItem> ItemsOfGroup(Connection& connection, int groupId);


// The series a manual assignment offers: all of them, the plates (every tag type but "Y",
// none included) or the stickers (tag type "Y"); by description.
enum class SeriesChoice { All, Plates, Stickers };
SqlView SeriesView(TDM1& dm, SeriesChoice choice);

// Every item dealers returned to the vault ("B"), by series description, batch and serial,
// with the series' description joined as "IvDescription".
SqlView ReturnedItemsView(TDM1& dm);

// Per series, how many items are back in the vault ("B"); by description.
struct ReturnCount {
    QString description;
    int count = 0;
};
QList<ReturnCount> VaultReturnCounts(Connection& connection);

// What the detail view shows of one item of a dealer's group.
struct ItemDetail {
    QString series, serial, dealer, status, policeReport, reasonCode;
    QString issued, assigned, received, modified, clerk;
};
// Nothing when the item is gone.
std::optional<ItemDetail> ItemDetailOf(TDM1& dm, int detailId, int groupId, int dealerId);

} // namespace brl
