// Host-file jobs killed between any two of their file steps (and inside the table commit),
// then the program's recovery as the next log-on and the next import or exchange run it: every
// order file is imported exactly once, every status batch applied exactly once with its
// exceptions logged once, and a join of waiting and new orders keeps every line once.
#include "KillHarness.h"
#include "FileBytes.h"
#include "TestFolder.h"

#include "host/core/HostFiles.h"
#include "host/core/HostRecovery.h"
#include "host/core/StatusBatch.h"
#include "inventory/core/OrderImport.h"
#include "store/DM1.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"
#include "store/Query.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace brl;
using namespace brl::test;

namespace {

const QString Clerk = QStringLiteral("KILLTEST");
constexpr int OrderRecords = 20;
constexpr int BatchChanges = 150;
constexpr int BatchUnmatched = 3;

QString reports() { return workingDirs().ReportsDir; }
QString logs() { return workingDirs().LogsDir; }

// The tables of the test folder, open for as long as it lives.
struct Tables {
    TDM1 dm{workingDirs().AppDir, workingDirs().TablesDir};
    Tables() {
        if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
            qFatal("tables do not open");
    }
    int count(const QString& sql) {
        Query q(dm.connection(), sql);
        return q.next() ? q.integer(0) : -1;
    }
};

QByteArray orderRecord(const QString& cmf, int n) {
    QString r(OvraRecordSize, QLatin1Char(' '));
    WriteOvraField(r, 2, cmf);
    WriteOvraField(r, 3, QStringLiteral("PL1"));
    WriteOvraField(r, 4, QString::number(n));
    WriteOvraField(r, 11, QStringLiteral("PO%1").arg(n));
    WriteOvraField(r, 12, QStringLiteral("20261201"));
    return r.toLatin1();
}

// A dealer and a series, and an order file of 20 records, the one at `badLine` (from 1; 0 for
// none) naming a dealer nobody has. Answers the file's part from the bad record on.
QByteArray makeOrderFixture(int badLine) {
    {
        Tables t;
        DealerRow d;
        d.QelCode = QStringLiteral("CMF-A");
        d.Name = QStringLiteral("Alpha Motors");
        postRow(t.dm.connection(), d);
        TemplateRow s;
        s.IvDescription = QStringLiteral("PLATES");
        s.IvTagCode = QStringLiteral("PL1");
        t.dm.postTemplate(s);
    }
    QByteArray file, rest;
    for (int n = 1; n <= OrderRecords; ++n) {
        const QByteArray line =
            orderRecord(n == badLine ? QStringLiteral("NOBODY") : QStringLiteral("CMF-A"), n) + "\r\n";
        file += line;
        if (badLine && n >= badLine)
            rest += line;
    }
    writeAll(OrderFilePath(reports()), file);
    return rest;
}

// What the program does after a kill: the log-on finishes what was cut off, then the clerk's
// New Orders imports the order file while there is one.
void recoverAndImport() {
    Tables t;
    RecoverHostFiles(t.dm.connection(), reports(), logs());
    if (QFile::exists(OrderFilePath(reports())))
        ImportOrderFile(t.dm.connection(), reports());
}

int orderLines() {
    Tables t;
    return t.count(QStringLiteral("SELECT COUNT(*) FROM IvOrders"));
}

QByteArray batchRecord(const QString& serial) {
    QString r(OvraRecordSize, QLatin1Char(' '));
    WriteOvraField(r, 2, QStringLiteral("CMF-A"));
    WriteOvraField(r, 4, QStringLiteral("1"));
    WriteOvraField(r, 6, serial);
    WriteOvraField(r, 8, QStringLiteral("I"));
    WriteOvraField(r, 12, QStringLiteral("20260115"));
    return r.toLatin1();
}

// A dealer's group of 150 items on hand and a batch that reports each of them transmitted,
// with three records that match no item.
void makeBatchFixture() {
    {
        Tables t;
        DealerRow d;
        d.QelCode = QStringLiteral("CMF-A");
        d.Name = QStringLiteral("Alpha Motors");
        const int dealer = postRow(t.dm.connection(), d);
        TemplateRow s;
        s.IvDescription = QStringLiteral("PLATES");
        s.IvTagCode = QStringLiteral("PL1");
        MasterRow m;
        m.TemplateID = t.dm.postTemplate(s);
        m.IvSerialBeg = QStringLiteral("X0001");
        m.IvSerialEnd = QStringLiteral("X0150");
        const int master = t.dm.postBatch(m, Clerk);
        GroupRow g;
        g.IvMasterID = master;
        g.IvDealerID = dealer;
        g.IvStat = QStringLiteral("P");
        g.IvSerialBeg = m.IvSerialBeg;
        g.IvSerialEnd = m.IvSerialEnd;
        g.IvAvailable = BatchChanges;
        const int group = t.dm.postGroup(g, Clerk);
        QList<DetailRow> items;
        for (int k = 1; k <= BatchChanges; ++k) {
            DetailRow r;
            r.IvMasterID = master;
            r.IvGroupID = group;
            r.IvDealerID = dealer;
            r.IvSerial = QStringLiteral("X%1").arg(k, 4, 10, QLatin1Char('0'));
            r.IvStat = QStringLiteral("S");
            items.append(r);
        }
        t.dm.postItems(items, Clerk);
    }
    QByteArray batch;
    for (int k = 1; k <= BatchChanges; ++k) {
        batch += batchRecord(QStringLiteral("X%1").arg(k, 4, 10, QLatin1Char('0'))) + "\r\n";
        if (k % 50 == 0)
            batch += batchRecord(QStringLiteral("NONE%1").arg(k)) + "\r\n";
    }
    writeAll(reports() + QLatin1String(HostBatchFile), batch);
}

// The batch's effect: statuses, history rows, the group's count and the exceptions log.
QString batchState() {
    Tables t;
    return QStringLiteral("T=%1 S=%2 history=%3 available=%4 log=%5")
        .arg(t.count(QStringLiteral("SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'T'")))
        .arg(t.count(QStringLiteral("SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'S'")))
        .arg(t.count(QStringLiteral("SELECT COUNT(*) FROM IvHistry")))
        .arg(t.count(QStringLiteral("SELECT IvAvailable FROM IvGroups")))
        .arg(readAll(logs() + QLatin1String(UpdateExceptionsLog)).count("\r\n"));
}

// What the program does after a kill: the next start with its log-on (the job "start", in a
// process of its own), then the next exchange's batch step.
void recoverAndApply() {
    const JobRun start = runJob({QStringLiteral("start")});
    QVERIFY2(!start.killed && start.exitCode == 0, qPrintable(start.output));
    Tables t;
    ApplyStatusBatch(t.dm, Clerk, reports(), logs());
}

QStringList reportFiles() { return QDir(reports()).entryList(QDir::Files | QDir::Hidden); }

} // namespace

