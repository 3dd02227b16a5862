#pragma once

#include "toolkit/core/RowSource.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace brl {

class Connection;
class TDM1;

// The reads and writes of the DMV return lists, values bound.

// How many items wait for a return to the DMV ("C" and "Q" items of a batch of a series).
qint64 PendingReturnCount(TDM1& dm);

// The pending-return statement the build steps through (benchmarks compare against it).
QString PendingReturnsSql();

// A batch on file: its number and the date it was built.
struct DmvBatch {
    QString batchNumber;
    QDate processDate;
};

// Every batch once, its numbers sorted as text (a batch made early in a day, with a shorter
// number, can sort after later ones).
QList<DmvBatch> DmvBatches(TDM1& dm);

// The shipping list of a batch: every run row of the batch under every DMV office (by office
// name, then office, then run), each row carrying
//   BatchNumber, ShipQTY, Description, IvBegSerial, IvEndSerial   the run
//   DMVIdCode, Name, Address1, Address2, City, State, Zip          the office
//   AgencyAddress1, AgencyAddress2, AgencyCity, AgencyState, AgencyZip, AgencyPhone,
//   AgencyContact                                                 the agency (its first row)
RowOpener ShippingListRows(TDM1& dm, const QString& batchNumber);

// The DMV label rows: each distinct office address (Name, Address1, Address2, City, State,
// Zip) by name.
RowOpener DmvLabelRows(TDM1& dm);
// Whether any DMV office is on file to address a label to.
bool HasDmvAddress(TDM1& dm);

// One run row of a batch into the shipping detail.
void InsertDmvRun(Connection& connection, const QString& batchNumber, const QString& description,
                  int firstDetailId, const QString& begSerial, const QString& endSerial,
                  int count, const QDate& processDate);
// Removes the batch's shipping-detail rows; the rows removed.
int DeleteDmvBatchRows(Connection& connection, const QString& batchNumber);

} // namespace brl
