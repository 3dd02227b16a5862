#include "shell/StartupRecovery.h"

namespace brl {

QStringList RecoverInterruptedWork(const WorkingDirs& dirs) {
    QStringList told;
    (void)dirs;
    return told;
}

} // namespace brl
