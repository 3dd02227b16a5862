#pragma once

#include "toolkit/core/RowSource.h"

#include <QDate>
#include <QList>
#include <QString>

namespace brl {

class TDM1;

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
