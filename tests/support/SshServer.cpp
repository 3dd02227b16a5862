/*
 * Starts an OpenSSH daemon as a child process for one test, on a loopback port, with a new system
 * account limited to SFTP. The constructor checks for root and sshd, opens the temporary folder to
 * others, and makes the account, first removing accounts left behind by killed runs. It then
 * generates host keys, writes sshd_config and waits for the daemon's ready line. The account name
 * carries the test process id and a counter, so stale accounts can be told apart. The destructor
 * stops the daemon and deletes the account.
 */
#include "SshServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace brl::test {

namespace {

const QString Sshd = QStringLiteral("/usr/sbin/sshd");
const QString AccountPrefix = QStringLiteral("brlsftp");

// Runs a program to its end; its exit code, or -1 when it did not run or end.
int run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
        QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    // The program has ten seconds to start and a minute to end; one that runs past that is killed
    // and counts as -1, like one that crashed.
    if (!process.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        process.write(input);
    // Closing the input even when there is none lets a program that reads it, such as chpasswd,
    // see end of file instead of waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// useradd and userdel refuse while another holds the account files' lock: a few tries.
int runLocked(const QString& program, const QStringList& arguments) {
    int code = -1;
    // Up to 50 tries 100 ms apart, about five seconds of waiting; if none succeeds, the last exit
    // code is returned.
    for (int attempt = 0; attempt < 50; ++attempt) {
        code = run(program, arguments);
        if (code == 0)
            return 0;
        QThread::msleep(100);
    }
    return code;
}

// Accounts an earlier test run made and could not remove (it was killed): their process is
// gone.
void removeStaleAccounts() {
    QFile passwd(QStringLiteral("/etc/passwd"));
    if (!passwd.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : passwd.readAll().split('\n')) {
        const QString name = QString::fromLatin1(line.left(line.indexOf(':')));
        if (!name.startsWith(AccountPrefix))
            continue;
        // A name like brlsftp1234x2 gives 1234, the text between the prefix and the first 'x'; a
        // missing /proc/1234 means that test process has ended.
        const QString pid = name.mid(AccountPrefix.size()).section(QLatin1Char('x'), 0, 0);
        if (!pid.isEmpty() && !QFileInfo::exists(QStringLiteral("/proc/") + pid))
            run(QStringLiteral("userdel"), {QStringLiteral("-f"), name});
    }
}

// Port 0 lets the system pick a port. The probe closes when it leaves scope, so another process
// may take the port before sshd binds it; start() answers that by retrying.
int freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

void writeText(const QString& fileName, const QByteArray& text) {
    QFile file(fileName);
    // Does nothing when the file cannot be opened.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

} // namespace

QString SshServer::unavailable() {
    // Root is checked first, because without it no account can be made even when sshd is present.
    if (::geteuid() != 0)
        return QStringLiteral("SFTP tests make a throw-away account and need root");
    if (!QFileInfo(Sshd).isExecutable())
        return QStringLiteral("openssh-server is not installed");
    return {};
}

SshServer::SshServer() : SshServer(Options{}) {}

// Each step stops at the first problem and leaves m_problem set. start() runs only once the
// account exists, since the configuration's AllowUsers names it.
SshServer::SshServer(const Options& options) {
    m_problem = unavailable();
    if (!m_problem.isEmpty())
        return;
    if (!m_dir.isValid()) {
        m_problem = QStringLiteral("no temporary folder");
        return;
    }
    // The account reaches its login folder through here.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                            | QFile::ExeOther);
    if (makeAccount())
        start(options);
}

SshServer::~SshServer() {
    if (m_sshd.state() != QProcess::NotRunning) {
        // SIGTERM first; a daemon still running after five seconds is killed. The account is
        // removed only if useradd succeeded, and through runLocked because another fixture may
        // hold the account files' lock.
        m_sshd.terminate();
        if (!m_sshd.waitForFinished(5000))
            m_sshd.kill();
        m_sshd.waitForFinished(5000);
    }
    if (m_accountMade)
        runLocked(QStringLiteral("userdel"), {QStringLiteral("-f"), m_user});
}

void SshServer::handOverHome() const {
    QStringList paths{home()};
    QDirIterator it(home(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    for (const QString& path : paths)
        if (::lchown(QFile::encodeName(path).constData(), m_uid, m_gid) != 0)
            qWarning("cannot give %s to the test account", qPrintable(path));
}

void SshServer::freezeSessions(bool frozen) const {
    // The listener's descendants, found through /proc.
    QList<qint64> parents{m_sshd.processId()};
    // A breadth-first walk: parents grows while it is read, so each newly found child is scanned
    // later for its own children.
    for (qsizetype k = 0; k < parents.size(); ++k) {
        const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& pid : all) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // The stat line is cut after the last ')' because the command name in parentheses may
            // hold spaces; what follows is the state and then the parent pid, so fields[1] is the
            // parent.
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toLongLong() == parents[k] && !parents.contains(pid.toLongLong()))
                parents << pid.toLongLong();
        }
    }
    // Starts at 1: entry 0 is the listener itself, which is neither stopped nor resumed.
    for (qsizetype k = 1; k < parents.size(); ++k)
        ::kill(pid_t(parents[k]), frozen ? SIGSTOP : SIGCONT);
}

QString SshServer::home() const { return path(QStringLiteral("home")); }

QString SshServer::path(const QString& name) const { return m_dir.filePath(name); }

QString SshServer::log() {
    // Adds what sshd wrote since the last read to what start() collected.
    m_log += m_sshd.readAllStandardError();
    return QString::fromLocal8Bit(m_log);
}

bool SshServer::makeAccount() {
    // made counts fixtures in this process, so two servers in one test program get distinct names:
    // pid 1234 gives brlsftp1234x1, then brlsftp1234x2.
    static int made = 0;
    removeStaleAccounts();
    m_user = QStringLiteral("%1%2x%3").arg(AccountPrefix).arg(QCoreApplication::applicationPid()).arg(++made);
    // A random 64-bit number written in base 36, between fixed characters.
    m_password = QStringLiteral("Sf-%1!").arg(QRandomGenerator::global()->generate64(), 0, 36);
    // -M keeps useradd from making a home, so the folder is made here and handed over once the uid
    // is known.
    QDir().mkpath(home());
    if (runLocked(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-d"), home(),
                                              QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"),
                                              m_user})
        != 0) {
        m_problem = QStringLiteral("useradd %1 failed").arg(m_user);
        return false;
    }
    // Set as soon as the account exists, so the destructor removes it even when a later step
    // fails.
    m_accountMade = true;
    // chpasswd reads name:password lines on its input.
    if (run(QStringLiteral("chpasswd"), {}, (m_user + QLatin1Char(':') + m_password + QLatin1Char('\n')).toUtf8())
        != 0) {
        m_problem = QStringLiteral("chpasswd failed");
        return false;
    }
    const passwd* account = ::getpwnam(m_user.toLocal8Bit().constData());
    if (!account) {
        m_problem = QStringLiteral("the account %1 cannot be found").arg(m_user);
        return false;
    }
    m_uid = account->pw_uid;
    m_gid = account->pw_gid;
    handOverHome();
    // Written after handOverHome, so root owns it; addUserKey appends to it.
    writeText(path(QStringLiteral("authorized_keys")), {});
    return true;
}

