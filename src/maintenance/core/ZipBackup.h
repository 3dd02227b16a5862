#pragma once

#include "toolkit/core/WorkingDirs.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>

namespace brl {

// Status numbers of the archive operations: 0 is success; the archive viewer and the backup
// and restore messages show the others.
namespace ZipStatus {
inline constexpr int Success = 0;
inline constexpr int SomeSkipped = 40;     // done, but some files were left out
inline constexpr int ArchiveNotFound = 100;
inline constexpr int Corrupted = 110;
inline constexpr int OutOfMemory = 120;
inline constexpr int DiskFull = 150;
inline constexpr int Aborted = 190;
inline constexpr int TestFailed = 200; // a table file of the archive fails its check
inline constexpr int TempFileProblem = 280;
inline constexpr int RepeatedNames = 370;   // two entries of an archive name one file
inline constexpr int CannotAccess = 400;
inline constexpr int OtherFailure = 1000;
} // namespace ZipStatus

// The text the archive viewer shows for a status; empty when it shows nothing. "%s" in the
// table becomes operation ("reading archive contents").
QString zipStatusMessage(int status, const QString& operation);
// Whether that text is shown as information rather than as an error.
bool zipStatusIsInformation(int status);

// Why an entry or a file was left out. 0 to 6 are the archiver's own reasons; the rest are
// the entries a restore refuses to write.
enum class SkipReason {
    NotFound = 0,
    UnknownCompression = 1,
    BadCrc = 2,
    UpToDate = 3,
    CannotOpen = 4,
    Encrypted = 5,
    Corrupted = 6,
    LeavesFolders = 100, // an absolute path or a ".." step
    Link = 101,
    NotBackedUp = 102,   // not a file a backup takes
};
QString skipReasonText(SkipReason reason);

struct SkippedFile {
    QString name;
    SkipReason reason;
    // "Skipping file: "name" reason", the line of the backup/restore history.
    QString logLine() const;
};

// Where the files of a backup are and where a restore puts them back (folders end in '/').
struct BackupPlaces {
    QString appDir;
    QString tablesDir;
    QString reportsDir;
    QString machineSettings; // the machine settings file (shared data folder)

    static BackupPlaces of(const WorkingDirs& dirs, const QString& machineSettings);
};

// What an archive operation reports while it runs. Each part may be empty. The calls come from
// the thread that runs the operation.
struct ZipProgress {
    std::function<void(int files, qint64 bytes)> counted;          // N and total, before work
    std::function<void(const QString& name, qint64 size)> started; // an entry begins
    std::function<bool(qint64 doneOfEntry)> status;                // false cancels
};

struct ZipResult {
    int status = ZipStatus::Success;
    QString detail; // what went wrong, for the history log
    QList<SkippedFile> skipped;
    int files = 0;  // entries written or restored
    QStringList notes; // what a completed restore did to the restored files, for the clerk
    explicit operator bool() const { return status == ZipStatus::Success; }
};

// One file a backup takes, and the entry it becomes (its name below the data folder).
struct BackupFile {
    QString path;
    QString entry;
    qint64 size = 0;
};

// The files a backup takes, in order, with their entries: the agency, dealer, contact and DMV
// profile tables ("BRAgency.db") and the clerk accounts, the inventory tables of the tables
// folder ("TABLES/IvDetail.db"), the host's order file and the shipments file when they exist
// ("REPORTS/BRINVShip"), and the machine settings ("Qel/Machine.ini"). Hidden files, the
// journals of open tables and the archive itself are left out.
QList<BackupFile> CountBackupFiles(const BackupPlaces& places, const QString& archive);

// Writes the files of CountBackupFiles into a new archive: deflate level 6, archives of other
// packers stored as they are, built in a temporary file beside the archive that replaces it
// only when complete, and flushed to disk before the call returns. An archive already at that
// name is replaced whole, so an archive holds one backup only; a file at that name that is not
// a zip archive is left alone and the backup fails. Each table file is read as a snapshot,
// with every table held against writers until the archive is written. Cancelling leaves the
// archive as it was (status Aborted); a file that could not be taken makes the outcome
// SomeSkipped.
ZipResult BackupTo(const QString& archive, const BackupPlaces& places, const ZipProgress& progress);

// Where a restore puts an entry, or empty with the reason when it refuses it: only the files a
// backup takes, each into its own folder of this installation whatever folder it was backed up
// from. Entries of earlier archives that carry the whole path are known by their last steps;
// absolute paths, ".." steps and anything else are refused.
QString restoreTargetFor(const QString& entry, const BackupPlaces& places, SkipReason& reason);

// Puts the files of an archive back. Refused whole, with nothing changed: an archive that
// lacks any of the eleven tables (TestFailed), one with two entries for one file
// (RepeatedNames), or one whose table files fail the log-on's check or their page check
// (TestFailed). Every entry is first written beside the file it replaces and checked there;
// then the live files step aside and the copies move in, under a record in the data folder
// that lets the next start finish or undo a restore cut off at any step (RestoreSwap.h).
// Entries that are not files a backup takes are skipped and make the outcome SomeSkipped.
// The tables must be closed.
ZipResult RestoreFrom(const QString& archive, const BackupPlaces& places,
                      const ZipProgress& progress);

// One entry of an archive as the viewer lists it.
struct ArchiveEntry {
    QString name; // stored name with its path
    QDateTime modified;
    qint64 size = 0;
    qint64 packed = 0;
    int ratio = 0; // percent saved
};

// Lists an archive; the status as above (ArchiveNotFound, Corrupted, ...).
int ListArchive(const QString& archive, QList<ArchiveEntry>& entries);

// The progress of an archive operation as the progress window shows it: filled from the
// thread that runs the operation, read by the window's timer.
class ZipMeters {
public:
    struct Reading {
        QString name;
        qint64 size = 0;
        int n = 0, N = 0;
        int filePercent = 0;
        int totalPercent = 0;
        qint64 done = 0, total = 0; // bytes of the whole job
    };

    // The progress calls, with cancel answered by keepGoing (done and total bytes).
    ZipProgress progress(std::function<bool(qint64 done, qint64 total)> keepGoing = {});
    Reading read() const;

private:
    mutable std::mutex m_lock;
    Reading m_now;
    qint64 m_before = 0; // bytes of the entries finished before the current one
    qint64 m_soFar = 0;  // bytes up to and including the current one
};

} // namespace brl
