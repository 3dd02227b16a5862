/*
 * Collects the messages returned by RecoverInterruptedRebuilds for the given working folders into
 * one list for the caller.
 */
#include "shell/StartupRecovery.h"

#include "maintenance/TableUtility.h"

namespace brl {

QStringList RecoverInterruptedWork(const WorkingDirs& dirs) {
    QStringList told;
    told << RecoverInterruptedRebuilds(dirs);
    return told;
}

} // namespace brl
