#pragma once

#include <QString>
#include <QTemporaryDir>

namespace brl::test {

// A PostgreSQL server of its own for one test program: a cluster made by initdb in a
// temporary folder, listening on a free port of 127.0.0.1 only, with one account that logs
// on by password over loopback. Stopped and removed again when the fixture goes, whatever the
// test's outcome. The server refuses to run as root: under root the cluster belongs to the
// `postgres` account Debian's package makes and its programs run as that account. Needs
// Debian's postgresql-15; nothing of the machine's own cluster is used or changed.
class PgCluster {
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // Why no server can be started on this machine (the package missing); empty when one can.
    static QString unavailable();

    // Why this server did not start; empty when it runs.
    const QString& problem() const { return m_problem; }
    int port() const { return m_port; }
    const QString& user() const { return m_user; }
    const QString& password() const { return m_password; }

    // A new empty database; its URL (with the password in it).
    QString newDatabase();
    // The URL of a database of this server, with the password.
    QString url(const QString& database) const;
    // What the server logged so far, for a failing test's message.
    QString log() const;

private:
    bool start();
    void watchOverServer(const QString& data) const;
    // Runs one of the server's programs (as the `postgres` account under root); its exit code.
    int runTool(const QString& tool, const QStringList& arguments,
                QByteArray* output = nullptr) const;

    QTemporaryDir m_dir;
    QString m_user = QStringLiteral("brl");
    QString m_password;
    int m_port = 0;
    int m_databases = 0;
    bool m_running = false;
    QString m_problem;
};

// The server a test program runs its stores on: none (the table files) unless the program
// was started with BRL_TEST_BACKEND=server, then one cluster for the whole program, started
// at the first call. A server that cannot start ends the program with the reason.
PgCluster* serverForTests();

// Registers the program's test object to run on both backends; see tests/CMakeLists.txt.
inline constexpr auto TestBackendVariable = "BRL_TEST_BACKEND";

} // namespace brl::test
