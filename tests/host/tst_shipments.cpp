// Sending the shipments file once: the snapshot moved aside, what a send cut off at each of its
// file steps leaves and how the next start or exchange finishes it, two copies at once, and the
// ledger that drops records already sent after a restore. The host here is a folder: what
// matters is which bytes reach it, and how often.
#include "host/core/ShipmentLedger.h"
#include "inventory/core/ShipmentRecords.h"

#include "KillHarness.h"
#include "TestFolder.h"

#include "toolkit/core/Progress.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace brl;
using namespace brl::test;

namespace {

QByteArray line(char c) { return QByteArray(143, c) + " \r\n"; }

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Keeps every file it is given, in order; fails when told to.
struct Host {
    QList<QByteArray> received;
    bool refuse = false;
    ShipmentPut put() {
        return [this](const QString& path, QString& failure) {
            if (refuse) {
                failure = QStringLiteral("the host refused");
                return false;
            }
            received << readAll(path);
            return true;
        };
    }
};

} // namespace

class TestShipments : public QObject {
    Q_OBJECT

private slots:
    void sendTakesSnapshotAndRecordsIt();
    void cutOffSendIsFinishedOnce_data();
    void cutOffSendIsFinishedOnce();
    void failedSendPutsRecordsBack();
    void appendWaitsWhileFileMovesAside();
    void restoreDropsRecordsAlreadySent();
    void sendKilledAtEachStepReachesHostOnce();
};

void TestShipments::sendTakesSnapshotAndRecordsIt() {
    TestFolder folder;
    const WorkingDirs& dirs = folder.dirs();
    const QString ship = dirs.ReportsDir + "BRINVShip";
    writeAll(ship, line('A') + line('B'));
    QVERIFY(ShipmentsWaiting(dirs));
    QString sentFrom;
    // A record appended while the file is on its way lands in a new file under the live name.
    const ShipmentSendOutcome outcome = SendShipmentsFile(dirs, [&](const QString& path, QString&) {
        sentFrom = QFileInfo(path).fileName();
        ShipmentAppend late(dirs.ReportsDir, {QString(143, QLatin1Char('C')) + QLatin1Char(' ')});
        return readAll(path) == line('A') + line('B');
    });
    QCOMPARE(outcome.result, ShipmentSendOutcome::Result::Sent);
    QCOMPARE(outcome.records, 2);
    QCOMPARE(sentFrom, QLatin1String(ShipmentsSendingFile));
    QCOMPARE(readAll(ship), line('C'));
    QVERIFY(!QFileInfo::exists(dirs.ReportsDir + QLatin1String(ShipmentsSendingFile)));
    QVERIFY(QFileInfo::exists(dirs.LogsDir + QLatin1String(ShipmentLedgerFile)));

    // Nothing to send: the put is not called.
    QVERIFY(QFile::remove(ship));
    QVERIFY(!ShipmentsWaiting(dirs));
    Host host;
    QCOMPARE(SendShipmentsFile(dirs, host.put()).result, ShipmentSendOutcome::Result::NothingToSend);
    QVERIFY(host.received.isEmpty());
}

// The files a send cut off at one of its steps leaves (snapshot aside, records appended since,
// a join of the two under way), and what the shipments file must hold once it is finished.
void TestShipments::cutOffSendIsFinishedOnce_data() {
    QTest::addColumn<QByteArray>("aside");
    QTest::addColumn<QByteArray>("joining");
    QTest::addColumn<QByteArray>("live");
    QTest::addColumn<bool>("ledgerKnowsAside");
    QTest::addColumn<QByteArray>("after");
    const QByteArray none;
    QTest::newRow("moved aside, not sent") << line('A') + line('B') << none << none << false
                                           << line('A') + line('B');
    QTest::newRow("moved aside, appended since") << line('A') + line('B') << none << line('C')
                                                 << false << line('A') + line('B') + line('C');
    QTest::newRow("sent and recorded, not removed") << line('A') + line('B') << none << line('C')
                                                    << true << line('C');
    QTest::newRow("giving back: appended records set apart")
        << line('A') + line('B') << line('C') << line('D') << false
        << line('A') + line('B') + line('C') + line('D');
    QTest::newRow("giving back: joined, not yet removed")
        << line('A') + line('B') + line('C') << line('C') << none << false
        << line('A') + line('B') + line('C');
}

