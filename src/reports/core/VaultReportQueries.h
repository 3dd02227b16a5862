#pragma once

#include "toolkit/core/RowSource.h"

#include <QDate>
#include <QStringList>

#include <memory>

namespace brl {

class TDM1;

// The rows of the eight vault reports. Each opener reads its rows afresh, page by page, with
// every value bound: a series called JOHN'S or a dealer called O"BRIEN is only ever a value.
//
// `series` restricts a report to those series descriptions; an empty list means every series.

// The series a report covers: the descriptions of the rows the clerk selected when only the
// selected series are wanted, and none (every series) otherwise or when nothing is selected.
QStringList BuildSeriesFilter(bool selectedOnly, const QStringList& selectedDescriptions);

// The days of the in-transit report as typed: a whole number, 0 when the box is empty or
// holds anything else.
int shippingDays(const QString& text);
// The shipping cut-off: today less the days typed.
QDate shippingCutoff(const QString& daysText, const QDate& today);

// "Levels": per series (by description) the sums over its received ranges:
//   IvDescription, "SUM OF IvCount", "SUM OF IvAvailable" (floating point, as the sums come)
RowOpener stockLevelRows(TDM1& dm, const QStringList& series);

// "Shipping": the dealer groups in status G whose packing list was printed before the cut-off
// (strictly), with their range on file and their dealer on file; by description, first and
// last serial, count and dealer name:
//   IvStat, IvDescription, IvSerialBeg, IvSerialEnd, IvCount, IvPrintDate, Name
RowOpener inTransitRows(TDM1& dm, const QStringList& series, const QDate& cutoff);

// "Detail": every item of every received range, whatever its status; by description, then
// item id. A million items stream a page at a time: each series is read on its own, forward
// from the last item read.
//   IvDealerID, IvSerial, DetailIdCode, IvStat, IvControlID, IvModDate, IvClerk, IvDescription
RowOpener vaultDetailRows(TDM1& dm, const QStringList& series, int pageSize = 500);

// "Summary": every received range; by description, first and last serial:
//   IvDescription, IvSerialBeg, IvSerialEnd, IvCount, IvAvailable, IvRcvdDate
RowOpener vaultSummaryRows(TDM1& dm, const QStringList& series);

// "In Vault": one row per received range that still has items in status A, by template and
// range, carrying the serials of its first and last available item (by item id):
//   TemplateID, IvMasterID, IvDescription, IvType, IvAvailable, FirstSerial, LastSerial
RowOpener inVaultRows(TDM1& dm, const QStringList& series);

// "Quarterly": the ranges received between the two dates (both included), by description,
// first and last serial, with their items counted by status:
//   IvDescription, MasterIdCode, IvSerialBeg, IvSerialEnd, IvCount, IvAvailable, IvRcvdDate,
//   Missing (M), Damaged (D or C), Returned (R or Q), Issued (count less available, missing,
//   damaged and returned: items in T count as issued)
RowOpener quarterlyRows(TDM1& dm, const QStringList& series, const QDate& from, const QDate& to);

// "Returns": the items of class A series (tag type "A") in status R or Q whose last change
// falls between the two dates (both included); by description, then serial:
//   IvStat, IvModDate, IvMasterID, IvSerial, MasterIdCode, TemplateID, IvCount, IvDescription,
//   TemplateIdCode, IvTagType
RowOpener classAReturnRows(TDM1& dm, const QStringList& series, const QDate& from,
                           const QDate& to);

// "Vault Returns": the items dealers sent back to the vault (status B), by description, then
// serial, with the returning dealer's name ("Dealer Name Lookup Error" when no dealer on file
// has the item's dealer id):
//   IvDescription, DetailIdCode, IvSerial, IvStat, IvMasterId, IvDealerId, IvModDate,
//   DealerName
RowOpener dealerReturnRows(TDM1& dm, const QStringList& series);

inline const QString DealerLookupError = QStringLiteral("Dealer Name Lookup Error");

// Serials packed eight to a line for the returns report: each row of `rows` gives its
// IvSerial to the next of eight slots; a line is handed out when the eight are full or the
// rows end. Each line carries Line (the eight slots, each left-justified in 11 characters and
// cut at 11) and Serials (how many slots are filled). `seen` counts the rows read so far: once
// the lines are used up it is the total.
struct PackedSerials {
    static constexpr int Slots = 8;
    static constexpr int SlotWidth = 11;
};
std::unique_ptr<RowSource> packSerials(std::unique_ptr<RowSource> rows,
                                       std::shared_ptr<int> seen);
// The printed text of one line of slots ("%-11.11s" eight times).
QString packedLine(const QStringList& serials);

} // namespace brl
