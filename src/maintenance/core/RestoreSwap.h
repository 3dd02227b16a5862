#pragma once

#include "maintenance/core/ZipBackup.h"
#include "toolkit/core/WorkingDirs.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace brl {

// One file a restore replaces: the live file, the archive's copy waiting beside it, and the
// name the live file steps aside to while the copies move in. A file without an incoming copy
// (a journal a broken session left beside a table) only steps aside and goes with the old
// state.
struct SwapFile {
    QString target;
    QString incoming; // empty: nothing comes in for this file
    QString aside;
    bool hadTarget = false;
};

// Where a restore stands, as its record on disk says.
enum class RestorePhase {
    Prepare, // copies are being written beside the live files; nothing live is touched yet
    Swap,    // live files are stepping aside and the copies moving in
    Undo,    // the swap is being undone: every live file goes back, the copies go
};

// A restore's record, "Restore.intent" in the data folder: the archive and every file the
// restore writes, moves or removes. Written before the first of those steps, so that a restore
// cut off anywhere can be finished or undone whole at the next start.
struct RestorePlan {
    QString archive;
    RestorePhase phase = RestorePhase::Prepare;
    QList<SwapFile> files;
};

inline constexpr auto RestoreIntentFile = "Restore.intent";

// The names beside a live file: "<folder>/.~restore-<name>" for the incoming copy and
// "<folder>/.~before-restore-<name>" for the live file while the copies move in.
QString incomingNameFor(const QString& target);
QString asideNameFor(const QString& target);

// Writes the record under a temporary name, flushes it, renames it into place and flushes the
// folder; false with the reason when it cannot.
bool writeRestoreIntent(const QString& appDir, const RestorePlan& plan, QString& error);

// Removes the incoming copies of a restore that stops before its swap, then its record.
void abandonRestore(const QString& appDir, const RestorePlan& plan);

// The swap under a record in phase Swap (written here first): every live file steps aside,
// then every copy moves in; once all are in, the old files go. Any step that fails undoes the
// swap whole (and removes the record); false with the reason then.
bool swapRestoredFiles(const QString& appDir, RestorePlan& plan, QString& error);

// Removes the record of a swapped restore, once AfterRestoreCompleted has run: until then a
// start finishes the restore and runs it.
void closeRestore(const QString& appDir, const RestorePlan& plan);

// The renames and removals of a restore's swap and of its recovery. Tests replace them to make
// a step fail the way a full or failing disk does, or to stop the work at a step as the end of
// the program would.
struct RestoreFileSteps {
    // Gives a file a new name, replacing what is there unless noReplace: 0, or the errno.
    std::function<int(const QByteArray& from, const QByteArray& to, bool noReplace)> rename;
    // Removes a file: 0 (also when it was not there), or the errno.
    std::function<int(const QByteArray& path)> remove;
};

// Installs replacement steps for its lifetime and puts the previous ones back afterwards.
class InstallRestoreFileSteps {
public:
    explicit InstallRestoreFileSteps(RestoreFileSteps steps);
    ~InstallRestoreFileSteps();
    InstallRestoreFileSteps(const InstallRestoreFileSteps&) = delete;
    InstallRestoreFileSteps& operator=(const InstallRestoreFileSteps&) = delete;

private:
    RestoreFileSteps m_previous;
};

// What the start of the program found of a restore that was cut off.
struct RestoreRecovery {
    enum class Outcome {
        Nothing,    // no restore was cut off
        Finished,   // the archive's files are all in place
        RolledBack, // the files are all as they were before the restore
        Failed,     // the record could not be read or a step failed: the record stays
    };
    Outcome outcome = Outcome::Nothing;
    QString archive;
    QString message; // for the clerk and the backup/restore history; empty for Nothing
};

// Finishes or undoes whole a restore that was cut off, as its record says: when every copy
// had moved in the restore is finished, otherwise every live file is put back and the copies
// removed. Only then do the record and the copies go. Runs before any table is opened.
RestoreRecovery RecoverInterruptedRestore(const WorkingDirs& dirs);

// Runs once a restore has put an archive's files in place, whether it completed at once or
// was finished at the next start, and before the restore's record goes (so a start cut off
// after it may run it again: what it does must bear being done twice). What the restored files
// need before the program works on them goes here: the next log-on checks every table page,
// and shipment records the host already has are dropped from the restored shipments file.
// Answers what the clerk should be told of it (empty when nothing).
QStringList AfterRestoreCompleted(const BackupPlaces& places);

} // namespace brl
