#include "shell/core/StartupRecovery.h"

#include "host/core/ShipmentLedger.h"
#include "maintenance/core/RestoreSwap.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/Log.h"
#include "maintenance/core/TableUtility.h"

namespace brl {

namespace {

// A restore cut off is finished or undone whole; what became of it goes to the backup/restore
// history too. One that can be neither stops the log-on: its files must not be worked on.
void recoverRestore(const WorkingDirs& dirs, QStringList& told) {
    const RestoreRecovery restore = RecoverInterruptedRestore(dirs);
    if (restore.outcome == RestoreRecovery::Outcome::Nothing)
        return;
    TLog log;
    if (log.OpenLog(LogKind::Restore)) {
        log.WriteStampedLine(restore.message);
        log.CloseLog();
    }
    if (restore.outcome == RestoreRecovery::Outcome::Failed)
        throw Error(restore.message);
    told << restore.message;
}

} // namespace

QStringList RecoverInterruptedWork(const WorkingDirs& dirs) {
    QStringList told;
    told << RecoverInterruptedRebuilds(dirs);
    recoverRestore(dirs, told);
    // A send of the shipments file cut off: what the host confirmed goes, the rest waits.
    if (FinishShipmentSend(dirs))
        told << QStringLiteral("A send of the shipments file was cut off; the records the host "
                               "did not confirm wait in BRINVShip for the next exchange.");
    return told;
}

} // namespace brl
