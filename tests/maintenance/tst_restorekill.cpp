// A restore killed at each of its file steps, then the program's next start: the data folder is
// wholly the archive's or wholly as it was, nothing of the restore is left behind, and the
// clerk is told which. The start itself is killed too, and started again.
#include "KillHarness.h"
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"

#include "maintenance/RestoreSwap.h"
#include "maintenance/ZipBackup.h"
#include "shell/BR_Main.h"
#include "shell/QelRegistry.h"
#include "store/DM1.h"
#include "store/TableFiles.h"
#include "toolkit/core/Log.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

using namespace brl;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;

namespace {

using Snapshot = QMap<QString, QByteArray>;

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Every file of the data folder and the shared data folder with a digest of its content; the
// logs and the day of the last page check, which a start writes, left out.
Snapshot snapshot(const TestFolder& folder) {
    Snapshot files;
    for (const QString& top : {QStringLiteral("app"), QStringLiteral("shared")}) {
        QDirIterator it(folder.path(top), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QDir(folder.path()).relativeFilePath(path);
            if (name.startsWith(QLatin1String("app/LOGS/")) ||
                name == QLatin1String("app/") + QLatin1String(TableFiles::CheckStateFile))
                continue;
            files.insert(name, QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1));
        }
    }
    return files;
}

void copyTree(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else if (!QFile::copy(path, target))
            qFatal("cannot copy %s", qPrintable(path));
    }
}

// The data folder and the shared data folder kept aside and put back.
struct Saved {
    QTemporaryDir dir;
    void keep(const TestFolder& folder) {
        for (const QString& top : {QStringLiteral("app"), QStringLiteral("shared")})
            copyTree(folder.path(top), dir.filePath(top));
    }
    void putBack(const TestFolder& folder) const {
        for (const QString& top : {QStringLiteral("app"), QStringLiteral("shared")})
            copyTree(dir.filePath(top), folder.path(top));
    }
};

void addItems(const QString& prefix, int count) {
    TDM1 dm(workingDirs().AppDir, workingDirs().TablesDir);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        qFatal("tables do not open");
    SQLite::Database& db = dm.db();
    SQLite::Transaction transaction(db);
    db.exec("INSERT INTO IvTplate (IvDescription, IvType) VALUES ('PLATES', 'D')");
    db.exec("INSERT INTO BRDealer (Name) VALUES ('Dealer')");
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat) VALUES (1, ?, 'A')");
    SQLite::Statement history(db, "INSERT INTO IvHistry (IvDetailID, IvNewStat, IvAction) VALUES (?, 'A', 'R')");
    for (int i = 0; i < count; ++i) {
        item.bind(1, QStringLiteral("%1%2").arg(prefix).arg(i, 6, 10, QLatin1Char('0')).toStdString());
        item.exec();
        item.reset();
        history.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
        history.exec();
        history.reset();
    }
    transaction.commit();
    dm.CloseInventoryTables();
    dm.CloseProfileTables();
}

bool tablesOpen() {
    TDM1 dm(workingDirs().AppDir, workingDirs().TablesDir);
    const bool open = dm.OpenProfileTables() && dm.OpenInventoryTables();
    dm.CloseInventoryTables();
    dm.CloseProfileTables();
    return open;
}

} // namespace

class TestRestoreKill : public QObject {
    Q_OBJECT
private slots:
    void init();
    void killedAtEveryStepThenStarted();
    void startKilledToo();
    void startTellsTheClerk();

private:
    // Runs the restore killed at its n-th file step; false when it was not killed.
    bool restoreKilledAt(int n);
    // The state after the next start's recovery must be one of the two, and said so.
    void checkRecovered(const RestoreRecovery& recovery, int n);

    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<Saved> m_before;
    QString m_archive;
    Snapshot m_old, m_new;
    int m_steps = 0;
};

// The archive holds one state; the data folder has moved on since: more items, another
// shipments file, no order file (so the restore puts one where there was none), a file the
// archive does not know.
void TestRestoreKill::init() {
    m_folder = std::make_unique<TestFolder>();
    addItems(QStringLiteral("ARC"), 40);
    writeFile(workingDirs().ReportsDir + QLatin1String("BRINVOrder"), "orders of the archive\r\n");
    writeFile(workingDirs().ReportsDir + QLatin1String("BRINVShip"), "shipments of the archive\r\n");
    writeFile(machineSettingsFile(), "[Software]\nShipdays=12\n");
    m_archive = m_folder->path(QStringLiteral("friday.zip"));
    const ZipResult made = BackupTo(m_archive, BackupPlaces::of(workingDirs(), machineSettingsFile()), {});
    QVERIFY2(made, qPrintable(made.detail));

    addItems(QStringLiteral("NOW"), 25);
    QVERIFY(QFile::remove(workingDirs().ReportsDir + QLatin1String("BRINVOrder")));
    writeFile(workingDirs().ReportsDir + QLatin1String("BRINVShip"), "shipments since\r\n");
    writeFile(machineSettingsFile(), "[Software]\nShipdays=3\n");
    writeFile(workingDirs().TablesDir + QLatin1String("Notes.txt"), "not in the archive");
    m_before = std::make_unique<Saved>();
    m_before->keep(*m_folder);
    m_old = snapshot(*m_folder);

    const brl::test::JobRun whole = brl::test::runJob({QStringLiteral("restore"), m_archive});
    QVERIFY2(!whole.killed && whole.exitCode == 0, qPrintable(whole.output));
    m_new = snapshot(*m_folder);
    QVERIFY(m_new != m_old);
    QCOMPARE(m_new.value(QStringLiteral("app/REPORTS/BRINVOrder")),
             QCryptographicHash::hash("orders of the archive\r\n", QCryptographicHash::Sha1));
    m_before->putBack(*m_folder);
    QCOMPARE(snapshot(*m_folder), m_old);
    m_steps = static_cast<int>(brl::test::traceJob({QStringLiteral("restore"), m_archive}).size());
    m_before->putBack(*m_folder);
    // Each file steps aside and its copy moves in: at least two steps a file.
    QVERIFY2(m_steps > 2 * 14, qPrintable(QString::number(m_steps)));
}

