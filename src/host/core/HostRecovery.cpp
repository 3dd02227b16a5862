#include "host/core/HostRecovery.h"

#include "host/core/HostFiles.h"
#include "store/AppliedFiles.h"

namespace brl {

QStringList RecoverHostFiles(Connection& connection, const QString& reportsDir,
                             const QString& logsDir, const QString& ownSetAside) {
    // Applied files first: an order file recorded as imported is removed before any order
    // file is joined with it.
    QStringList done = FinishAppliedFiles(connection, reportsDir, logsDir);
    done += RecoverOrderFiles(reportsDir, ownSetAside);
    return done;
}

} // namespace brl
