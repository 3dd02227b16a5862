#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace brl {

// The files exchanged with the host, by their names in the reports folder (and, without a
// folder, on the host).
inline constexpr auto HostOrderFile = "BRINVOrder";
inline constexpr auto HostAddressFile = "BRINVAddress";
inline constexpr auto HostBatchFile = "INVBatch.BR";
inline constexpr auto HostStatusUpdateFile = "BRInvStatusUpdate";
inline constexpr auto HostDiscrepancyFile = "BRINVDisc";
inline constexpr auto HostShipmentsFile = "BRINVShip";

// How the host-file routines tell the transfer window what they are doing ("Updating
// Inventory Status", ...): the window puts the text in its status line.
using StatusText = std::function<void(const QString& text)>;

// Far above any file the host sends; a bigger file is refused unread.
inline constexpr qint64 MaxHostFileSize = 256LL * 1024 * 1024;

// The bytes of a host file. Throws Error naming the file when it cannot be read or is bigger
// than MaxHostFileSize.
QByteArray readHostFile(const QString& path);

// The lines of a host file's text: a line ends at CR, LF or the pair; a last line without its
// end counts, an end at the very end makes no empty line after it.
QList<QByteArray> hostFileLines(const QByteArray& bytes);

// Text of a host file line: UTF-8 when the bytes are valid UTF-8, otherwise one character per
// byte (the host's 8-bit text).
QString hostText(const QByteArray& bytes);

// From the text of a host listing (lines ended by LF, "name|type"), the names of the files to
// fetch: type exactly "f" and the name, whatever its letter case, one of the order, address,
// discrepancy and status-batch files. Names as the host wrote them, in listing order; text
// after the last LF is no line.
QStringList SelectHostFiles(const QString& listing);

// Files the just-received discrepancy report of `reportsDir` under `today`
// ("BRINVDisc.yyyymmdd"): moved there, or added to the end of that day's earlier reports (the
// joined file is written under a temporary name and moved into place before the received one
// is removed). Answers the dated file's path; empty when there was no report. Throws Error when
// a file cannot be read, written or moved; the received report then stays.
QString StoreDiscrepancyReport(const QString& reportsDir, const QDate& today = QDate::currentDate());

// Moves an order file that still waits for its import out of the way of the one an exchange
// may bring: to a new unique name "ORDxxxx.TMP" in `reportsDir`. Answers that path, or empty
// when there is no order file. Throws Error "Error Getting Temp Filename" when no name can be
// had, and an Error naming the file when it cannot be moved (it then stays where it was).
QString SetAsideOrderFile(const QString& reportsDir);

// Joins the set-aside order file with the order file that arrived meanwhile, older lines
// first, into the order file, then removes the set-aside file. With no new order file the
// set-aside file simply moves back, byte for byte. Nothing happens when `setAside` is empty or
// gone. The join survives being cut off at any step (toolkit/core/FileJoin.h: the record
// "BRINVOrder.join" beside it; RecoverOrderFiles completes it). Throws Error when a file cannot
// be read, written or moved; the set-aside file is removed only once its lines are in the order
// file.
void MergeOrderFile(const QString& reportsDir, const QString& setAside);

// When the transfer window closes: puts the set-aside order file back. It is never dropped:
// when a new order file is there too (an exchange that stopped before joining them), the two
// are joined as MergeOrderFile does.
void RestoreOrderFile(const QString& reportsDir, const QString& setAside);

// Moves a host file that has not been processed out of the way of a new one of its name: to
// the first free name "<name>.kept1", "<name>.kept2", ... in `reportsDir`. Answers that path.
// Throws Error when it cannot be moved (it then stays).
QString KeepHostFileAside(const QString& reportsDir, const QString& name);

// A free name "ORDxxxx.NEW" in `reportsDir` for an order file being received while an order
// file is there: it is joined after it by JoinReceivedOrderFile, never put in its place.
QString NewOrderFileName(const QString& reportsDir);

// Joins the received order file `received` (a name in `reportsDir`) after the order file's
// lines, or makes it the order file when there is none; the same safe join as MergeOrderFile.
void JoinReceivedOrderFile(const QString& reportsDir, const QString& received);

// After a process was cut off: completes a join of order files that was under way, then joins
// order files left aside (set aside by a transfer window that never closed, "ORDxxxx.TMP";
// received and not yet joined, "ORDxxxx.NEW") with the order file, the set-aside ones before
// it and the received ones after it. `ownSetAside` (the open transfer window's own set-aside
// file) stays aside. Answers what it did, for the clerk; throws Error when a file cannot be
// read, written or moved, leaving every file as it is or in a state the next call completes.
QStringList RecoverOrderFiles(const QString& reportsDir, const QString& ownSetAside = {});

// The phone display form: the text laid from the right into "(000) 000-0000". Ten digits give
// "(555) 123-4567", seven leave three blanks inside the parentheses, characters beyond ten
// stay in front; an empty text stays empty.
QString FormatPhoneNumber(const QString& text);

} // namespace brl