void TestShipments::cutOffSendIsFinishedOnce() {
    QFETCH(QByteArray, aside);
    QFETCH(QByteArray, joining);
    QFETCH(QByteArray, live);
    QFETCH(bool, ledgerKnowsAside);
    QFETCH(QByteArray, after);
    TestFolder folder;
    const WorkingDirs& dirs = folder.dirs();
    const QString ship = dirs.ReportsDir + "BRINVShip";
    Host host;
    if (ledgerKnowsAside) {
        // The host had it and the ledger says so; only the removal was cut off.
        writeAll(ship, aside);
        QCOMPARE(SendShipmentsFile(dirs, host.put()).result, ShipmentSendOutcome::Result::Sent);
    }
    const QList<QByteArray> before = host.received;
    writeAll(dirs.ReportsDir + QLatin1String(ShipmentsSendingFile), aside);
    if (!joining.isEmpty())
        writeAll(dirs.ReportsDir + QLatin1String(ShipmentsJoiningFile), joining);
    if (!live.isEmpty())
        writeAll(ship, live);

    // The next start finishes it without sending anything...
    QVERIFY(FinishShipmentSend(dirs));
    QCOMPARE(host.received, before);
    QCOMPARE(readAll(ship), after);
    QCOMPARE(QDir(dirs.ReportsDir).entryList(QDir::Files | QDir::Hidden), QStringList{"BRINVShip"});
    QVERIFY(!FinishShipmentSend(dirs));
    // ...and the next exchange sends each record once.
    QCOMPARE(SendShipmentsFile(dirs, host.put()).result, ShipmentSendOutcome::Result::Sent);
    QCOMPARE(host.received, before + QList<QByteArray>{after});
    QVERIFY(!ShipmentsWaiting(dirs));

    // The exchange alone, without the start's tidy-up, comes to the same.
    TestFolder again;
    Host other;
    if (ledgerKnowsAside) {
        writeAll(again.dirs().ReportsDir + "BRINVShip", aside);
        SendShipmentsFile(again.dirs(), other.put());
    }
    writeAll(again.dirs().ReportsDir + QLatin1String(ShipmentsSendingFile), aside);
    if (!joining.isEmpty())
        writeAll(again.dirs().ReportsDir + QLatin1String(ShipmentsJoiningFile), joining);
    if (!live.isEmpty())
        writeAll(again.dirs().ReportsDir + "BRINVShip", live);
    QCOMPARE(SendShipmentsFile(again.dirs(), other.put()).result, ShipmentSendOutcome::Result::Sent);
    QCOMPARE(other.received.last(), after);
    QVERIFY(!ShipmentsWaiting(again.dirs()));
}

void TestShipments::failedSendPutsRecordsBack() {
    TestFolder folder;
    const WorkingDirs& dirs = folder.dirs();
    const QString ship = dirs.ReportsDir + "BRINVShip";
    writeAll(ship, line('A'));
    // The host refuses, and meanwhile another record is appended: both wait, in order.
    const ShipmentSendOutcome failed = SendShipmentsFile(dirs, [&](const QString&, QString& failure) {
        ShipmentAppend late(dirs.ReportsDir, {QString(143, QLatin1Char('B')) + QLatin1Char(' ')});
        failure = QStringLiteral("the host refused");
        return false;
    });
    QCOMPARE(failed.result, ShipmentSendOutcome::Result::Failed);
    QCOMPARE(failed.failure, QStringLiteral("the host refused"));
    QCOMPARE(readAll(ship), line('A') + line('B'));
    QCOMPARE(QDir(dirs.ReportsDir).entryList(QDir::Files | QDir::Hidden), QStringList{"BRINVShip"});
    // A cancel (thrown through the put) does the same.
    QVERIFY_THROWS_EXCEPTION(Cancelled, SendShipmentsFile(dirs, [](const QString&, QString&) -> bool {
        throw Cancelled();
    }));
    QCOMPARE(readAll(ship), line('A') + line('B'));
    // Another copy sending: nothing moves.
    QLockFile other(dirs.ReportsDir + QLatin1String(ShipmentsSendLockFile));
    QVERIFY(other.tryLock(0));
    Host host;
    const ShipmentSendOutcome busy = SendShipmentsFile(dirs, host.put());
    QCOMPARE(busy.result, ShipmentSendOutcome::Result::Busy);
    QVERIFY(busy.failure.startsWith(QLatin1String("Another copy of the program")));
    QVERIFY(host.received.isEmpty());
    QCOMPARE(readAll(ship), line('A') + line('B'));
}

