#include "maintenance/core/RestoreSwap.h"

#include "host/core/ShipmentLedger.h"
#include "store/TableFiles.h"
#include "toolkit/core/WorkingDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brl {

namespace {

constexpr auto IntentVersion = 1;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Whether a name is taken, a link to nowhere included.
bool present(const QString& path) {
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0;
}

bool syncFolder(const QString& folder) {
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// Every folder the plan touches, the data folder (which holds the record) first.
QStringList foldersOf(const QString& appDir, const RestorePlan& plan) {
    QStringList folders{QDir::cleanPath(appDir)};
    for (const SwapFile& file : plan.files)
        if (const QString folder = folderOf(file.target); !folders.contains(folder))
            folders << folder;
    return folders;
}

void syncFolders(const QStringList& folders) {
    for (const QString& folder : folders)
        syncFolder(folder);
}

int renameFile(const QByteArray& from, const QByteArray& to, bool noReplace) {
    if (!noReplace)
        return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system without the no-replace rename: a new link never replaces either.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

int removeFile(const QByteArray& path) {
    return ::unlink(path.constData()) == 0 || errno == ENOENT ? 0 : errno;
}

RestoreFileSteps& currentSteps() {
    static RestoreFileSteps steps{renameFile, removeFile};
    return steps;
}

// A new name that must be free: 0 or the errno.
int moveNoReplace(const QString& from, const QString& to) {
    return currentSteps().rename(encoded(from), encoded(to), true);
}

int removePath(const QString& path) { return currentSteps().remove(encoded(path)); }

QString intentPath(const QString& appDir) { return appDir + QLatin1String(RestoreIntentFile); }
QString intentTempPath(const QString& appDir) { return intentPath(appDir) + QLatin1String(".new"); }

QString phaseName(RestorePhase phase) {
    switch (phase) {
    case RestorePhase::Prepare: return QStringLiteral("prepare");
    case RestorePhase::Swap: return QStringLiteral("swap");
    case RestorePhase::Undo: return QStringLiteral("undo");
    }
    return {};
}

QByteArray intentText(const RestorePlan& plan) {
    QJsonArray files;
    for (const SwapFile& file : plan.files)
        files.append(QJsonObject{{QStringLiteral("target"), file.target},
                                 {QStringLiteral("incoming"), file.incoming},
                                 {QStringLiteral("aside"), file.aside},
                                 {QStringLiteral("hadTarget"), file.hadTarget}});
    const QJsonObject root{
        {QStringLiteral("version"), IntentVersion},
        {QStringLiteral("archive"), plan.archive},
        {QStringLiteral("phase"), phaseName(plan.phase)},
        {QStringLiteral("files"), files}};
    return QJsonDocument(root).toJson();
}

// The record read back; false when it is not one this program wrote. A record whose names are
// not the restore's own names beside their files is refused: nothing but those is ever moved or
// removed on its word.
bool readIntent(const QByteArray& text, RestorePlan& plan) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("version")).toInt() != IntentVersion)
        return false;
    plan.archive = root.value(QStringLiteral("archive")).toString();
    const QString phase = root.value(QStringLiteral("phase")).toString();
    if (phase == phaseName(RestorePhase::Prepare))
        plan.phase = RestorePhase::Prepare;
    else if (phase == phaseName(RestorePhase::Swap))
        plan.phase = RestorePhase::Swap;
    else if (phase == phaseName(RestorePhase::Undo))
        plan.phase = RestorePhase::Undo;
    else
        return false;
    plan.files.clear();
    for (const QJsonValue& value : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject object = value.toObject();
        SwapFile file;
        file.target = object.value(QStringLiteral("target")).toString();
        file.incoming = object.value(QStringLiteral("incoming")).toString();
        file.aside = object.value(QStringLiteral("aside")).toString();
        file.hadTarget = object.value(QStringLiteral("hadTarget")).toBool();
        if (!QFileInfo(file.target).isAbsolute() || file.aside != asideNameFor(file.target) ||
            (!file.incoming.isEmpty() && file.incoming != incomingNameFor(file.target)))
            return false;
        plan.files.append(file);
    }
    return true;
}

// A step that must happen; the first failure is kept and the rest still tried, so that as much
// as possible is put right and the record stays for the next attempt.
struct Steps {
    QString failure;
    void rename(const QString& from, const QString& to) {
        const int error = currentSteps().rename(encoded(from), encoded(to), false);
        if (error != 0 && failure.isEmpty())
            failure = QStringLiteral("%1 could not be renamed to %2: %3")
                          .arg(shown(from), shown(to), systemError(error));
    }
    void remove(const QString& path) {
        const int error = removePath(path);
        if (error != 0 && failure.isEmpty())
            failure = QStringLiteral("%1 could not be removed: %2").arg(shown(path), systemError(error));
    }
};

