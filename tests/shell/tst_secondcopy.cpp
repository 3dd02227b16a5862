// The program itself, started twice: the second copy of the same user asks the first to come
// forward and ends without a window of its own; another user's copy starts as usual.
#include "TestFolder.h"

#include "shell/SingleInstance.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using brl::test::TestFolder;

namespace {

// The environment of a copy started by the given user, with that user's runtime folder.
QProcessEnvironment environmentOf(const QString& user, const QString& runtimeFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("USER"), user);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    return environment;
}

// Waits until a copy answers on its channel.
bool answers(const QString& serverName) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000) {
        QLocalSocket probe;
        probe.connectToServer(serverName);
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(100);
    }
    return false;
}

} // namespace

class TestSecondCopy : public QObject {
    Q_OBJECT

private slots:
    void secondCopyEndsAtOnceAnotherUsersStarts();
};

void TestSecondCopy::secondCopyEndsAtOnceAnotherUsersStarts() {
    TestFolder folder;
    QTemporaryDir aliceRuntime, bobRuntime;
    const QString alice = QStringLiteral("alice");
    const QString bob = QStringLiteral("bob");

    QProcess first;
    first.setProcessEnvironment(environmentOf(alice, aliceRuntime.path()));
    first.start(QStringLiteral(BRLMB_PROGRAM), {});
    QVERIFY(first.waitForStarted());
    QVERIFY(answers(
        brl::singleInstancePlace(QLatin1String(brl::SingleInstanceName), aliceRuntime.path(), alice)
            .serverName));

    // The same user again: the first comes forward, the second ends at once.
    QProcess second;
    second.setProcessEnvironment(environmentOf(alice, aliceRuntime.path()));
    second.start(QStringLiteral(BRLMB_PROGRAM), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running); // the first copy goes on

    // Another user on the same machine starts a copy of his own.
    QProcess other;
    other.setProcessEnvironment(environmentOf(bob, bobRuntime.path()));
    other.start(QStringLiteral(BRLMB_PROGRAM), {});
    QVERIFY(other.waitForStarted());
    QVERIFY(answers(
        brl::singleInstancePlace(QLatin1String(brl::SingleInstanceName), bobRuntime.path(), bob)
            .serverName));
    QCOMPARE(other.state(), QProcess::Running);
    QCOMPARE(first.state(), QProcess::Running);

    other.kill();
    other.waitForFinished();
    first.kill();
    first.waitForFinished();
}

QTEST_GUILESS_MAIN(TestSecondCopy)
#include "tst_secondcopy.moc"
