#include "PgCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>

#include <libpq-fe.h>

#include <pwd.h>
#include <unistd.h>

namespace brl::test {

namespace {

const QString BinDir = QStringLiteral("/usr/lib/postgresql/15/bin/");

bool runningAsRoot() {
    return ::geteuid() == 0;
}

// Port 0 lets the system pick a free port. The probe closes on return, so the port is only known
// to be free at that moment; 0 comes back when listening fails.
int freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Gives a path and everything under it to an account.
void giveTo(const QString& path, const passwd* account) {
    QProcess::execute(QStringLiteral("chown"),
                      {QStringLiteral("-R"),
                       QStringLiteral("%1:%2").arg(account->pw_uid).arg(account->pw_gid), path});
}

// Runs one statement on a database of the server; empty text when it worked.
QString runSql(const QString& url, const QString& sql) {
    // The connection is finished on every path, even when it did not open. A statement counts as
    // working whether it returns no rows or some rows.
    PGconn* conn = PQconnectdb(url.toUtf8().constData());
    QString problem;
    if (PQstatus(conn) != CONNECTION_OK) {
        problem = QString::fromUtf8(PQerrorMessage(conn));
    } else {
        PGresult* r = PQexec(conn, sql.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            problem = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
    }
    PQfinish(conn);
    return problem;
}

} // namespace

QString PgCluster::unavailable() {
    if (!QFileInfo::exists(BinDir + QStringLiteral("initdb")) ||
        !QFileInfo::exists(BinDir + QStringLiteral("pg_ctl")))
        return QStringLiteral("PostgreSQL 15 is not installed (scripts/setup.sh installs it)");
    // initdb and the server refuse to run as root, so under root every tool goes through runuser
    // as the postgres account, which must exist.
    if (runningAsRoot() && !::getpwnam("postgres"))
        return QStringLiteral("running as root and there is no postgres account to run the "
                              "server as");
    return {};
}

PgCluster::PgCluster() {
    m_problem = unavailable();
    if (!m_problem.isEmpty())
        return;
    if (!m_dir.isValid()) {
        m_problem = QStringLiteral("no temporary folder");
        return;
    }
    // The password is a random 64-bit number written in base 36; it reaches initdb through a file
    // and goes into every url.
    m_password = QString::number(QRandomGenerator::global()->generate64(), 36);
    if (!start() && m_problem.isEmpty())
        m_problem = QStringLiteral("the server did not start: ") + log();
}

PgCluster::~PgCluster() {
    // Only a server that start() got running is stopped, in immediate mode, waiting until it is
    // down.
    if (m_running)
        runTool(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                 QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    // QTemporaryDir removes the folder (root may remove the postgres account's files).
}

int PgCluster::runTool(const QString& tool, const QStringList& arguments,
                       QByteArray* output) const {
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (runningAsRoot())
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--"), BinDir + tool} +
                          arguments);
    else
        process.start(BinDir + tool, arguments);
    // Returns -1 when the tool does not start within 10 seconds, does not end within 2 minutes (it
    // is killed then), or crashes. Otherwise it returns the exit code, with the merged output when
    // asked for.
    if (!process.waitForStarted(10000))
        return -1;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool PgCluster::start() {
    const QString data = m_dir.filePath(QStringLiteral("data"));
    const QString passwordFile = m_dir.filePath(QStringLiteral("password"));
    {
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(m_password.toUtf8() + '\n');
    }
    // Under root the folder, password file included, goes to postgres first, since initdb runs as
    // that account and must read the file and write the data folder.
    if (runningAsRoot())
        giveTo(m_dir.path(), ::getpwnam("postgres"));

    QByteArray output;
    // Passwords on loopback, the socket folder for nobody: only TCP on 127.0.0.1 is used.
    if (runTool(QStringLiteral("initdb"),
                {QStringLiteral("-D"), data, QStringLiteral("-U"), m_user,
                 QStringLiteral("--pwfile=") + passwordFile,
                 QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("--auth-local=reject"),
                 QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C"),
                 QStringLiteral("--no-sync")},
                &output) != 0) {
        m_problem = QStringLiteral("initdb failed: ") + QString::fromUtf8(output);
        return false;
    }
    // The password file is only needed by initdb and is removed straight after.
    QFile::remove(passwordFile);

    // The chosen port can be taken before the server binds it, so up to three ports are tried. The
    // last pg_ctl output and the server log go into the problem.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freePort();
        const QString options =
            QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -c unix_socket_directories='%2' "
                           "-c fsync=off -c synchronous_commit=off -c full_page_writes=off "
                           "-c max_connections=40")
                .arg(m_port)
                .arg(m_dir.path());
        if (runTool(QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), data, QStringLiteral("-l"),
                     m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                     QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                     QStringLiteral("start")},
                    &output) == 0) {
            m_running = true;
            watchOverServer(data);
            return true;
        }
    }
    m_problem =
        QStringLiteral("pg_ctl could not start the server: ") + QString::fromUtf8(output) + log();
    return false;
}

void PgCluster::watchOverServer(const QString& data) const {
    // A test program that crashes or is killed runs no destructor: a watcher stops its server
    // once the program is gone.
    const QString script =
        QStringLiteral("while [ -d /proc/%1 ]; do sleep 1; done; %2pg_ctl -D '%3' -m immediate "
                       "stop >/dev/null 2>&1")
            .arg(QCoreApplication::applicationPid())
            .arg(BinDir, data);
    // The watcher is detached so it outlives this process; under root it runs as postgres, the
    // account that owns the data folder.
    if (runningAsRoot())
        QProcess::startDetached(QStringLiteral("runuser"),
                                {QStringLiteral("-u"), QStringLiteral("postgres"),
                                 QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                                 script});
    else
        QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script});
}

QString PgCluster::url(const QString& database) const {
    return QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4?sslmode=disable")
        .arg(m_user, m_password)
        .arg(m_port)
        .arg(database);
}

QString PgCluster::newDatabase() {
    // Databases are numbered brl1, brl2 and so on within the cluster and are created through the
    // postgres database. A failure ends the test program.
    const QString name = QStringLiteral("brl%1").arg(++m_databases);
    const QString problem =
        runSql(url(QStringLiteral("postgres")), QStringLiteral("CREATE DATABASE %1").arg(name));
    if (!problem.isEmpty())
        qFatal("cannot make a database: %s", qPrintable(problem));
    return url(name);
}

PgCluster* serverForTests() {
    // Only when the test backend variable says "server". The cluster is made on the first such
    // call and shared after that; a cluster that could not start ends the test program.
    if (qEnvironmentVariable(TestBackendVariable) != QLatin1String("server"))
        return nullptr;
    static PgCluster cluster;
    if (!cluster.problem().isEmpty())
        qFatal("no database server for the tests: %s", qPrintable(cluster.problem()));
    return &cluster;
}

QString PgCluster::log() const {
    QFile file(m_dir.filePath(QStringLiteral("server.log")));
    // Empty when the log cannot be read, e.g. when the server was never started.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace brl::test
