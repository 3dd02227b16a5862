#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace brl::test {

// The loopback FTP server of the host tests: pyftpdlib (Debian's python3-pyftpdlib) running
// tests/host/ftpserver.py, whose path the test target gives as FTP_SERVER_SCRIPT.

// A python3 that can import pyftpdlib; empty when there is none (the test skips).
inline QString ftpPython() {
    static const QString found = [] {
        for (const QString& candidate : {QStringLiteral("/usr/bin/python3"),
                                         QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
            if (candidate.isEmpty())
                continue;
            QProcess probe;
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
            if (probe.waitForFinished(20000) && probe.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

// pyftpdlib over a folder, on a free port of 127.0.0.1, for as long as it lives; one account
// (user and password) and the script's options.
class FtpServer {
public:
    FtpServer(const QString& root, const QString& user, const QString& password,
              const QStringList& options = {}) {
        m_process.start(ftpPython(), QStringList{QStringLiteral(FTP_SERVER_SCRIPT), root, user,
                                                 password} +
                                         options);
        // A loaded machine takes a while to import the server.
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < 30000 &&
               m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(200);
        m_port = m_process.readLine().trimmed().toInt();
        if (m_port == 0)
            qWarning("ftp server: %s", m_process.readAllStandardError().constData());
    }
    ~FtpServer() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace brl::test
