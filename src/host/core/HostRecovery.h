#pragma once

#include <QString>
#include <QStringList>

namespace brl {

class Connection;

// What runs before host files are used again after a process may have been cut off (at
// log-on once the tables are open, when the transfer window opens, at the start of each
// exchange): host files recorded as applied are finished, never applied again (their file
// removed or cut down, their exceptions logged once), and order files left aside are joined
// back with the order file. `ownSetAside` is the open transfer window's own set-aside order
// file, which stays aside. Answers what it finished, for the clerk; throws Error when a file
// cannot be read, written or removed (the rest stays for the next try).
QStringList RecoverHostFiles(Connection& connection, const QString& reportsDir,
                             const QString& logsDir, const QString& ownSetAside = {});

} // namespace brl