// Puts every live file back and removes the copies. The record says so first, so that a start
// cut off in the middle of it, or just after it, undoes again rather than finishing: once the
// copies are gone, "every copy moved in" would look true. Each step can be repeated.
QString rollBack(const QString& appDir, RestorePlan plan) {
    Steps steps;
    // Before the swap no live file has moved: only the copies go.
    const bool swapping = plan.phase != RestorePhase::Prepare;
    if (plan.phase == RestorePhase::Swap) {
        plan.phase = RestorePhase::Undo;
        QString unrecorded; // without the record the steps below still put the files right
        writeRestoreIntent(appDir, plan, unrecorded);
    }
    for (const SwapFile& file : plan.files)
        if (swapping && file.hadTarget && present(file.aside))
            steps.rename(file.aside, file.target); // over the archive's copy when it had moved in
    for (const SwapFile& file : plan.files)
        if (swapping && !file.hadTarget && !file.incoming.isEmpty() && !present(file.incoming) &&
            present(file.target))
            steps.remove(file.target); // a copy that moved in where nothing was
    syncFolders(foldersOf(appDir, plan));
    for (const SwapFile& file : plan.files)
        if (!file.incoming.isEmpty() && present(file.incoming))
            steps.remove(file.incoming);
    return steps.failure;
}

// Every copy is in: the old files go.
QString finish(const QString& appDir, const RestorePlan& plan) {
    syncFolders(foldersOf(appDir, plan));
    Steps steps;
    for (const SwapFile& file : plan.files)
        if (present(file.aside))
            steps.remove(file.aside);
    return steps.failure;
}

bool allMovedIn(const RestorePlan& plan) {
    for (const SwapFile& file : plan.files)
        if (!file.incoming.isEmpty() && present(file.incoming))
            return false;
    return true;
}

QString dropIntent(const QString& appDir, const RestorePlan& plan) {
    Steps steps;
    steps.remove(intentPath(appDir));
    syncFolders(foldersOf(appDir, plan));
    return steps.failure;
}

} // namespace

QString incomingNameFor(const QString& target) {
    const QFileInfo info(target);
    return info.absolutePath() + QLatin1String("/.~restore-") + info.fileName();
}

QString asideNameFor(const QString& target) {
    const QFileInfo info(target);
    return info.absolutePath() + QLatin1String("/.~before-restore-") + info.fileName();
}

