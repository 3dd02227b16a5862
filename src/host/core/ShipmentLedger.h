#pragma once

// Sending the shipments file "BRINVShip" once, and the ledger of what was sent.
//
// Windows append records to "BRINVShip" at any time, also from another copy of the program on
// the same data folder. A send therefore works on a snapshot: under the append lock the file
// is moved aside to "BRINVShip.sending" (a name no appender writes), that file is sent, the
// ledger records it, and only then is it removed. Records appended meanwhile land in a new
// "BRINVShip" and go with the next exchange. A send that fails, or is cut off at any point,
// loses nothing, and a snapshot the host confirmed is never sent again: an aside file the
// ledger knows as sent is removed, any other goes back under the live name in front of the
// records appended since, and is sent with them. (Only a crash between the host's answer and
// the ledger's line sends one again; the host then gets the same file a second time.)
//
// The ledger "ShipSent.ledger" lives in the logs folder, which backups do not take and restores
// do not replace, so that after a restore the records already sent can be dropped.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;

namespace brl {

struct WorkingDirs;

inline constexpr auto ShipmentsSendingFile = "BRINVShip.sending";
inline constexpr auto ShipmentsJoiningFile = "BRINVShip.joining";
inline constexpr auto ShipmentsAppendLockFile = "BRINVShip.lck";
inline constexpr auto ShipmentsSendLockFile = "BRINVShip.send.lck";
inline constexpr auto ShipmentLedgerFile = "ShipSent.ledger";

// Held by whoever appends records to the shipments file, from before the append until its own
// work with them is committed or undone; a send takes it only for the moment it moves the file
// aside. So records are never moved aside between their append and their commit. A thread that
// holds it may take it again (nested appends); other threads and other copies wait up to 30 s
// for it. Throws Error when it cannot be had.
class ShipmentsAppendLock {
public:
    explicit ShipmentsAppendLock(const QString& reportsDir);
    ~ShipmentsAppendLock();
    ShipmentsAppendLock(const ShipmentsAppendLock&) = delete;
    ShipmentsAppendLock& operator=(const ShipmentsAppendLock&) = delete;

private:
    QString m_path;
};

// Sends `path` to the host; true when the host holds the whole file. `failure` says why not.
using ShipmentPut = std::function<bool(const QString& path, QString& failure)>;

struct ShipmentSendOutcome {
    enum class Result { NothingToSend, Sent, Busy, Failed };
    Result result = Result::NothingToSend;
    int records = 0;   // records the host received
    QString failure;   // Busy or Failed: why nothing was sent
    QStringList notes; // what else the clerk should hear (a sent file that could not be removed)
};

// Whether an exchange has shipments to send: the file, or a snapshot an earlier send left.
bool ShipmentsWaiting(const WorkingDirs& dirs);

// One send of the shipments file of `dirs.ReportsDir` through `put`, as described above. Only
// one copy of the program sends at a time (the send lock); another one meanwhile gets Busy and
// sends nothing. A failed or cancelled send (a Cancelled thrown by `put` passes on) puts every
// record back for the next exchange. May run on a worker thread.
ShipmentSendOutcome SendShipmentsFile(const WorkingDirs& dirs, const ShipmentPut& put);

// At start-up: finishes what a send cut off left behind without sending anything (a snapshot
// the ledger knows as sent is removed, any other goes back to "BRINVShip" in front of what was
// appended since). Answers true when it did something. Does nothing while another copy sends.
bool FinishShipmentSend(const WorkingDirs& dirs);

// After a restore: drops from "BRINVShip" every record the ledger says was sent (each sent
// line once, as often as it was sent), rewriting the file under a temporary name; the file goes
// when nothing is left. Answers how many records were dropped. Throws Error when the file cannot
// be read or written (it then stays as it was).
int DropSentShipmentRecords(const WorkingDirs& dirs);

} // namespace brl
