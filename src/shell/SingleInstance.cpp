#include "shell/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>

namespace brl {

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), m_name(name),
      m_lock(std::make_unique<QLockFile>(QDir::temp().filePath(name + QLatin1String(".lock")))) {
    m_lock->setStaleLockTime(0);
    m_first = m_lock->tryLock(0);
    if (!m_first)
        return;
    // A socket left by a copy that crashed would block listening.
    QLocalServer::removeServer(m_name);
    m_server.listen(m_name);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith("activate"))
                    emit activationRequested();
            });
        }
    });
}

bool SingleInstance::activateFirst() const {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write("activate\n");
    socket.flush();
    const bool written = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return written;
}

} // namespace brl
