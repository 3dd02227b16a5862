#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace brl::test {

// An OpenSSH server on a free port of 127.0.0.1 for one test: its own host keys and
// configuration in a temporary folder, and a throw-away account that may only use SFTP
// (made with useradd, removed again at the end, its login folder in the temporary folder).
// Needs root, for the account, and Debian's openssh-server; nothing of the machine's own
// SSH set-up is used or changed.
class SshServer {
public:
    struct Options {
        QStringList hostKeyTypes{QStringLiteral("ed25519"), QStringLiteral("ecdsa"), QStringLiteral("rsa")};
        bool passwordLogOn = true;
    };

    SshServer();
    explicit SshServer(const Options& options);
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    // Why no server can be started on this machine (not root, no sshd); empty when one can.
    static QString unavailable();

    // Why this server did not start; empty when it runs.
    const QString& problem() const { return m_problem; }
    int port() const { return m_port; }
    const QString& user() const { return m_user; }
    const QString& password() const { return m_password; }
    // The account's login folder.
    QString home() const;
    // Gives everything under the login folder to the account, as files it put there itself
    // (fixtures written by the test belong to root until then).
    void handOverHome() const;
    // Stops (or lets go on) the processes serving the connections made so far, as a host that
    // falls silent in the middle of a transfer.
    void freezeSessions(bool frozen) const;
    // A file of the fixture's own folder.
    QString path(const QString& name) const;
    // What the server logged so far, for a failing test's message.
    QString log();

    // Writes what ssh-keyscan reports of the server (with its options, for example "-H" or
    // "-t ed25519") to the fixture's file `name` and returns its path.
    QString keyscan(const QString& name, const QStringList& options = {}) const;
    // Connects once with OpenSSH's own client, which records the host's key in `knownHosts`
    // (hashed) the way it does for a clerk; `options` are further "-o" settings.
    void recordWithSsh(const QString& knownHosts, const QStringList& options = {}) const;
    // A new key pair of that type ("ed25519", "rsa") in the fixture's folder, the public half
    // let in for the account; returns the private key file.
    QString addUserKey(const QString& name, const QString& type, const QString& passphrase);

private:
    bool makeAccount();
    bool start(const Options& options);

    QTemporaryDir m_dir;
    QProcess m_sshd;
    QString m_problem;
    QString m_user;
    QString m_password;
    QByteArray m_log;
    int m_port = 0;
    bool m_accountMade = false;
    unsigned m_uid = 0, m_gid = 0;
};

} // namespace brl::test
