// The kill harness that the crash tests of every job stand on: a job is cut exactly before the
// file call asked for, and the start job opens a fresh data folder.
#include "KillHarness.h"
#include "TestFolder.h"

#include <QFileInfo>
#include <QTest>

using namespace brl::test;

class TestKillHarness : public QObject {
    Q_OBJECT

private slots:
    // traceJob lists the file calls the selftest job makes on paths containing "target", here a
    // rename and then an unlink, and runJob with a number cuts the job just before that call. So
    // each kill point shows the state between two steps.
    void tracesAndKillsAtEachCall() {
        TestFolder folder;
        const QString target = folder.path(QStringLiteral("app/target"));
        // Each run moves or removes these files, so every case starts again from no target, no
        // target.new and an existing target.old.
        const auto reset = [&] {
            QFile::remove(target);
            QFile::remove(target + QStringLiteral(".new"));
            folder.writeFile(QStringLiteral("app/target.old"), "old");
        };
        reset();
        const QStringList calls = traceJob({QStringLiteral("selftest"), target}, QStringLiteral("target"));
        QCOMPARE(calls.size(), 2);
        QVERIFY(calls[0].startsWith(QStringLiteral("rename")));
        QVERIFY(calls[1].startsWith(QStringLiteral("unlink")));

        reset();
        // Cut before call 1, the rename has not happened: target.new is still there and target is
        // not.
        JobRun run = runJob({QStringLiteral("selftest"), target}, 1, QStringLiteral("target"));
        QVERIFY2(run.killed, qPrintable(run.output));
        QVERIFY(QFileInfo::exists(target + QStringLiteral(".new")));
        QVERIFY(!QFileInfo::exists(target));

        reset();
        // Cut before call 2, the rename is done but the unlink is not, so target and target.old
        // both exist.
        run = runJob({QStringLiteral("selftest"), target}, 2, QStringLiteral("target"));
        QVERIFY(run.killed);
        QVERIFY(QFileInfo::exists(target));
        QVERIFY(QFileInfo::exists(target + QStringLiteral(".old")));

        reset();
        // With no kill number the job runs to its end and exits 0, and the unlink has removed
        // target.old.
        run = runJob({QStringLiteral("selftest"), target});
        QVERIFY(!run.killed);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".old")));
    }

    void startOpensAFreshDataFolder() {
        TestFolder folder;
        const JobRun run = runJob({QStringLiteral("start")});
        QVERIFY2(!run.killed && run.exitCode == 0, qPrintable(run.output));
        // The start job is seen to have made the fresh folder's table files by the item table's
        // file appearing under TablesDir.
        QVERIFY(QFileInfo::exists(folder.dirs().TablesDir + QStringLiteral("IvDetail.db")));
    }
};

QTEST_GUILESS_MAIN(TestKillHarness)
#include "tst_killharness.moc"
