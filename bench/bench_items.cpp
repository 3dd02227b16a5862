// Receiving a large batch of items through the data module (stamps and a history row per item,
// one transaction) and opening the batch's item grid, beside plain SQLite doing the same writes
// and the same first-page read.
//   bench_items [--quick]
#include "store/DM1.h"
#include "toolkit/SqlGridModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>

using namespace brl;

namespace {

QString serialOf(int i) { return QStringLiteral("BR%1").arg(i, 8, 10, QLatin1Char('0')); }

// The same rows written by hand: one item and one history row each, one transaction.
double plainReceive(const QString& folder, int count) {
    SQLite::Database db((folder + QStringLiteral("/plain.db")).toStdString(),
                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE IvDetail (DetailIdCode INTEGER PRIMARY KEY AUTOINCREMENT, IvMasterID "
            "INTEGER, IvGroupID INTEGER, IvDealerID INTEGER, IvSerial CHAR(10), IvStat CHAR(1), "
            "IvControlID CHAR(10), IvPoliceID CHAR(12), IvReasonCode CHAR(1), IvRcvdDate DATE, "
            "IvAssignDate DATE, IvIssueDate DATE, IvModDate DATE, IvClerk CHAR(8))");
    db.exec("CREATE INDEX byMasterID ON IvDetail (IvMasterID)");
    db.exec("CREATE INDEX byGroupID ON IvDetail (IvGroupID)");
    db.exec("CREATE INDEX bySerial ON IvDetail (IvSerial)");
    db.exec("CREATE TABLE IvHistry (HistoryIdCode INTEGER PRIMARY KEY AUTOINCREMENT, IvDetailID "
            "INTEGER, IvDealerID INTEGER, IvOldStat CHAR(1), IvNewStat CHAR(1), IvAction "
            "CHAR(1), IvModDate TIMESTAMP, IvClerk CHAR(8))");
    db.exec("CREATE INDEX byDetailID ON IvHistry (IvDetailID)");
    QElapsedTimer timer;
    timer.start();
    SQLite::Transaction transaction(db);
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat, IvRcvdDate, "
                               "IvModDate, IvClerk) VALUES (1, ?, 'A', '2026-12-12', "
                               "'2026-12-12', 'BENCH')");
    SQLite::Statement history(db, "INSERT INTO IvHistry (IvDetailID, IvNewStat, IvAction, "
                                  "IvModDate, IvClerk) VALUES (?, 'A', 'A', "
                                  "'2026-12-12 10:00:00', 'BENCH')");
    for (int i = 0; i < count; ++i) {
        item.bind(1, serialOf(i).toStdString());
        item.exec();
        item.reset();
        history.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
        history.exec();
        history.reset();
    }
    transaction.commit();
    return timer.nsecsElapsed() / 1e6;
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

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int count = quick ? 100'000 : 1'000'000;
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("TABLES"));

    TDM1 dm(folder.path() + QStringLiteral("/"), folder.path() + QStringLiteral("/TABLES/"));
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables()) {
        std::fprintf(stderr, "tables do not open\n");
        return 1;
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
    QElapsedTimer timer;
    timer.start();
    dm.postItems(items, QStringLiteral("BENCH"));
    const double receiveMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    SqlGridModel* grid = makeGridModel(dm, GridView::IvDetailTbl);
    grid->setMasterKey(batch.MasterIdCode);
    grid->fetchMore({});
    const double openMs = timer.nsecsElapsed() / 1e6;
    const int shown = grid->rowCount();
    // The last item found by key (the window selecting an item far down the grid).
    timer.restart();
    const int lastRow = grid->rowOfKey(items.back().DetailIdCode);
    const double findMs = timer.nsecsElapsed() / 1e6;
    delete grid;

    const double plainReceiveMs = plainReceive(folder.path(), count);
    const double plainOpenMs = plainFirstPage(folder.path());

    std::printf("items %d\n", count);
    std::printf("receive (stamp + history, one transaction): %.0f ms, plain SQLite %.0f ms, "
                "ratio %.2f\n",
                receiveMs, plainReceiveMs, receiveMs / plainReceiveMs);
    std::printf("open the batch's item grid (first %d rows): %.2f ms, plain SQLite %.2f ms, "
                "ratio %.2f\n",
                shown, openMs, plainOpenMs, openMs / plainOpenMs);
    std::printf("find the last item in the grid by key (row %d): %.2f ms\n", lastRow, findMs);
    return 0;
}