bool SshServer::start(const Options& options) {
    QByteArray hostKeys;
    for (const QString& type : options.hostKeyTypes) {
        const QString file = path(QStringLiteral("host_") + type);
        // An empty -N argument gives a host key without a passphrase; each type adds its own
        // HostKey line.
        if (run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), type, QStringLiteral("-N"),
                                               QString(), QStringLiteral("-C"), QString(),
                                               QStringLiteral("-f"), file})
            != 0) {
            m_problem = QStringLiteral("ssh-keygen -t %1 failed").arg(type);
            return false;
        }
        hostKeys += "HostKey " + QFile::encodeName(file) + '\n';
    }
    QDir().mkpath(QStringLiteral("/run/sshd")); // sshd's own empty folder for its unprivileged part
    // Up to five tries, each with a fresh port, because the port freePort found may be taken
    // before sshd binds it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        // PasswordAuthentication follows the options. StrictModes no lets sshd use key files in a
        // folder root made, ForceCommand internal-sftp keeps the account to SFTP, and AllowUsers
        // admits no other account.
        const QByteArray config =
            "ListenAddress 127.0.0.1:" + QByteArray::number(m_port) + "\n" + hostKeys
            + "PidFile none\n"
              "UsePAM no\n"
              "PermitRootLogin no\n"
              "PasswordAuthentication "
            + (options.passwordLogOn ? "yes" : "no")
            + "\n"
              "KbdInteractiveAuthentication no\n"
              "PubkeyAuthentication yes\n"
              "AuthorizedKeysFile "
            + QFile::encodeName(path(QStringLiteral("authorized_keys")))
            + "\n"
              "StrictModes no\n"
              "AllowUsers "
            + m_user.toLatin1()
            + "\n"
              "ForceCommand internal-sftp\n"
              "Subsystem sftp internal-sftp\n"
              "LogLevel VERBOSE\n"
              "MaxStartups 100\n";
        writeText(path(QStringLiteral("sshd_config")), config);
        // Only the last try's log is kept for the problem text.
        m_log.clear();
        // -D keeps sshd in the foreground as this QProcess's child, and -e sends its log to
        // stderr, which the loop below reads.
        m_sshd.start(Sshd, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                            path(QStringLiteral("sshd_config"))});
        QElapsedTimer clock;
        clock.start();
        // Waits up to 20 s for the ready line, reading stderr every 100 ms; a daemon that exits
        // ends the wait early.
        while (clock.elapsed() < 20000 && m_sshd.state() != QProcess::NotRunning) {
            m_sshd.waitForReadyRead(100);
            m_log += m_sshd.readAllStandardError();
            if (m_log.contains("Server listening on"))
                return true;
        }
        m_sshd.kill();
        m_sshd.waitForFinished(5000);
    }
    m_problem = QStringLiteral("sshd did not start: ") + QString::fromLocal8Bit(m_log);
    return false;
}

