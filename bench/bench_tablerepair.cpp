// What Table Maintenance costs on a large vault: verify and rebuild of an item table of a
// million rows, beside SQLite's own integrity check and a plain copy of the rows into a new
// table of the same structure (INSERT INTO new SELECT * FROM old), in the same run.
//   bench_tablerepair [--quick]      (--quick: 100,000 items)
#include "BenchClock.h"

#include "maintenance/core/TableUtility.h"
#include "store/DM1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>

using namespace brl;
using brl::bench::msOf;
using brl::bench::Timing;

namespace {

// Inserts count items in one transaction into a file that already exists; item 1234 gets group
// 235, dealer 35 and serial BR00001234.
void fill(const QString& path, int count) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvGroupID, IvDealerID, "
                               "IvSerial, IvStat, IvRcvdDate, IvModDate, IvClerk) VALUES "
                               "(1, ?, ?, ?, 'A', '2026-12-12', '2026-12-12', 'BENCH')");
    for (int i = 0; i < count; ++i) {
        item.bind(1, i % 1000 + 1);
        item.bind(2, i % 50 + 1);
        item.bind(3, QStringLiteral("BR%1").arg(i, 8, 10, QLatin1Char('0')).toStdString());
        item.exec();
        // The statement is reset after each exec so it can run again; every binding is overwritten
        // on the next pass.
        item.reset();
    }
    transaction.commit();
}

// Ratios are taken against base, so a row printed against itself shows 1.00x.
void print(const char* what, const Timing& t, const Timing& base) {
    std::printf("  %-52s %8.0f ms wall %8.0f ms cpu   %5.2fx wall %5.2fx cpu\n", what, t.wall, t.cpu,
                t.wall / base.wall, t.cpu / base.cpu);
}

} // namespace

int main(int argc, char* argv[]) {
    brl::bench::startAsTheProgramDoes();
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int count = quick ? 100'000 : 1'000'000;
    QTemporaryDir folder;
    const QString appDir = folder.path() + QLatin1Char('/');
    const QString tables = appDir + QStringLiteral("TABLES/");
    QDir().mkpath(tables);
    {
        // fill() opens IvDetail.db without OPEN_CREATE, so this block must have left the file in
        // place; the tables are closed and the TDM1 destroyed before fill's own connection opens
        // it.
        TDM1 dm(appDir, tables);
        if (!dm.OpenProfileTables() || !dm.OpenInventoryTables()) {
            std::fprintf(stderr, "tables do not open\n");
            return 1;
        }
        dm.CloseInventoryTables();
        dm.CloseProfileTables();
    }
    const QString items = tables + QStringLiteral("IvDetail.db");
    fill(items, count);
    std::printf("IvDetail.db with %d items, %.1f MB\n", count, QFile(items).size() / 1e6);

    qint64 ticks = 0;
    // Counts progress calls and returns true every time.
    const Progress progress = [&ticks](qint64, qint64) {
        ++ticks;
        return true;
    };

    // SQLite's own check of every page, on a connection of its own.
    const Timing integrity = msOf([&] {
        SQLite::Database db(items.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "PRAGMA integrity_check");
        // The check returns the single row "ok" when it finds no problem; otherwise only the first
        // row it reports is printed.
        q.executeStep();
        if (q.getColumn(0).getString() != "ok")
            std::fprintf(stderr, "integrity_check: %s\n", q.getColumn(0).getString().c_str());
    });
    int status = -1;
    const Timing verify = msOf([&] { status = checkTable(items, progress).status; });
    std::printf("verify (status %d, %lld progress calls)\n", status, static_cast<long long>(ticks));
    print("PRAGMA integrity_check", integrity, integrity);
    print("checkTable (properties, integrity, record count)", verify, integrity);

    // The plain copy: the same table and indexes made in a new file, the rows copied in one
    // statement, indexes made after the rows as the rebuild does.
    const QString copyPath = appDir + QStringLiteral("copy.db");
    // readStructure is inside the timing, as it is for the plain copy.
    const Timing copy = msOf([&] {
        const TableStructure s = readStructure(items);
        SQLite::Database db(copyPath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Journal and sync are off for both copies.
        db.exec("PRAGMA journal_mode = OFF");
        db.exec("PRAGMA synchronous = OFF");
        SQLite::Statement attach(db, "ATTACH DATABASE ? AS old");
        attach.bind(1, items.toStdString());
        attach.exec();
        SQLite::Transaction t(db);
        db.exec(s.createTable.toStdString());
        // SELECT * relies on the same column order, which holds because the new table is made from
        // the source's own CREATE statement.
        db.exec("INSERT INTO main.IvDetail SELECT * FROM old.IvDetail");
        for (const QString& index : s.indexes)
            db.exec(index.toStdString());
        t.commit();
    });
    const QString plainPath = appDir + QStringLiteral("plain.db");
    // The same copy without the indexes, to show what index building adds.
    const Timing plain = msOf([&] {
        const TableStructure s = readStructure(items);
        SQLite::Database db(plainPath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("PRAGMA journal_mode = OFF");
        db.exec("PRAGMA synchronous = OFF");
        SQLite::Statement attach(db, "ATTACH DATABASE ? AS old");
        attach.bind(1, items.toStdString());
        attach.exec();
        SQLite::Transaction t(db);
        db.exec(s.createTable.toStdString());
        db.exec("INSERT INTO main.IvDetail SELECT * FROM old.IvDetail");
        t.commit();
    });

    // ticks is reset so that the rebuild's count is its own.
    ticks = 0;
    RebuildPlan plan;
    plan.tablePath = items;
    plan.backupPath = tables + QStringLiteral("_repair_.DB");
    plan.keyViolationPath = appDir + QStringLiteral("KEYVIOL.DB");
    plan.problemsPath = appDir + QStringLiteral("PROBLEMS.DB");
    RebuildResult result;
    const Timing rebuild = msOf([&] { result = rebuildTable(plan, progress); });
    std::printf("rebuild (%lld rows, %lld progress calls)\n", static_cast<long long>(result.rowsRecovered),
                static_cast<long long>(ticks));
    // The indexed copy is the base that the rebuild is measured against.
    print("copy into the same structure, indexes after", copy, copy);
    print("copy of the rows alone (no indexes)", plain, copy);
    print("rebuildTable (blocks, checked, indexes, swap)", rebuild, copy);
    bench::printRatio("table-verify", verify, integrity);
    bench::printRatio("table-rebuild", rebuild, copy, 1.33);
    return 0;
}
