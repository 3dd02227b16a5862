// What the log-on's look through every page of the tables costs with a large vault: a million
// items with their history rows, a thousand groups and orders. Times the opens of both folders
// without the page check and with it, and the check of each inventory table alone.
//   bench_logon_check [--quick]      (--quick: 100,000 items)
#include "BenchClock.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/TableFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>

using namespace brl;

namespace {

// Writes the vault straight through the module's open connection in one transaction: one series
// and one batch, then 1,000 groups and 1,000 orders over 50 dealers, then `count` items with one
// history row each. Item i = 1234, for example, gets group 1234 % 1000 + 1 = 235, dealer 1234 % 50
// + 1 = 35 and serial BR00001234.
void fill(TDM1& dm, int count) {
    SQLite::Database& db = dm.connection().database();
    SQLite::Transaction transaction(db);
    db.exec("INSERT INTO IvTplate (IvDescription, IvType) VALUES ('PLATES', 'D')");
    db.exec("INSERT INTO IvMaster (TemplateID, IvCount) VALUES (1, 0)");
    SQLite::Statement group(db, "INSERT INTO IvGroups (IvMasterID, IvDealerID, IvStat) "
                                "VALUES (1, ?, 'A')");
    SQLite::Statement order(db, "INSERT INTO IvOrders (DealerID, IvMasterID, IvGroupID) "
                                "VALUES (?, 1, ?)");
    // Group i and order i get the same dealer, i % 50 + 1, and order i is given group i.
    for (int i = 1; i <= 1000; ++i) {
        group.bind(1, i % 50 + 1);
        group.exec();
        // Each statement is reset after it runs so that it can run again with the next pass's
        // values.
        group.reset();
        order.bind(1, i % 50 + 1);
        order.bind(2, i);
        order.exec();
        order.reset();
    }
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvGroupID, IvDealerID, "
                               "IvSerial, IvStat, IvRcvdDate, IvModDate, IvClerk) VALUES "
                               "(1, ?, ?, ?, 'A', '2026-12-12', '2026-12-12', 'BENCH')");
    SQLite::Statement history(db, "INSERT INTO IvHistry (IvDetailID, IvDealerID, IvNewStat, "
                                  "IvAction, IvModDate, IvClerk) VALUES (?, ?, 'A', 'R', "
                                  "'2026-12-12 10:00:00', 'BENCH')");
    // This is the bulk of the file size: each pass adds one item row and one history row.
    for (int i = 0; i < count; ++i) {
        item.bind(1, i % 1000 + 1);
        item.bind(2, i % 50 + 1);
        item.bind(3, QStringLiteral("BR%1").arg(i, 8, 10, QLatin1Char('0')).toStdString());
        item.exec();
        item.reset();
        // Reads the id that the item insert just made. It must come before any other insert on the
        // connection, because only the latest rowid is reported.
        history.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
        history.bind(2, i % 50 + 1);
        history.exec();
        history.reset();
    }
    transaction.commit();
}

// Times only the two opens, whatever check they decide to run, and closes both afterwards so that
// the next call also starts from closed tables. A failed open is reported but still timed.
double openBoth(TDM1& dm) {
    QElapsedTimer timer;
    timer.start();
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        std::fprintf(stderr, "tables do not open\n");
    const double ms = timer.nsecsElapsed() / 1e6;
    dm.CloseProfileTables();
    dm.CloseInventoryTables();
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    brl::bench::startAsTheProgramDoes();
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int count = quick ? 100'000 : 1'000'000;
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("TABLES"));
    const QString appDir = folder.path() + QStringLiteral("/");
    const QString tablesDir = appDir + QStringLiteral("TABLES/");
    // Removing this file before an open makes that open run the page check again, as the loop
    // below does.
    const QString state = appDir + QLatin1String(TableFiles::CheckStateFile);

    TDM1 dm(appDir, tablesDir);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables()) {
        std::fprintf(stderr, "tables do not open\n");
        return 1;
    }
    // The fill goes through the open tables, which are then closed so that every timed open starts
    // from closed files.
    fill(dm, count);
    dm.CloseProfileTables();
    dm.CloseInventoryTables();
    std::printf("items %d, IvDetail.db %.1f MB, IvHistry.db %.1f MB\n", count,
                QFileInfo(tablesDir + QStringLiteral("IvDetail.db")).size() / 1e6,
                QFileInfo(tablesDir + QStringLiteral("IvHistry.db")).size() / 1e6);

    // Twice each, so that the second run reads from a warm cache like a second log-on.
    for (int round = 1; round <= 2; ++round) {
        // The state file left by the previous open lets this open skip the page check.
        const double plain = openBoth(dm); // checked today already: no page check
        // Without the state file, the next open runs the full page check, so the two figures
        // differ only by that check.
        QFile::remove(state);
        const double checked = openBoth(dm);
        std::printf("round %d: log-on opens without page check %.0f ms, with page check "
                    "%.0f ms\n", round, plain, checked);
    }

    // Checks each inventory table file on its own connection, outside the module. quick_check(1)
    // reports at most one problem, so the time printed covers one full pass over a sound file.
    for (const TableDef* t : tablesIn(TableFolder::Tables)) {
        const QString path = tablesDir + t->fileName;
        SQLite::Database file(path.toStdString());
        QElapsedTimer timer;
        timer.start();
        SQLite::Statement check(file, "PRAGMA quick_check(1)");
        check.executeStep();
        std::printf("  quick_check %-12s %8.1f MB %8.0f ms\n", qPrintable(t->fileName),
                    QFileInfo(path).size() / 1e6, timer.nsecsElapsed() / 1e6);
    }
    return 0;
}