bool writeRestoreIntent(const QString& appDir, const RestorePlan& plan, QString& error) {
    const QString temp = intentTempPath(appDir);
    const QByteArray text = intentText(plan);
    const int fd = ::open(encoded(temp).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = QStringLiteral("%1 could not be written: %2").arg(shown(temp), systemError(errno));
        return false;
    }
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, static_cast<size_t>(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    int failed = written == text.size() ? 0 : (errno != 0 ? errno : EIO);
    if (failed == 0 && ::fsync(fd) != 0)
        failed = errno;
    ::close(fd);
    if (failed == 0)
        failed = currentSteps().rename(encoded(temp), encoded(intentPath(appDir)), false);
    if (failed == 0 && !syncFolder(appDir))
        failed = errno;
    if (failed != 0) {
        error = QStringLiteral("%1 could not be written: %2")
                    .arg(shown(intentPath(appDir)), systemError(failed));
        removePath(temp);
        return false;
    }
    return true;
}

void abandonRestore(const QString& appDir, const RestorePlan& plan) {
    for (const SwapFile& file : plan.files)
        if (!file.incoming.isEmpty())
            removePath(file.incoming);
    dropIntent(appDir, plan);
}

bool swapRestoredFiles(const QString& appDir, RestorePlan& plan, QString& error) {
    plan.phase = RestorePhase::Swap;
    // Every copy and its folder entry are on disk before the record says they may move in.
    syncFolders(foldersOf(appDir, plan));
    if (!writeRestoreIntent(appDir, plan, error)) {
        abandonRestore(appDir, plan);
        return false;
    }
    const auto undo = [&](const QString& why) {
        const QString undone = rollBack(appDir, plan);
        error = why;
        if (undone.isEmpty())
            dropIntent(appDir, plan);
        else // the record stays: the next start puts right what could not be put right now
            error += QLatin1String("; ") + undone;
        return false;
    };
    for (const SwapFile& file : plan.files)
        if (file.hadTarget)
            if (const int failed = moveNoReplace(file.target, file.aside); failed != 0)
                return undo(QStringLiteral("%1 could not be moved aside: %2")
                                .arg(shown(file.target), systemError(failed)));
    for (const SwapFile& file : plan.files)
        if (!file.incoming.isEmpty())
            if (const int failed = moveNoReplace(file.incoming, file.target); failed != 0)
                return undo(QStringLiteral("%1 could not be replaced: %2")
                                .arg(shown(file.target), systemError(failed)));
    // Every copy is in: from here on the restore is finished, never undone. The record stays
    // until what follows a restore has run (closeRestore).
    finish(appDir, plan);
    return true;
}

void closeRestore(const QString& appDir, const RestorePlan& plan) { dropIntent(appDir, plan); }

RestoreRecovery RecoverInterruptedRestore(const WorkingDirs& dirs) {
    RestoreRecovery recovery;
    const QString path = intentPath(dirs.AppDir);
    RestorePlan plan;
    // A record being written when the restore was cut off: the record in place (if any) still
    // governs, since nothing the new one names has happened yet.
    QFile temp(intentTempPath(dirs.AppDir));
    const bool begun = temp.open(QIODevice::ReadOnly) && readIntent(temp.readAll(), plan);
    temp.close();
    if (present(temp.fileName()) && removePath(temp.fileName()) != 0) {
        recovery.outcome = RestoreRecovery::Outcome::Failed;
        recovery.message = QStringLiteral("%1 could not be removed: call support before working "
                                          "with the data.")
                               .arg(shown(temp.fileName()));
        return recovery;
    }
    QFile file(path);
    if (!file.exists()) {
        if (begun) { // cut off before its record was in place: it had written nothing
            recovery.outcome = RestoreRecovery::Outcome::RolledBack;
            recovery.archive = plan.archive;
            recovery.message = QStringLiteral("The restore from %1 was cut off before it had "
                                              "changed anything. The data are as they were "
                                              "before the restore.")
                                   .arg(shown(plan.archive));
        }
        return recovery;
    }
    if (!file.open(QIODevice::ReadOnly) || !readIntent(file.readAll(), plan)) {
        recovery.outcome = RestoreRecovery::Outcome::Failed;
        recovery.message = QStringLiteral(
            "A restore from a backup was cut off, and its record %1 cannot be read. The data "
            "files may be partly restored: call support before working with them.")
                               .arg(shown(path));
        return recovery;
    }
    recovery.archive = plan.archive;
    const bool finishing = plan.phase == RestorePhase::Swap && allMovedIn(plan);
    QStringList afterwards;
    QString problem = finishing ? finish(dirs.AppDir, plan) : rollBack(dirs.AppDir, plan);
    if (problem.isEmpty()) {
        if (finishing) // before the record goes, so that it runs even if this start is cut off
            afterwards = AfterRestoreCompleted(BackupPlaces::of(dirs, {}));
        problem = dropIntent(dirs.AppDir, plan);
    }
    if (!problem.isEmpty()) {
        recovery.outcome = RestoreRecovery::Outcome::Failed;
        recovery.message =
            QStringLiteral("The restore from %1 was cut off and could not be %2: %3. Call support "
                           "before working with the data.")
                .arg(shown(plan.archive),
                     finishing ? QStringLiteral("finished") : QStringLiteral("undone"), problem);
        return recovery;
    }
    if (finishing) {
        recovery.outcome = RestoreRecovery::Outcome::Finished;
        recovery.message = QStringLiteral("The restore from %1 was cut off after every file had "
                                          "been copied; it has now been finished. The data are "
                                          "those of the backup.")
                               .arg(shown(plan.archive));
        for (const QString& note : afterwards)
            recovery.message += QLatin1Char(' ') + note;
    } else {
        recovery.outcome = RestoreRecovery::Outcome::RolledBack;
        recovery.message = QStringLiteral("The restore from %1 was cut off before it was "
                                          "complete; it has been undone. The data are as they "
                                          "were before the restore.")
                               .arg(shown(plan.archive));
    }
    return recovery;
}

InstallRestoreFileSteps::InstallRestoreFileSteps(RestoreFileSteps steps) : m_previous(currentSteps()) {
    if (!steps.rename)
        steps.rename = m_previous.rename;
    if (!steps.remove)
        steps.remove = m_previous.remove;
    currentSteps() = std::move(steps);
}

InstallRestoreFileSteps::~InstallRestoreFileSteps() { currentSteps() = m_previous; }

QStringList AfterRestoreCompleted(const BackupPlaces& places) {
    // A restore completed at once and one finished at the next start both come here.
    const WorkingDirs dirs = workingDirsFor(places.appDir, {}, {});
    MarkTablesForRecheck(dirs);
    QStringList told;
    // The restored shipments file may hold records sent since the backup was made.
    if (const int dropped = DropSentShipmentRecords(dirs); dropped > 0)
        told << QStringLiteral("%1 shipment record(s) in the restored BRINVShip had already been "
                               "sent to the host; they were dropped so that they are not sent "
                               "again.")
                    .arg(dropped);
    return told;
}

} // namespace brl
