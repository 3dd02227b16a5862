// Receiving a large batch of items through the data module (stamps and a history row per item,
// one transaction) and opening the batch's item grid, beside plain SQLite doing the same writes
// and the same first-page read.
//   bench_items [--quick] [--runs N]   (100,000 items and 3 runs with --quick; 1,000,000 and
//                                       one run without)
#include "BenchClock.h"
#include "store/DM1.h"
#include "toolkit/SqlGridModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace brl;
using brl::bench::cpuMsNow;

namespace {

// Processor time of the process so far: on a machine shared with other work the wall clock
// mostly measures the neighbours, the processor time what the receive itself costs.
QString serialOf(int i) { return QStringLiteral("BR%1").arg(i, 8, 10, QLatin1Char('0')); }

// The same rows written by hand: one item and one history row each, one transaction, the
// two tables in two files (as the program keeps them) with the same indexes. The values are
// bound like the program binds them; the serials are made before the clock starts, as the
// program's rows are.
struct Timings {
    double receiveMs = 0, receiveCpuMs = 0, openMs = 0, findMs = 0;
    int shown = 0, lastRow = -1;
};

Timings plainReceive(const QString& folder, int count) {
    SQLite::Database db((folder + QStringLiteral("/plain.db")).toStdString(),
                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Statement attach(db, "ATTACH DATABASE ? AS history");
    attach.bind(1, (folder + QStringLiteral("/plainhistory.db")).toStdString());
    attach.exec();
    db.exec("CREATE TABLE IvDetail (DetailIdCode INTEGER PRIMARY KEY AUTOINCREMENT, IvMasterID "
            "INTEGER, IvGroupID INTEGER, IvDealerID INTEGER, IvSerial CHAR(10), IvStat CHAR(1), "
            "IvControlID CHAR(10), IvPoliceID CHAR(12), IvReasonCode CHAR(1), IvRcvdDate DATE, "
            "IvAssignDate DATE, IvIssueDate DATE, IvModDate DATE, IvClerk CHAR(8))");
    db.exec("CREATE INDEX byMasterID ON IvDetail (IvMasterID)");
    db.exec("CREATE INDEX byGroupID ON IvDetail (IvGroupID)");
    db.exec("CREATE INDEX bySerial ON IvDetail (IvSerial)");
    db.exec("CREATE TABLE history.IvHistry (HistoryIdCode INTEGER PRIMARY KEY AUTOINCREMENT, "
            "IvDetailID INTEGER, IvDealerID INTEGER, IvOldStat CHAR(1), IvNewStat CHAR(1), "
            "IvAction CHAR(1), IvModDate TIMESTAMP, IvClerk CHAR(8))");
    db.exec("CREATE INDEX history.byDetailID ON IvHistry (IvDetailID)");
    std::vector<std::string> serials;
    serials.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        serials.push_back(serialOf(i).toStdString());
    const std::string day = "2026-12-12", moment = "2026-12-12 10:00:00", clerk = "BENCH",
                      status = "A";
    Timings t;
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuMsNow();
    SQLite::Transaction transaction(db);
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvGroupID, IvDealerID, "
                               "IvSerial, IvStat, IvControlID, IvPoliceID, IvReasonCode, "
                               "IvRcvdDate, IvAssignDate, IvIssueDate, IvModDate, IvClerk) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    SQLite::Statement history(db, "INSERT INTO IvHistry (IvDetailID, IvDealerID, IvOldStat, "
                                  "IvNewStat, IvAction, IvModDate, IvClerk) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < count; ++i) {
        item.reset();
        item.bind(1, 1);
        item.bind(2);
        item.bind(3);
        item.bindNoCopy(4, serials[static_cast<size_t>(i)]);
        item.bindNoCopy(5, status);
        item.bind(6);
        item.bind(7);
        item.bind(8);
        item.bindNoCopy(9, day);
        item.bind(10);
        item.bind(11);
        item.bindNoCopy(12, day);
        item.bindNoCopy(13, clerk);
        item.exec();
        history.reset();
        history.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
        history.bind(2);
        history.bind(3);
        history.bindNoCopy(4, status);
        history.bindNoCopy(5, status);
        history.bindNoCopy(6, moment);
        history.bindNoCopy(7, clerk);
        history.exec();
    }
    transaction.commit();
    t.receiveCpuMs = cpuMsNow() - cpuStart;
    t.receiveMs = timer.nsecsElapsed() / 1e6;
    return t;
}

double plainFirstPage(const QString& folder) {
    SQLite::Database db((folder + QStringLiteral("/plain.db")).toStdString());
    QElapsedTimer timer;
    timer.start();
    SQLite::Statement page(db, "SELECT * FROM IvDetail WHERE IvMasterID = 1 ORDER BY "
                               "DetailIdCode LIMIT 256");
    int rows = 0;
    while (page.executeStep())
        ++rows;
    return timer.nsecsElapsed() / 1e6;
}

// Receives the items through the data module into a fresh program folder, then opens the
// batch's item grid.
Timings moduleReceive(const QString& path, int count) {
    QDir(path).mkpath(QStringLiteral("TABLES"));
    TDM1 dm(path + QStringLiteral("/"), path + QStringLiteral("/TABLES/"));
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables()) {
        std::fprintf(stderr, "tables do not open\n");
        std::exit(1);
    }
    MasterRow batch;
    batch.IvSerialBeg = serialOf(0);
    batch.IvSerialEnd = serialOf(count - 1);
    batch.IvCount = batch.IvAvailable = count;
    dm.postBatch(batch, QStringLiteral("BENCH"));

    QList<DetailRow> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        DetailRow item;
        item.IvMasterID = batch.MasterIdCode;
        item.IvSerial = serialOf(i);
        item.IvStat = QStringLiteral("A");
        item.IvRcvdDate = QDate(2026, 12, 12);
        items.append(item);
    }
    Timings t;
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuMsNow();
    dm.postItems(items, QStringLiteral("BENCH"));
    t.receiveCpuMs = cpuMsNow() - cpuStart;
    t.receiveMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    SqlGridModel* grid = makeGridModel(dm, GridView::IvDetailTbl);
    grid->setMasterKey(batch.MasterIdCode);
    grid->fetchMore({});
    t.openMs = timer.nsecsElapsed() / 1e6;
    t.shown = grid->rowCount();
    // The last item found by key (the window selecting an item far down the grid).
    timer.restart();
    t.lastRow = grid->rowOfKey(items.back().DetailIdCode);
    t.findMs = timer.nsecsElapsed() / 1e6;
    delete grid;
    return t;
}

} // namespace