class TestHostKills : public QObject {
    Q_OBJECT

private slots:
    void orderImportKilledAtEachStep_data();
    void orderImportKilledAtEachStep();
    void statusBatchKilledAtEachStep_data();
    void statusBatchKilledAtEachStep();
    void orderJoinKilledAtEachStep();
};

void TestHostKills::orderImportKilledAtEachStep_data() {
    QTest::addColumn<int>("badLine");
    QTest::newRow("20 records") << 0;
    QTest::newRow("bad record at line 11") << 11;
}

void TestHostKills::orderImportKilledAtEachStep() {
    QFETCH(int, badLine);
    const int stored = badLine ? badLine - 1 : OrderRecords;
    QStringList trace;
    {
        TestFolder folder;
        makeOrderFixture(badLine);
        trace = traceJob({QStringLiteral("import-orders")});
    }
    // The journal's removal at the commit, and the file's removal or its rest moved in place.
    QVERIFY2(trace.size() >= 2, qPrintable(trace.join(QLatin1Char('\n'))));
    for (int n = 1; n <= trace.size(); ++n) {
        const QString step = QStringLiteral("killed at %1: %2").arg(n).arg(trace[n - 1]);
        TestFolder folder;
        const QByteArray rest = makeOrderFixture(badLine);
        const JobRun run = runJob({QStringLiteral("import-orders")}, n);
        QVERIFY2(run.killed, qPrintable(step + QLatin1Char(' ') + run.output));
        recoverAndImport();
        QVERIFY2(orderLines() == stored,
                 qPrintable(step + QStringLiteral(": %1 order lines").arg(orderLines())));
        QVERIFY2(readAll(OrderFilePath(reports())) == rest, qPrintable(step));
        const QStringList left = badLine ? QStringList{QLatin1String(OrderFileName)} : QStringList();
        QVERIFY2(reportFiles() == left, qPrintable(step + QLatin1Char(' ') + reportFiles().join(' ')));
    }
}

