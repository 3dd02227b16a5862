#include "shell/core/DataSession.h"

#include <QFile>
#include <QSaveFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace brl {

namespace {

QString readNote(const QString& path) {
    QFile note(path);
    if (!note.open(QIODevice::ReadOnly))
        return {};
    // A note is one short line; anything longer is not ours.
    return QString::fromUtf8(note.read(1024)).section(QLatin1Char('\n'), 0, 0).trimmed();
}

QString describeHolder(const QLockFile& lock, const QString& notePath) {
    QString text = readNote(notePath);
    if (!text.isEmpty())
        return text;
    qint64 pid = 0;
    QString host, app;
    if (lock.getLockInfo(&pid, &host, &app))
        return QStringLiteral("%1 (process %2 on %3)").arg(app, QString::number(pid), host);
    return QStringLiteral("another session");
}

bool processRuns(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

} // namespace

DataSession::DataSession(const QString& appDir, const QString& what, int waitMs)
    : m_notePath(appDir + QLatin1String(DataSessionNoteName)),
      m_lock(std::make_unique<QLockFile>(appDir + QLatin1String(DataSessionLockName))) {
    // Stale only when its process is gone: a session may rightly last all day.
    m_lock->setStaleLockTime(0);
    m_held = m_lock->tryLock(std::max(waitMs, 0));
    if (!m_held) {
        m_holder = describeHolder(*m_lock, m_notePath);
        return;
    }
    QSaveFile note(m_notePath);
    if (note.open(QIODevice::WriteOnly)) {
        note.write(what.toUtf8() + '\n');
        note.commit();
    }
}

DataSession::~DataSession() {
    if (!m_held)
        return;
    // The note first: a reader never finds the folder free with the last holder's note in it.
    QFile::remove(m_notePath);
    m_lock->unlock();
}

QString dataSessionHolder(const QString& appDir) {
    // Looks without taking the lock: a look that took it for a moment would turn away a
    // command starting at that very moment.
    QLockFile lock(appDir + QLatin1String(DataSessionLockName));
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app))
        return {};
    // A lock left by a process of this machine that is gone is free (the next holder takes it
    // over); one of another machine is taken at its word.
    if (host == QSysInfo::machineHostName() && !processRuns(pid))
        return {};
    return describeHolder(lock, appDir + QLatin1String(DataSessionNoteName));
}

} // namespace brl