int main(int argc, char* argv[]) {
    brl::bench::startAsTheProgramDoes();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool quick = args.contains(QStringLiteral("--quick"));
    const int count = quick ? 100'000 : 1'000'000;
    // On a shared machine a single run says little: the best of several is the cost itself.
    const qsizetype runsAt = args.indexOf(QStringLiteral("--runs"));
    const int runs = runsAt > 0 && runsAt + 1 < args.size() ? std::max(1, args[runsAt + 1].toInt())
                                                            : (quick ? 3 : 1);
    Timings module, plain;
    for (int run = 0; run < runs; ++run) {
        // Alternating sides, each on fresh files.
        QTemporaryDir moduleFolder, plainFolder;
        const Timings m = moduleReceive(moduleFolder.path(), count);
        Timings p = plainReceive(plainFolder.path(), count);
        p.openMs = plainFirstPage(plainFolder.path());
        if (run == 0 || m.receiveMs < module.receiveMs)
            module.receiveMs = m.receiveMs;
        if (run == 0 || m.receiveCpuMs < module.receiveCpuMs)
            module.receiveCpuMs = m.receiveCpuMs;
        if (run == 0 || p.receiveCpuMs < plain.receiveCpuMs)
            plain.receiveCpuMs = p.receiveCpuMs;
        if (run == 0 || m.openMs < module.openMs)
            module.openMs = m.openMs;
        module.shown = m.shown;
        module.lastRow = m.lastRow;
        if (run == 0 || m.findMs < module.findMs)
            module.findMs = m.findMs;
        if (run == 0 || p.receiveMs < plain.receiveMs)
            plain.receiveMs = p.receiveMs;
        if (run == 0 || p.openMs < plain.openMs)
            plain.openMs = p.openMs;
        std::printf("run %d: receive %.0f ms (processor %.0f ms), plain SQLite %.0f ms "
                    "(processor %.0f ms)\n",
                    run + 1, m.receiveMs, m.receiveCpuMs, p.receiveMs, p.receiveCpuMs);
    }

    std::printf("items %d, best of %d runs\n", count, runs);
    std::printf("receive (stamp + history, one transaction): %.0f ms, plain SQLite %.0f ms, "
                "ratio %.2f\n",
                module.receiveMs, plain.receiveMs, module.receiveMs / plain.receiveMs);
    std::printf("receive, processor time: %.0f ms, plain SQLite %.0f ms, ratio %.2f\n",
                module.receiveCpuMs, plain.receiveCpuMs,
                module.receiveCpuMs / plain.receiveCpuMs);
    bench::printRatio("receive-items", {module.receiveMs, module.receiveCpuMs},
                      {plain.receiveMs, plain.receiveCpuMs}, 1.33);
    std::printf("open the batch's item grid (first %d rows): %.2f ms, plain SQLite %.2f ms, "
                "ratio %.2f\n",
                module.shown, module.openMs, plain.openMs, module.openMs / plain.openMs);
    std::printf("find the last item in the grid by key (row %d): %.2f ms\n", module.lastRow,
                module.findMs);
    return 0;
}
