#include "host/core/ShipmentLedger.h"

#include "host/core/HostFiles.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkingDirs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>

#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace brl {

namespace {

// A lock left by a copy that died on another machine is taken over after this long; no send
// lasts it (every transfer has a deadline far below).
constexpr int StaleLockMs = 60 * 60 * 1000;

QString nativeName(const QString& path) { return QDir::toNativeSeparators(path); }

QByteArray hashOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32);
}

// The records of a shipments file: its non-blank lines without their ends.
QList<QByteArray> recordsOf(const QByteArray& bytes) {
    QList<QByteArray> records = hostFileLines(bytes);
    records.removeIf([](const QByteArray& line) { return line.trimmed().isEmpty(); });
    return records;
}

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the file %1: %2").arg(nativeName(path), file.errorString()));
    if (file.size() > MaxHostFileSize)
        throw Error(QStringLiteral("The shipments file %1 is too large (%2 bytes)")
                        .arg(nativeName(path))
                        .arg(file.size()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read the file %1: %2").arg(nativeName(path), file.errorString()));
    return bytes;
}

void writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(nativeName(path), file.errorString()));
}

bool fileExists(const QString& path) { return QFileInfo(path).isFile(); }

// The ledger: one line per sent snapshot, "S <time> <bytes> <snapshot hash> <record hashes,
// comma-separated, or -> .". Lines are only ever appended and synced to disk; a line cut short
// by a crash lacks its closing "." and counts for nothing.
class Ledger {
public:
    explicit Ledger(const WorkingDirs& dirs) : m_path(dirs.LogsDir + QLatin1String(ShipmentLedgerFile)) {}

    struct Entry {
        qint64 bytes = 0;
        QByteArray snapshot;
        QList<QByteArray> records;
    };

    QList<Entry> entries() const {
        QList<Entry> found;
        QFile file(m_path);
        if (!file.exists())
            return found;
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read the ledger of sent shipments %1: %2")
                            .arg(nativeName(m_path), file.errorString()));
        const QByteArray bytes = file.readAll();
        const QList<QByteArray> lines = bytes.split('\n');
        // The part after the last line end is a line cut short.
        for (qsizetype k = 0; k + 1 < lines.size(); ++k) {
            const QList<QByteArray> fields = lines[k].trimmed().split(' ');
            if (fields.size() != 6 || fields[0] != "S" || fields[5] != ".")
                continue;
            bool ok = false;
            Entry entry;
            entry.bytes = fields[2].toLongLong(&ok);
            if (!ok)
                continue;
            entry.snapshot = fields[3];
            if (fields[4] != "-")
                entry.records = fields[4].split(',');
            found.append(entry);
        }
        return found;
    }

    bool knowsSent(const QByteArray& snapshot, qint64 bytes) const {
        for (const Entry& entry : entries())
            if (entry.snapshot == snapshot && entry.bytes == bytes)
                return true;
        return false;
    }

    void recordSent(const QByteArray& snapshotBytes) const {
        QByteArray hashes;
        for (const QByteArray& record : recordsOf(snapshotBytes))
            hashes += (hashes.isEmpty() ? "" : ",") + hashOf(record);
        QByteArray line = "S " + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + ' '
                          + QByteArray::number(snapshotBytes.size()) + ' ' + hashOf(snapshotBytes);
        line += ' ' + (hashes.isEmpty() ? QByteArray("-") : hashes) + " .\n";
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QFile file(m_path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
            throw Error(QStringLiteral("Cannot write the ledger of sent shipments %1: %2")
                            .arg(nativeName(m_path), file.errorString()));
        // A line cut short by a crash is ended first, so it does not spoil this one.
        if (file.size() > 0) {
            char last = '\n';
            file.seek(file.size() - 1);
            file.getChar(&last);
            if (last != '\n')
                line.prepend('\n');
        }
        if (file.write(line) != line.size() || !file.flush() || ::fsync(file.handle()) != 0)
            throw Error(QStringLiteral("Cannot write the ledger of sent shipments %1: %2")
                            .arg(nativeName(m_path), file.errorString()));
    }

private:
    QString m_path;
};