void TestHostKills::statusBatchKilledAtEachStep_data() {
    QTest::addColumn<QString>("match");
    QTest::newRow("every file step") << QString();
    // Only the journals' removals: the kill lands inside the table commit.
    QTest::newRow("inside the commit") << QStringLiteral(".db-");
}

void TestHostKills::statusBatchKilledAtEachStep() {
    QFETCH(QString, match);
    QString clean;
    QStringList trace;
    {
        TestFolder folder;
        makeBatchFixture();
        trace = traceJob({QStringLiteral("status-batch")}, match);
        QVERIFY(runJob({QStringLiteral("status-batch")}).exitCode == 0);
        clean = batchState();
    }
    QCOMPARE(clean, QStringLiteral("T=%1 S=0 history=%2 available=0 log=%3")
                        .arg(BatchChanges)
                        .arg(2 * BatchChanges)
                        .arg(BatchUnmatched));
    QVERIFY2(trace.size() >= 2, qPrintable(trace.join(QLatin1Char('\n'))));
    for (int n = 1; n <= trace.size(); ++n) {
        const QString step = QStringLiteral("killed at %1: %2").arg(n).arg(trace[n - 1]);
        TestFolder folder;
        makeBatchFixture();
        const JobRun run = runJob({QStringLiteral("status-batch")}, n, match);
        QVERIFY2(run.killed, qPrintable(step + QLatin1Char(' ') + run.output));
        recoverAndApply();
        QCOMPARE(batchState(), clean);
        QVERIFY2(reportFiles().isEmpty(), qPrintable(step + QLatin1Char(' ') + reportFiles().join(' ')));
    }
}

// Waiting orders set aside, new ones arrived: the join killed at each step, then the log-on's
// recovery, leaves every line once, the waiting ones first.
void TestHostKills::orderJoinKilledAtEachStep() {
    const QByteArray older = "OLD1\r\nOLD2\r\n", newer = "NEW1\r\nNEW2\r\n";
    const auto fixture = [&] {
        writeAll(OrderFilePath(reports()), older);
        const QString aside = SetAsideOrderFile(reports());
        writeAll(OrderFilePath(reports()), newer);
        return QFileInfo(aside).fileName();
    };
    QStringList trace;
    {
        TestFolder folder;
        Tables t;
        trace = traceJob({QStringLiteral("merge-orders"), fixture()});
    }
    QVERIFY2(trace.size() >= 3, qPrintable(trace.join(QLatin1Char('\n'))));
    for (int n = 1; n <= trace.size(); ++n) {
        const QString step = QStringLiteral("killed at %1: %2").arg(n).arg(trace[n - 1]);
        TestFolder folder;
        Tables t;
        const JobRun run = runJob({QStringLiteral("merge-orders"), fixture()}, n);
        QVERIFY2(run.killed, qPrintable(step + QLatin1Char(' ') + run.output));
        RecoverHostFiles(t.dm.connection(), reports(), logs());
        QVERIFY2(readAll(OrderFilePath(reports())) == older + newer,
                 qPrintable(step + QLatin1Char(' ') + readAll(OrderFilePath(reports()))));
        QVERIFY2(reportFiles() == QStringList{QLatin1String(OrderFileName)},
                 qPrintable(step + QLatin1Char(' ') + reportFiles().join(' ')));
    }
}

QTEST_GUILESS_MAIN(TestHostKills)
#include "tst_hostkills.moc"
