// Two workstations on one database server, each a process of its own with its own connection
// and reports folder, doing the clerk's daily work at the same moment, round after round: both
// receive the same range into one series (only one may get it), assign from the series' first
// batch, process both dealers' orders, apply a status batch from the host, return a batch to
// the DMV and print both dealers' packing lists. Afterwards no serial is on file twice, no item
// was handed out or printed twice, and every count equals a recount of its items.
#include "PgCluster.h"
#include "TestFolder.h"

#include "host/core/HostFiles.h"
#include "host/core/StatusBatch.h"
#include "inventory/core/Assignment.h"
#include "inventory/core/PurchaseOrders.h"
#include "inventory/core/Receiving.h"
#include "inventory/core/VaultBatches.h"
#include "shipping/core/DmvReturns.h"
#include "shipping/core/PackListQueries.h"
#include "store/DM1.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"
#include "store/Query.h"
#include "toolkit/core/AutoLog.h"
#include "toolkit/core/Error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace brl;

namespace {

constexpr int Rounds = 200;
constexpr int PerReceipt = 4;
const QString SeriesTag = QStringLiteral("PL1");
const QStringList DealerNames{QStringLiteral("A MOTORS"), QStringLiteral("B MOTORS")};
const QStringList DealerCodes{QStringLiteral("A1"), QStringLiteral("B1")};

int single(Connection& connection, const QString& sql, const QVariantList& values = {}) {
    Query q(connection, sql);
    q.bindAll(values);
    return q.next() ? q.integer(0) : -1;
}

QString serial(int number) {
    return QStringLiteral("1AA%1").arg(number, 3, 10, QLatin1Char('0'));
}

// A status-batch record from the host: the item `first` issued ("I") on `issued`.
QByteArray issuedRecord(const QString& first, const QDate& issued) {
    QString record(OvraRecordSize, QLatin1Char(' '));
    WriteOvraField(record, 4, QStringLiteral("1"));
    WriteOvraField(record, 6, first);
    WriteOvraField(record, 7, first);
    WriteOvraField(record, 8, QStringLiteral("I"));
    WriteOvraField(record, 12, issued.toString(QStringLiteral("yyyyMMdd")));
    return record.toLatin1() + "\r\n";
}

// What one workstation did, printed by the child as "name value" lines.
struct Tally {
    int received = 0;     // ranges received
    int overlaps = 0;     // ranges refused: the other workstation had received them
    int assigned = 0;     // items assigned by hand
    int fromOrders = 0;   // items sent by Process
    int issued = 0;       // items the status batches changed
    int returned = 0;     // items the DMV return lists moved
    int groupsMarked = 0; // groups the packing lists marked printed
    int records = 0;      // shipment records written

    QString text() const {
        return QStringLiteral("received %1\noverlaps %2\nassigned %3\nfromOrders %4\nissued %5\n"
                              "returned %6\ngroupsMarked %7\nrecords %8\n")
            .arg(received)
            .arg(overlaps)
            .arg(assigned)
            .arg(fromOrders)
            .arg(issued)
            .arg(returned)
            .arg(groupsMarked)
            .arg(records);
    }
    static Tally parse(const QString& text) {
        Tally t;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() != 2)
                continue;
            const int n = parts[1].toInt();
            const QString& key = parts[0];
            int* field = key == QLatin1String("received")       ? &t.received
                         : key == QLatin1String("overlaps")     ? &t.overlaps
                         : key == QLatin1String("assigned")     ? &t.assigned
                         : key == QLatin1String("fromOrders")   ? &t.fromOrders
                         : key == QLatin1String("issued")       ? &t.issued
                         : key == QLatin1String("returned")     ? &t.returned
                         : key == QLatin1String("groupsMarked") ? &t.groupsMarked
                         : key == QLatin1String("records")      ? &t.records
                                                                : nullptr;
            if (field)
                *field = n;
        }
        return t;
    }
};

