#pragma once

#include "toolkit/core/Progress.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace brl {

class Connection;

// The host's order file in the reports folder: one 144-character record per order line.
inline constexpr auto OrderFileName = "BRINVOrder";
QString OrderFilePath(const QString& reportsDir);
// Beside it while order files are being joined into it (toolkit/core/FileJoin.h).
inline constexpr auto OrderJoinRecordName = "BRINVOrder.join";

// What an import of the order file did. When a record stopped it, `error` holds the text to log
// and show ("Invalid CMF:" or "Invalid Tag Code:" followed by the code, or "Add to IvOrders
// failure"), `recordNumber` the record's line in the file (from 1) and `detail` why a record
// that could not be stored was refused; the file then holds that record and the rest.
struct OrderImportOutcome {
    int stored = 0; // order lines stored by this import
    QString error;
    int recordNumber = 0;
    QString detail;
    bool fileDeleted = false; // every record stored and the file removed
    // Imports cut off after their commit that this one finished first (their file removed or
    // cut down, their lines not stored again), as the clerk reads it.
    QStringList finishedEarlier;

    bool stopped() const { return !error.isEmpty(); }
};

// Imports the order file of `reportsDir` into IvOrders, one order line per record, each with
// its dealer found by the dealer table's QelCode and its series by the template's IvTagCode.
// The lines of the records before a bad record are stored in one transaction together with a
// record of the file (store/AppliedFiles.h); after the commit the file is rewritten,
// atomically, from the bad record on, or deleted when every record is stored. An import cut off
// between its commit and that file step is finished first (finishedEarlier), so no line is
// ever stored twice. A record must be exactly 144 plain ASCII characters; empty lines are no records.
// An order date left empty is `today`. `progress` hears every record: answering false stores
// nothing, leaves the file as it is and throws Cancelled. Throws Error, storing nothing and
// leaving the file, when the file cannot be read, changes while it is imported, or cannot be
// written back. Call it outside any other transaction: the file is cut down when its own
// transaction commits.
// An import stopped at a record as the error log has it: the error, why, the record and where
// it is, and how many lines were stored before it.
QString OrderImportStopText(const OrderImportOutcome& outcome, const QString& path);

OrderImportOutcome ImportOrderFile(Connection& connection, const QString& reportsDir,
                                   const Progress& progress = noProgress(),
                                   const QDate& today = QDate::currentDate());

} // namespace brl
