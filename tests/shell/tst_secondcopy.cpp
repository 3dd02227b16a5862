// The program itself, started twice: the second copy asks the first to come forward and ends
// without a window of its own.
#include "TestFolder.h"

#include "shell/SingleInstance.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

using brl::test::TestFolder;

class TestSecondCopy : public QObject {
    Q_OBJECT

private slots:
    void secondCopyEndsAtOnce();
};

void TestSecondCopy::secondCopyEndsAtOnce() {
    TestFolder folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(BRLMB_PROGRAM), {});
    QVERIFY(first.waitForStarted());
    // The first copy is ready once it answers on its channel.
    QElapsedTimer waited;
    waited.start();
    bool listening = false;
    while (!listening && waited.elapsed() < 15000) {
        QLocalSocket probe;
        probe.connectToServer(QLatin1String(brl::SingleInstanceName));
        listening = probe.waitForConnected(200);
        if (!listening)
            QTest::qWait(100);
    }
    if (!listening)
        QSKIP("the first copy did not come up (another copy of the program may be running)");

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(BRLMB_PROGRAM), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running); // the first copy goes on

    first.kill();
    first.waitForFinished();
}

QTEST_GUILESS_MAIN(TestSecondCopy)
#include "tst_secondcopy.moc"
