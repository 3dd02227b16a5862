/*
 * Keeps one copy of the program per user through a lock file and a local socket that share a
 * per-user stem. The copy that gets the lock listens and emits activationRequested when a peer
 * sends "activate"; a later copy sends that message and ends. situation() turns the lock's error
 * into text for the clerk, and goOnAsOnlyCopy decides at start-up whether to go on, and with which
 * exit code.
 */
#include "shell/SingleInstance.h"

#include "toolkit/core/WorkingDirs.h"
#include "toolkit/MessageBoxes.h"

#include <QDir>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace brl {

namespace {

// Takes the first non-empty of USER, LOGNAME and USERNAME, then falls back to the numeric user id
// on Unix, or "user" elsewhere.
QString userName() {
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return QStringLiteral("user");
#endif
}

} // namespace

SingleInstancePlace singleInstancePlace(const QString& baseName, const QString& runtimeFolder,
                                        const QString& user) {
    // The user name goes into file names: keep only characters that are safe there.
    QString safeUser = user;
    // For example, "a b/c" becomes "a_b_c", so no separator or blank ends up in the path.
    safeUser.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    const QString stem = QDir(runtimeFolder).filePath(baseName + QLatin1Char('-') + safeUser);
    // Both names share one stem, "<folder>/<base>-<user>", with ".lock" and ".socket" added.
    return {stem + QLatin1String(".lock"), stem + QLatin1String(".socket")};
}

SingleInstancePlace currentSingleInstancePlace(const QString& baseName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // With no runtime folder the temporary folder is used instead.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return singleInstancePlace(baseName, folder, userName());
}

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), m_place(currentSingleInstancePlace(name)),
      m_lock(std::make_unique<QLockFile>(m_place.lockFile)) {
    // No age limit: a running copy's lock never goes stale; a dead copy's lock is recognised
    // by its process being gone (or being another program now).
    m_lock->setStaleLockTime(0);
    // Does not wait; on failure the lock's error is kept for situation().
    m_first = m_lock->tryLock(0);
    if (!m_first)
        return;
    // A socket left by a copy that crashed would block listening.
    QLocalServer::removeServer(m_place.serverName);
    // Only the same user may connect to the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_place.serverName);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // Takes every pending connection, not just one; each peer deletes itself when it
        // disconnects.
        while (QLocalSocket* peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // Only the start of each arriving chunk is checked, so "activate\n" sent in one
                // write matches.
                if (peer->readAll().startsWith("activate"))
                    emit activationRequested();
            });
        }
    });
}

bool SingleInstance::activateFirst() const {
    QLocalSocket socket;
    socket.connectToServer(m_place.serverName);
    // Gives up after two seconds, for example when the lock is held but nothing is listening.
    if (!socket.waitForConnected(2000))
        return false;
    socket.write("activate\n");
    socket.flush();
    // Counts as written when flush already sent everything, or when the rest goes out within two
    // seconds.
    const bool written = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return written;
}

QString SingleInstance::situation() const {
    const QString title = QLatin1String(ApplicationTitle);
    switch (m_lock->error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host, application;
        // The process number is added only when the lock file's details can be read.
        const QString who = m_lock->getLockInfo(&pid, &host, &application)
                                ? QStringLiteral(" (process %1)").arg(pid)
                                : QString();
        return QStringLiteral("%1 is already running for this user%2, but it does not answer.\n"
                              "Close that copy, or end it, and start %1 again.\n"
                              "Lock file: %3")
            .arg(title, who, QDir::toNativeSeparators(m_place.lockFile));
    }
    case QLockFile::PermissionError:
        return QStringLiteral("%1 cannot start: its lock file %2 cannot be written.\n"
                              "Check that the folder exists and belongs to this user.")
            .arg(title, QDir::toNativeSeparators(m_place.lockFile));
    default:
        return QStringLiteral("%1 cannot start: its lock file %2 could not be made.")
            .arg(title, QDir::toNativeSeparators(m_place.lockFile));
    }
}

bool goOnAsOnlyCopy(const SingleInstance& instance, int& exitCode) {
    // Stays 0 when the first copy was reached, so a later copy ends quietly; it becomes 1 only
    // when an error is shown.
    exitCode = 0;
    if (instance.isFirst())
        return true;
    if (!instance.activateFirst()) {
        messageBoxes().error(instance.situation());
        exitCode = 1;
    }
    return false;
}

} // namespace brl