QString SshServer::keyscan(const QString& name, const QStringList& options) const {
    QByteArray found;
    // The exit code is not checked; when the scan fails, found stays empty and so does the file.
    run(QStringLiteral("ssh-keyscan"),
        QStringList{QStringLiteral("-p"), QString::number(m_port)} + options + QStringList{QStringLiteral("127.0.0.1")},
        {}, &found);
    writeText(path(name), found);
    return path(name);
}

void SshServer::recordWithSsh(const QString& knownHosts, const QStringList& options) const {
    // -F /dev/null and GlobalKnownHostsFile=/dev/null leave out the machine's own ssh settings and
    // known hosts; accept-new records an unknown key without asking.
    QStringList arguments{QStringLiteral("-F"), QStringLiteral("/dev/null"),
                          QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                          QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=accept-new"),
                          QStringLiteral("-o"), QStringLiteral("HashKnownHosts=yes"),
                          QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + knownHosts,
                          QStringLiteral("-o"), QStringLiteral("GlobalKnownHostsFile=/dev/null"),
                          QStringLiteral("-o"), QStringLiteral("PubkeyAuthentication=no"),
                          QStringLiteral("-o"), QStringLiteral("PasswordAuthentication=no"),
                          QStringLiteral("-o"), QStringLiteral("KbdInteractiveAuthentication=no"),
                          QStringLiteral("-p"), QString::number(m_port)};
    for (const QString& option : options)
        arguments << QStringLiteral("-o") << option;
    // The log-on fails (no way to log on is offered); the key is on file by then.
    run(QStringLiteral("ssh"), arguments + QStringList{m_user + QStringLiteral("@127.0.0.1"), QStringLiteral("true")});
}

QString SshServer::addUserKey(const QString& name, const QString& type, const QString& passphrase) {
    const QString file = path(name);
    // ssh-keygen writes file and file.pub. When the public half cannot be opened, nothing is
    // appended, but the path is still returned.
    run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), type, QStringLiteral("-N"),
                                       passphrase, QStringLiteral("-C"), name, QStringLiteral("-f"), file});
    QFile publicKey(file + QStringLiteral(".pub"));
    QFile allowed(path(QStringLiteral("authorized_keys")));
    if (publicKey.open(QIODevice::ReadOnly) && allowed.open(QIODevice::Append))
        allowed.write(publicKey.readAll());
    return file;
}

} // namespace brl::test
