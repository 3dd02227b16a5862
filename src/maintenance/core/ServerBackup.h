#pragma once

#include "maintenance/core/ZipBackup.h"
#include "toolkit/core/Progress.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace brl {

// Backups of the agency's tables kept on a database server: the server's own dump of the
// agency's schema (pg_dump's custom format) in a file of its own type beside the zip archives,
// and its restore. The outcome is told as an archive's is (ZipResult: Success, Aborted,
// TestFailed, CannotAccess, OtherFailure with the reason in `detail`).

// The file type of such a backup, and the filter of its file dialogs.
inline constexpr auto ServerBackupSuffix = "pgdump";
QString serverBackupFilter();
// "ARCHIVE/Backup-<yyyymmdd-hhmmss>.pgdump", as the file backup names its archives.
QString defaultServerBackupName(const QString& archiveDir);

// What a server backup or restore reports while it runs: the table it is at (its place among
// the eleven) and, through `progress`, how far the whole job is; answering false cancels.
struct ServerJobProgress {
    std::function<void(const QString& table, int n, int of)> table;
    Progress progress;
};

// The connection string given to pg_dump and pg_restore: the URL without any password in it.
// The password goes to them through their environment (PGPASSWORD) only, never on their
// command line; without one they use the clerk's own PGPASSWORD or ~/.pgpass.
QString urlForTools(const QString& serverUrl);

// Dumps the agency's schema into `file` (replacing a server backup of that name; any other
// file there is left alone and the backup fails). The dump is written under a temporary name
// beside it, read back whole (it must list the data of all eleven tables), flushed to disk and
// only then renamed into place: a dump that fails, is cancelled or cut short leaves no file
// that could be taken for a backup.
ZipResult ServerBackupTo(const QString& serverUrl, const QString& file,
                         const ServerJobProgress& progress = {});

// Puts a server backup back: its eleven tables are loaded into a new schema of their own,
// counted and numbered there, and then swapped in place of the agency's schema, all in one
// transaction, so any failure (or a cancel, or the end of the program) leaves the agency's
// tables as they were. The grants on the old schema and its tables carry over to the new.
ZipResult ServerRestoreFrom(const QString& serverUrl, const QString& file,
                            const ServerJobProgress& progress = {});

} // namespace brl
