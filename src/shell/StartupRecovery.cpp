#include "shell/StartupRecovery.h"

#include "host/ShipmentLedger.h"

namespace brl {

QStringList RecoverInterruptedWork(const WorkingDirs& dirs) {
    QStringList told;
    // A send of the shipments file cut off: what the host confirmed goes, the rest waits.
    if (FinishShipmentSend(dirs))
        told << QStringLiteral("A send of the shipments file was cut off; the records the host "
                               "did not confirm wait in BRINVShip for the next exchange.");
    return told;
}

} // namespace brl