struct SendFiles {
    QString reports, live, aside, joining;
    explicit SendFiles(const WorkingDirs& dirs)
        : reports(dirs.ReportsDir), live(dirs.ReportsDir + QLatin1String(HostShipmentsFile)),
          aside(dirs.ReportsDir + QLatin1String(ShipmentsSendingFile)),
          joining(dirs.ReportsDir + QLatin1String(ShipmentsJoiningFile)) {}
};

void moveFile(const QString& from, const QString& to) {
    QFile file(from);
    if (!file.rename(to))
        throw Error(QStringLiteral("Cannot move the file %1 to %2: %3")
                        .arg(nativeName(from), nativeName(to), file.errorString()));
}

// Puts an unsent snapshot back under the shipments file's name, ahead of the records appended
// since it was taken ("joining" holds those while the two are joined). Safe to run again after
// a crash at any point: a snapshot that already ends with the joining records only loses the
// joining file. Runs under the append lock.
void giveBack(const SendFiles& files) {
    if (!fileExists(files.aside) && fileExists(files.joining))
        moveFile(files.joining, files.aside);
    while (fileExists(files.aside)) {
        if (fileExists(files.joining)) {
            const QByteArray added = readWhole(files.joining);
            QByteArray snapshot = readWhole(files.aside);
            if (!added.isEmpty() && !snapshot.endsWith(added)) {
                if (!snapshot.isEmpty() && !snapshot.endsWith('\n'))
                    snapshot += "\r\n";
                writeWhole(files.aside, snapshot + added);
            }
            if (!QFile::remove(files.joining))
                throw Error(QStringLiteral("Cannot remove the file %1 (its records are in %2)")
                                .arg(nativeName(files.joining), nativeName(files.aside)));
        } else if (fileExists(files.live)) {
            moveFile(files.live, files.joining);
        } else {
            moveFile(files.aside, files.live);
        }
    }
}

// What a cut-off send left: a snapshot the ledger knows as sent is removed, any other goes back
// to the shipments file. True when something was done.
bool tidyUp(const SendFiles& files, const Ledger& ledger, QStringList& notes) {
    if (!fileExists(files.aside) && !fileExists(files.joining))
        return false;
    if (fileExists(files.aside)) {
        const QByteArray snapshot = readWhole(files.aside);
        if (ledger.knowsSent(hashOf(snapshot), snapshot.size())) {
            if (!QFile::remove(files.aside)) {
                notes << QStringLiteral("The shipments already sent are still in %1, which could "
                                        "not be removed; they will not be sent again.")
                             .arg(nativeName(files.aside));
                return true;
            }
        }
    }
    const ShipmentsAppendLock appending(files.reports);
    giveBack(files);
    return true;
}

std::unique_ptr<QLockFile> sendLock(const WorkingDirs& dirs) {
    auto lock = std::make_unique<QLockFile>(dirs.ReportsDir + QLatin1String(ShipmentsSendLockFile));
    lock->setStaleLockTime(StaleLockMs);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

QString busyText(const WorkingDirs& dirs) {
    QLockFile probe(dirs.ReportsDir + QLatin1String(ShipmentsSendLockFile));
    qint64 pid = 0;
    QString host, application;
    QString who;
    if (probe.getLockInfo(&pid, &host, &application))
        who = QStringLiteral(" (process %1 on %2)").arg(pid).arg(host);
    return QStringLiteral("Another copy of the program%1 is sending the shipments file; the "
                          "records go with a later exchange.")
        .arg(who);
}

} // namespace

namespace {

// The append locks this thread holds, by lock file, with how often it took each.
struct HeldLock {
    std::unique_ptr<QLockFile> lock;
    int depth = 0;
};
thread_local std::map<QString, HeldLock> heldByThisThread;

} // namespace