// One workstation's rounds (the child process).
int runWorkstation(const QString& url, int number) {
    const QTemporaryDir folder;
    const QString appDir = folder.path() + QLatin1Char('/');
    QDir().mkpath(appDir + QLatin1String("TABLES"));
    QDir().mkpath(appDir + QLatin1String("REPORTS"));
    QDir().mkpath(appDir + QLatin1String("LOGS"));
    const QString reports = appDir + QLatin1String("REPORTS/");
    const QString logs = appDir + QLatin1String("LOGS/");
    TDM1 dm(appDir, appDir + QLatin1String("TABLES/"));
    dm.useServer(url);
    Tally tally;
    try {
        if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
            throw Error(QStringLiteral("the tables did not open"));
        Connection& c = dm.connection();
        const QString clerk = QStringLiteral("WS%1").arg(number);
        const TemplateRow series =
            firstRow<TemplateRow>(c, QStringLiteral("IvTagCode = ?"), {SeriesTag}).value();
        const DealerRow dealer =
            firstRow<DealerRow>(c, QStringLiteral("QelCode = ?"), {DealerCodes[number]}).value();
        const TAutoLog shipFile(QLatin1String(HostShipmentsFile), reports, false);
        const AssignmentParties parties{series, dealer, clerk};

        for (int round = 0; round < Rounds; ++round) {
            // Both take the same range: one gets it, the other is refused by the overlap check.
            const ReceiptOutcome receipt =
                ReceiveBatch(dm, series, serial(round * PerReceipt),
                             serial(round * PerReceipt + PerReceipt - 1), PerReceipt, clerk, 1);
            if (receipt.refusal)
                ++tally.overlaps;
            else
                ++tally.received;

            AssignmentOutcome out = AssignToDealer(dm, parties, true, 1, nullptr);
            if (out.refusal.isEmpty())
                tally.assigned += out.moved;

            // A line of each workstation's own under one order number; each processes both.
            const QString po = QStringLiteral("R%1").arg(round);
            OrderRow line;
            line.DealerID = dealer.DealerIdCode;
            line.POnum = po;
            line.CMF = dealer.QelCode;
            line.IvTagCode = SeriesTag;
            line.IvTemplateID = series.TemplateIdCode;
            line.OrderQty = 1;
            postRow(c, line);
            QList<PurchaseOrderKey> orders;
            for (const QString& code : DealerCodes)
                orders.append(PurchaseOrderKey{
                    firstRow<DealerRow>(c, QStringLiteral("QelCode = ?"), {code})->DealerIdCode,
                    po});
            tally.fromOrders += ProcessPurchaseOrders(dm, clerk, orders).itemsMoved;

            // The host reports the lowest item at a dealer issued: both may name the same one.
            const QString atDealer = [&] {
                Query q(c, QStringLiteral("SELECT IvSerial FROM IvDetail WHERE IvStat = 'S' "
                                          "ORDER BY DetailIdCode LIMIT 1"));
                return q.next() ? q.text(0) : QString();
            }();
            if (!atDealer.isEmpty()) {
                QFile batch(reports + QLatin1String(HostStatusUpdateFile));
                if (!batch.open(QIODevice::WriteOnly) ||
                    batch.write(issuedRecord(atDealer, QDate(2026, 1, 2))) < 0)
                    throw Error(QStringLiteral("cannot write the status batch"));
                batch.close();
                tally.issued += ApplyStatusBatch(dm, clerk, reports, logs).itemsChanged;
            }

            // What is left of the oldest batch with stock goes back to the DMV ("Return"), and
            // a return list takes it.
            const int oldest = single(c, QStringLiteral("SELECT MIN(MasterIdCode) FROM IvMaster "
                                                        "WHERE IvAvailable > 0"));
            if (oldest > 0) {
                try {
                    ReturnBatch(dm, oldest, clerk);
                } catch (const Error&) {
                    // "Nothing to return": the other workstation emptied it meanwhile.
                }
            }
            // Batch numbers of their own: the two may build in the same millisecond.
            const QString batchNumber =
                QStringLiteral("%1%2").arg(number + 1).arg(round, 4, 10, QLatin1Char('0'));
            tally.returned += BuildDmvReturns(dm, batchNumber, QDateTime::currentDateTime()).items;

            const PackListSaveResult saved = SavePrintedPackingLists(dm, DealerNames, shipFile);
            tally.groupsMarked += saved.groupsMarked;
            tally.records += saved.recordsWritten;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "workstation %d: %s\n", number, qPrintable(errorText(e)));
        std::fputs(qPrintable(tally.text()), stdout);
        return 1;
    }
    std::fputs(qPrintable(tally.text()), stdout);
    return 0;
}

} // namespace

class TestWorkstations : public QObject {
    Q_OBJECT
private slots:
    void dailyWorkAtOnce();
};

