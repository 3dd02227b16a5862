#pragma once

#include "store/Rows.h"
#include "toolkit/core/RowSource.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace brl {

class TAutoLog;
class TDM1;

// The dealer packing lists: which dealers have groups waiting for one, the rows of the lists
// and labels, and the save after a printed list. Dealer names are compared as stored, a dealer
// without a name as the empty text; every name reaches the SQL as a bound value.

// Names of the dealers that have unprinted groups, each once, by name.
QStringList packingListDealers(TDM1& dm);

// The unprinted groups of the named dealers, one row each, by dealer name, description, first
// and last serial. Each row carries the group's fields, the dealer's Name, Address1, Address2,
// City, State, Zip, AgencyID, SchedCode, Route, County, Phone and DealerIdCode, then
//   CityLine       City + " " + State + " " + Zip of the dealer
//   DealerFirst    true on the first group of each dealer (the page that starts the dealer)
//   AgencyName, AgencyAddress1, AgencyAddress2, AgencyCityLine, AgencyPhone, AgencyContact
//                  the agency's profile (its first row), read when this is called
// No names: no rows.
RowOpener packingListRows(TDM1& dm, const QStringList& dealers);

// Rows of groups (with the dealer's fields above) completed with CityLine, DealerFirst and the
// agency's fields as packingListRows has them: the first print and a reprint reach the packing
// list with the same fields.
RowOpener withPackingListFields(TDM1& dm, RowOpener rows);

// The named dealers' addresses for their shipping labels, each distinct address once, by name:
// Name, Address1, Address2, City, State, Zip, AgencyID, SchedCode, Route, County, Phone.
RowOpener shippingLabelRows(TDM1& dm, const QStringList& dealers);

// "RT A / RT B" for the route "AB": one part per character; empty for an empty route.
QString routeLine(const QString& route);

// The host record of an order line for the shipments file: 144 characters (fields: CMF,
// MVSDealerID, ClerkID, POnum, IvTagCode, OrderQty, ShipQty, IvSerialBeg, IvSerialEnd,
// ShipDate as yyyymmdd, OrderChangeFlag). Empty when the line has no CMF: such a line is not
// reported. Throws Error when a value is too wide for its field.
QString OrderShipmentRecord(const OrderRow& line);

struct PackListSaveResult {
    QList<int> missingGroups; // printed groups no longer on file, in list order
    int groupsMarked = 0;
    int linesDeleted = 0;     // filled in full, or empty
    int linesDated = 0;       // partly filled: kept with today's ship date
    int recordsWritten = 0;
};

// The save after the packing lists of the named dealers printed: every unprinted group of
// theirs is marked printed with today's date (without the stamps of the data module's rules);
// the first order line filled by each group is reported in the shipments file and deleted when
// filled in full, otherwise dated `now`; then every empty order line (order, ship and back-order
// quantities all 0 or blank) is reported and deleted. One transaction: on any error nothing is
// changed, neither in the tables nor in the shipments file, and the error is thrown.
PackListSaveResult SavePrintedPackingLists(TDM1& dm, const QStringList& dealers,
                                           const TAutoLog& shipFile,
                                           const QDateTime& now = QDateTime::currentDateTime());

// Earlier dealer packing lists, found again by the groups they marked printed: a packing list
// is a dealer name and a print date.
struct PackListArchiveEntry {
    QString dealerName;
    QDate printDate;
};

// Every packing list printed so far: each distinct dealer name and print date of the groups
// marked printed, by print date, then name. Groups are joined to dealers by dealer id, so a
// dealer renamed since is listed under its current name.
QList<PackListArchiveEntry> PackListArchive(TDM1& dm);

// The groups of one archived packing list, as the packing list printed them: every group of
// the dealers of that name with that print date, by description, first and last serial. Rows
// carry the packing list's fields
//   Name, Address1, Address2, City, State, Zip, AgencyID, SchedCode, Route, County, Phone,
//   IvDescription, IvSerialBeg, IvSerialEnd, IvCount, GroupIdCode, IvPrintDate, IvPoNum,
//   DealerIdCode
// and the values the packing list computes (CityLine, DealerFirst, the agency's fields) as the
// first print has them (withPackingListFields). The name and the date are bound values: any name reprints.
RowOpener PackListReprintRows(TDM1& dm, const QString& dealerName, const QDate& printDate);

} // namespace brl