bool TestRestoreKill::restoreKilledAt(int n) {
    m_before->putBack(*m_folder);
    return brl::test::runJob({QStringLiteral("restore"), m_archive}, n).killed;
}

void TestRestoreKill::checkRecovered(const RestoreRecovery& recovery, int n) {
    const Snapshot now = snapshot(*m_folder);
    const QString at = QStringLiteral("killed at step %1").arg(n);
    if (now == m_new) {
        QVERIFY2(recovery.outcome == RestoreRecovery::Outcome::Finished, qPrintable(at));
        QVERIFY2(recovery.message.contains(QLatin1String("finished")), qPrintable(at));
    } else {
        QVERIFY2(now == m_old, qPrintable(at + QLatin1String(": neither the archive nor the old state")));
        QVERIFY2(recovery.outcome == RestoreRecovery::Outcome::RolledBack, qPrintable(at));
        QVERIFY2(recovery.message.contains(QLatin1String("as they were before")), qPrintable(at));
    }
    QVERIFY2(recovery.message.contains(QDir::toNativeSeparators(m_archive)), qPrintable(at));
}

void TestRestoreKill::killedAtEveryStepThenStarted() {
    int finished = 0, undone = 0;
    for (int n = 1; n <= m_steps; ++n) {
        QVERIFY2(restoreKilledAt(n), qPrintable(QString::number(n)));
        const RestoreRecovery recovery = RecoverInterruptedRestore(workingDirs());
        checkRecovered(recovery, n);
        (recovery.outcome == RestoreRecovery::Outcome::Finished ? finished : undone)++;
        // Nothing is left to do at the start after that, and the log-on opens the tables.
        QCOMPARE(RecoverInterruptedRestore(workingDirs()).outcome, RestoreRecovery::Outcome::Nothing);
        QVERIFY(tablesOpen());
    }
    QVERIFY(finished > 0 && undone > 0);
}

// The start that puts a cut-off restore right is killed at each of its own steps; the start
// after it still ends wholly in one state.
void TestRestoreKill::startKilledToo() {
    for (const int n : {m_steps / 3, m_steps / 2, (2 * m_steps) / 3, m_steps - 1}) {
        QVERIFY(restoreKilledAt(n));
        Saved cut;
        cut.keep(*m_folder);
        const int startSteps = static_cast<int>(brl::test::traceJob({QStringLiteral("start")}).size());
        QVERIFY(startSteps > 0);
        for (int m = 1; m <= startSteps; ++m) {
            cut.putBack(*m_folder);
            QVERIFY(brl::test::runJob({QStringLiteral("start")}, m).killed);
            const RestoreRecovery recovery = RecoverInterruptedRestore(workingDirs());
            const Snapshot now = snapshot(*m_folder);
            QVERIFY2(now == m_old || now == m_new,
                     qPrintable(QStringLiteral("restore killed at %1, start at %2").arg(n).arg(m)));
            QVERIFY(recovery.outcome != RestoreRecovery::Outcome::Failed);
        }
    }
}

// The program's start tells the clerk what became of the restore and writes it to the
// backup/restore history, before the log-on opens a table.
void TestRestoreKill::startTellsTheClerk() {
    QVERIFY(restoreKilledAt(m_steps / 2));
    {
        ScriptedMessageBoxes boxes;
        TMain main;
        QVERIFY(main.initialise());
        const QStringList told = boxes.texts(ScriptedMessageBoxes::Kind::Information);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.front().startsWith(QLatin1String("The restore from ")), qPrintable(told.front()));
        QVERIFY(QString::fromLocal8Bit(readFile(logFileFor(LogKind::Restore))).contains(told.front()));
    }
    // A record that cannot be read: the program does not go on to the tables.
    writeFile(workingDirs().AppDir + QLatin1String(RestoreIntentFile), "garbled");
    ScriptedMessageBoxes boxes;
    TMain main;
    QVERIFY(!main.initialise());
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error).size(), 1);
    QVERIFY(QFileInfo::exists(workingDirs().AppDir + QLatin1String(RestoreIntentFile)));
}

QTEST_MAIN(TestRestoreKill)
#include "tst_restorekill.moc"