void TestWorkstations::dailyWorkAtOnce() {
    test::PgCluster* server = test::serverForTests();
    if (!server)
        QSKIP("runs on a database server only (BRL_TEST_BACKEND=server)");
    const QString url = server->newDatabase();
    test::TestFolder folder;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    dm.useServer(url);
    QVERIFY(dm.OpenProfileTables());
    QVERIFY(dm.OpenInventoryTables());
    Connection& c = dm.connection();

    TemplateRow series;
    series.IvDescription = QStringLiteral("PLATES");
    series.IvTagCode = SeriesTag;
    series.IvType = QStringLiteral("D");
    series.IvTagType = QStringLiteral("A");
    series.IvBeginTemplate = QStringLiteral("1aa999");
    series.IvEndTemplate = QStringLiteral("1zz999");
    dm.postTemplate(series);
    for (int k = 0; k < 2; ++k) {
        DealerRow dealer;
        dealer.Name = DealerNames[k];
        dealer.QelCode = DealerCodes[k];
        postRow(c, dealer);
    }

    // Both workstations start at once and run to their end.
    std::vector<std::unique_ptr<QProcess>> children;
    for (int number = 0; number < 2; ++number) {
        auto child = std::make_unique<QProcess>();
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--workstation"), url, QString::number(number)});
        QVERIFY(child->waitForStarted());
        children.push_back(std::move(child));
    }
    std::vector<Tally> tallies;
    for (auto& child : children) {
        QVERIFY(child->waitForFinished(240'000));
        const QString out = QString::fromUtf8(child->readAllStandardOutput());
        const QString err = QString::fromUtf8(child->readAllStandardError());
        QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                 qPrintable(err + out));
        tallies.push_back(Tally::parse(out));
    }
    const Tally& a = tallies[0];
    const Tally& b = tallies[1];

    // Every range received once, by one of the two; no serial twice.
    QCOMPARE(a.received + b.received, Rounds);
    QCOMPARE(a.overlaps + b.overlaps, Rounds);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvMaster")), Rounds);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvDetail")), Rounds * PerReceipt);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM (SELECT IvSerial FROM IvDetail "
                                      "GROUP BY IvSerial HAVING COUNT(*) > 1) twice")),
             0);

    // Every item handed out once, whether by hand or by Process: one move to a dealer in its
    // history, and the groups hold exactly those items.
    const int handedOut = a.assigned + b.assigned + a.fromOrders + b.fromOrders;
    QVERIFY(a.fromOrders + b.fromOrders > 0);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvHistry WHERE IvNewStat = 'S'")),
             handedOut);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM (SELECT IvDetailID FROM IvHistry "
                                      "WHERE IvNewStat = 'S' GROUP BY IvDetailID "
                                      "HAVING COUNT(*) > 1) twice")),
             0);
    QCOMPARE(single(c, QStringLiteral("SELECT COALESCE(SUM(IvCount), 0) FROM IvGroups")),
             handedOut);
    // The host's batches changed each item once; the DMV lists took each returned item once.
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'T'")),
             a.issued + b.issued);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'R'")),
             a.returned + b.returned);
    QCOMPARE(single(c, QStringLiteral("SELECT COALESCE(SUM(ShipQTY), 0) FROM SpDetail")),
             a.returned + b.returned);

    // No group printed twice: the groups marked by both lists are the groups marked.
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvGroups WHERE IvPrint = 1")),
             a.groupsMarked + b.groupsMarked);

    // Counts equal to their recounts.
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvMaster m WHERE m.IvAvailable <> "
                                      "(SELECT COUNT(*) FROM IvDetail d "
                                      "WHERE d.IvMasterID = m.MasterIdCode AND d.IvStat = 'A')")),
             0);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvGroups g WHERE g.IvAvailable <> "
                                      "(SELECT COUNT(*) FROM IvDetail d "
                                      "WHERE d.IvGroupID = g.GroupIdCode AND d.IvStat = 'S')")),
             0);
    // Both ran every round. Which of them wins a race is the machine's to decide: on a busy
    // one a workstation that starts a little ahead may win them all.
    QCOMPARE(a.received + a.overlaps, Rounds);
    QCOMPARE(b.received + b.overlaps, Rounds);
    QVERIFY(a.groupsMarked + b.groupsMarked > 0);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--workstation"))
        return runWorkstation(args[2], args[3].toInt());
    TestWorkstations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workstations.moc"
