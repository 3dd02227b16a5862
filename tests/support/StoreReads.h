#pragma once

#include "store/Rows.h"

#include <QList>
#include <QString>

#include <optional>

namespace brl {

class Connection;
class TDM1;

// Reads and writes of the tables that only tests need: the program reaches these rows through
// its grids, reports and routines.

// The ranges of a template by id, IvDescription filled.
QList<MasterRow> BatchesOfTemplate(TDM1& dm, int templateId);
// Removes an item, leaving its history; Error when there is none.
void DeleteItem(TDM1& dm, int detailId);

// A history row with the texts the history grid shows.
struct HistoryEntry {
    HistoryRow row;
    QString ActionStr;     // ActionName(IvAction)
    QString StatStr;       // StatusName(IvNewStat)
    QString OldStatStr;    // StatusName(IvOldStat)
    QString DealerNameStr; // GetDealerName(IvDealerID) with dealer names asked for, else empty
};
enum class DealerNames { Without, With };
HistoryEntry HistoryEntryOf(TDM1& dm, const HistoryRow& row,
                            DealerNames names = DealerNames::Without);
QList<HistoryEntry> HistoryOfItem(TDM1& dm, int detailId,
                                  DealerNames names = DealerNames::Without); // oldest first

// The dealers' orders (no rules).
class OrderQueries {
public:
    explicit OrderQueries(Connection& connection) : m_connection(connection) {}

    QList<OrderRow> orders(); // by id
    std::optional<OrderRow> order(int idCode);
    int postOrder(OrderRow& row);

private:
    Connection& m_connection;
};

} // namespace brl