ShipmentsAppendLock::ShipmentsAppendLock(const QString& reportsDir)
    : m_path(reportsDir + QLatin1String(ShipmentsAppendLockFile)) {
    HeldLock& held = heldByThisThread[m_path];
    if (held.depth > 0) {
        ++held.depth;
        return;
    }
    auto lock = std::make_unique<QLockFile>(m_path);
    lock->setStaleLockTime(StaleLockMs);
    if (!lock->tryLock(30000)) {
        heldByThisThread.erase(m_path);
        if (lock->error() == QLockFile::LockFailedError)
            throw Error(QStringLiteral("The shipments file is in use by another copy of the program "
                                       "(%1); try again.")
                            .arg(nativeName(m_path)));
        throw Error(QStringLiteral("The shipments file cannot be locked for writing: %1 cannot be "
                                   "made.")
                        .arg(nativeName(m_path)));
    }
    held.lock = std::move(lock);
    held.depth = 1;
}

ShipmentsAppendLock::~ShipmentsAppendLock() {
    const auto it = heldByThisThread.find(m_path);
    if (it != heldByThisThread.end() && --it->second.depth <= 0)
        heldByThisThread.erase(it); // unlocks
}

bool ShipmentsWaiting(const WorkingDirs& dirs) {
    const SendFiles files(dirs);
    return fileExists(files.live) || fileExists(files.aside) || fileExists(files.joining);
}

ShipmentSendOutcome SendShipmentsFile(const WorkingDirs& dirs, const ShipmentPut& put) {
    using Result = ShipmentSendOutcome::Result;
    ShipmentSendOutcome outcome;
    const std::unique_ptr<QLockFile> sending = sendLock(dirs);
    if (!sending) {
        outcome.result = Result::Busy;
        outcome.failure = busyText(dirs);
        return outcome;
    }
    const SendFiles files(dirs);
    const Ledger ledger(dirs);
    tidyUp(files, ledger, outcome.notes);

    // The snapshot: appenders go on with a new file under the live name.
    {
        const ShipmentsAppendLock appending(dirs.ReportsDir);
        const QFileInfo live(files.live);
        if (!live.isFile() || live.size() == 0)
            return outcome;
        moveFile(files.live, files.aside);
    }
    const QByteArray snapshot = readWhole(files.aside);
    bool sent = false;
    try {
        sent = put(files.aside, outcome.failure);
    } catch (...) {
        // Cancelled: the records go back for the next exchange.
        const ShipmentsAppendLock appending(dirs.ReportsDir);
        giveBack(files);
        throw;
    }
    if (!sent) {
        const ShipmentsAppendLock appending(dirs.ReportsDir);
        giveBack(files);
        outcome.result = Result::Failed;
        return outcome;
    }
    outcome.result = Result::Sent;
    outcome.records = static_cast<int>(recordsOf(snapshot).size());
    // Known as sent before it goes here: a crash between the two never sends it again.
    ledger.recordSent(snapshot);
    if (!QFile::remove(files.aside))
        outcome.notes << QStringLiteral("The shipments file was sent but %1 could not be removed; "
                                        "it will not be sent again.")
                             .arg(nativeName(files.aside));
    return outcome;
}

bool FinishShipmentSend(const WorkingDirs& dirs) {
    const std::unique_ptr<QLockFile> sending = sendLock(dirs);
    if (!sending)
        return false;
    QStringList notes;
    return tidyUp(SendFiles(dirs), Ledger(dirs), notes);
}

int DropSentShipmentRecords(const WorkingDirs& dirs) {
    const QString live = dirs.ReportsDir + QLatin1String(HostShipmentsFile);
    const ShipmentsAppendLock appending(dirs.ReportsDir);
    if (!fileExists(live))
        return 0;
    QHash<QByteArray, int> sent;
    for (const Ledger::Entry& entry : Ledger(dirs).entries())
        for (const QByteArray& record : entry.records)
            ++sent[record];
    if (sent.isEmpty())
        return 0;
    const QByteArray bytes = readWhole(live);
    QByteArray kept;
    int dropped = 0;
    for (const QByteArray& line : hostFileLines(bytes)) {
        if (line.trimmed().isEmpty())
            continue;
        int& times = sent[hashOf(line)];
        if (times > 0) {
            --times;
            ++dropped;
            continue;
        }
        kept += line + "\r\n";
    }
    if (dropped == 0)
        return 0;
    if (kept.isEmpty()) {
        if (!QFile::remove(live))
            throw Error(QStringLiteral("Cannot remove the file %1").arg(nativeName(live)));
    } else {
        writeWhole(live, kept);
    }
    return dropped;
}

} // namespace brl