void TestShipments::appendWaitsWhileFileMovesAside() {
    TestFolder folder;
    const WorkingDirs& dirs = folder.dirs();
    writeAll(dirs.ReportsDir + "BRINVShip", line('A'));
    // An append whose own commit is still pending holds the file: the send waits for it and
    // takes its record along.
    std::atomic<bool> appended = false;
    std::thread window([&] {
        ShipmentAppend append(dirs.ReportsDir, {QString(143, QLatin1Char('B')) + QLatin1Char(' ')});
        appended = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });
    while (!appended)
        std::this_thread::yield();
    Host host;
    QCOMPARE(SendShipmentsFile(dirs, host.put()).result, ShipmentSendOutcome::Result::Sent);
    window.join();
    QCOMPARE(host.received, QList<QByteArray>{line('A') + line('B')});
}

void TestShipments::restoreDropsRecordsAlreadySent() {
    TestFolder folder;
    const WorkingDirs& dirs = folder.dirs();
    const QString ship = dirs.ReportsDir + "BRINVShip";
    Host host;
    writeAll(ship, line('A') + line('B'));
    const QByteArray archived = readAll(ship); // what a backup made now holds
    SendShipmentsFile(dirs, host.put());
    writeAll(ship, line('A')); // the same record sent once more, later
    SendShipmentsFile(dirs, host.put());
    QCOMPARE(host.received.size(), 2);
    // A line cut short at the ledger's end (a crash while writing it) counts for nothing, and
    // the next line is not spoiled by it.
    const QString ledger = dirs.LogsDir + QLatin1String(ShipmentLedgerFile);
    const QByteArray hashOfC = QCryptographicHash::hash(QByteArray(143, 'C') + ' ', QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(32);
    {
        QFile file(ledger);
        QVERIFY(file.open(QIODevice::Append));
        file.write("S 2026-01-01T00:00:00Z 146 0123 " + hashOfC);
    }
    writeAll(ship, line('D'));
    SendShipmentsFile(dirs, host.put());

    // The restore brings back the archived file; a record never sent came with it too.
    writeAll(ship, archived + line('A') + line('C') + line('D'));
    QCOMPARE(DropSentShipmentRecords(dirs), 4); // A twice, B and D
    QCOMPARE(readAll(ship), line('C'));
    QCOMPARE(DropSentShipmentRecords(dirs), 0);
    // Nothing left unsent: the file goes.
    writeAll(ship, line('B'));
    QCOMPARE(DropSentShipmentRecords(dirs), 1);
    QVERIFY(!QFileInfo::exists(ship));
    QCOMPARE(DropSentShipmentRecords(dirs), 0);
}

// The send run as its own process and killed before each of its renames and removals; the
// next start and the next exchange then bring every record to the host exactly once.
void TestShipments::sendKilledAtEachStepReachesHostOnce() {
    TestFolder folder;
    const WorkingDirs& dirs = folder.dirs();
    const QString host = folder.path(QStringLiteral("host"));
    const QStringList send{QStringLiteral("send-shipments"), host};
    const auto fixture = [&] {
        QDir(host).removeRecursively();
        QDir().mkpath(host);
        for (const QString& name : QDir(dirs.ReportsDir).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dirs.ReportsDir + name);
        QFile::remove(dirs.LogsDir + QLatin1String(ShipmentLedgerFile));
        writeAll(dirs.ReportsDir + "BRINVShip", line('A') + line('B'));
    };
    const auto received = [&] {
        QByteArray all;
        for (const QString& name : QDir(host).entryList(QDir::Files, QDir::Name))
            all += readAll(host + QLatin1Char('/') + name);
        return all;
    };
    fixture();
    const QStringList calls = traceJob(send, QStringLiteral("BRINVShip"));
    QVERIFY2(calls.size() >= 2, qPrintable(calls.join(u'\n'))); // at least: aside, removed
    QCOMPARE(received(), line('A') + line('B'));
    for (int n = 1; n <= calls.size(); ++n) {
        fixture();
        const JobRun killed = runJob(send, n, QStringLiteral("BRINVShip"));
        QVERIFY2(killed.killed, qPrintable(QStringLiteral("%1: %2").arg(calls[n - 1], killed.output)));
        const JobRun start = runJob({QStringLiteral("start")});
        QVERIFY2(!start.killed && start.exitCode == 0, qPrintable(start.output));
        const JobRun again = runJob(send);
        QVERIFY2(!again.killed && again.exitCode == 0, qPrintable(again.output));
        QVERIFY2(received() == line('A') + line('B'), qPrintable(calls[n - 1]));
        QVERIFY(!ShipmentsWaiting(dirs));
    }
}

QTEST_MAIN(TestShipments)
#include "tst_shipments.moc"
