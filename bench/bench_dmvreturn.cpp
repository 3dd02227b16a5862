// How fast the DMV return build gathers runs and moves pending items to their final statuses
// in one transaction, beside plain SQLite doing the same reads, inserts and updates over an
// identical set of tables in the same run. The items are written through plain SQL.
//   bench_dmvreturn [--quick] [items]      (default 100,000 pending items; --quick: 10,000)
#include "BenchClock.h"
#include "shipping/core/DmvReturns.h"
#include "store/DM1.h"
#include "store/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <memory>

using namespace brl;
using brl::bench::msOf;
using brl::bench::Timing;

namespace {

// Pending items ("C" and "Q") of two series, with every 40th item of another status between
// them (a gap in the ids, so a new run), and as many items again in the vault, available.
void fill(TDM1& dm, int pending) {
    SQLite::Database& db = dm.connection().database();
    SQLite::Transaction transaction(db);
    SQLite::Statement tpl(db, "INSERT INTO IvTplate (IvDescription, IvType, IvTagType, "
                              "IvBeginTemplate, IvEndTemplate) VALUES (?, 'D', 'P', 'AAA99999', "
                              "'AAA99999')");
    SQLite::Statement master(db, "INSERT INTO IvMaster (TemplateID, AgencyID, IvRcvdDate) "
                                 "VALUES (?, 1, '2004-02-03')");
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat, IvRcvdDate) "
                               "VALUES (?, ?, ?, '2004-02-03')");
    int64_t masters[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        tpl.bind(1, s == 0 ? "PASSENGER PLATES" : "O'NEIL'S STICKERS");
        tpl.exec();
        tpl.reset();
        master.bind(1, db.getLastInsertRowid());
        master.exec();
        master.reset();
        masters[s] = db.getLastInsertRowid();
    }
    const auto add = [&](int64_t masterId, const std::string& serial, const char* status) {
        item.bind(1, masterId);
        item.bind(2, serial);
        item.bind(3, status);
        item.exec();
        item.reset();
    };
    char serial[16];
    int made = 0;
    for (int i = 0; made < pending; ++i) {
        std::snprintf(serial, sizeof serial, "PND%06d", i);
        const bool gap = i % 40 == 39;
        add(masters[(i / 5000) % 2], serial, gap ? "A" : (i % 3 ? "C" : "Q"));
        made += gap ? 0 : 1;
    }
    for (int i = 0; i < pending; ++i) {
        std::snprintf(serial, sizeof serial, "VLT%06d", i);
        add(masters[0], serial, "A");
    }
    transaction.commit();
}

std::unique_ptr<TDM1> openTables(const QString& root) {
    QDir().mkpath(root + "/TABLES");
    auto dm = std::make_unique<TDM1>(root + "/", root + "/TABLES/");
    if (!dm->OpenProfileTables() || !dm->OpenInventoryTables())
        return nullptr;
    return dm;
}

// Plain SQLite doing the build's work: the same pending statement, runs by id succession, one
// insert per run, one update per item, one transaction.
long long plainBuild(SQLite::Database& db) {
    SQLite::Transaction transaction(db);
    SQLite::Statement pending(db, PendingReturnsSql().toStdString());
    SQLite::Statement insert(db, "INSERT INTO SpDetail (BatchNumber, Description, IvDetailIdCode, "
                                 "IvBegSerial, IvEndSerial, ShipQTY, ProcessDate) "
                                 "VALUES ('1', ?, ?, ?, ?, ?, '2005-03-15')");
    SQLite::Statement update(db, "UPDATE IvDetail SET IvStat = ? WHERE DetailIdCode = ?");
    long long items = 0;
    int64_t previous = 0, first = 0;
    int count = 0;
    std::string description, beg, end;
    const auto write = [&] {
        insert.bind(1, description);
        insert.bind(2, first);
        insert.bind(3, beg);
        insert.bind(4, end);
        insert.bind(5, count);
        insert.exec();
        insert.reset();
    };
    while (pending.executeStep()) {
        const int64_t id = pending.getColumn(0).getInt64();
        const std::string serial = pending.getColumn(1).getString();
        const std::string status = pending.getColumn(2).getString();
        if (count > 0 && id == previous + 1) {
            end = serial;
            ++count;
        } else {
            if (count > 0)
                write();
            description = pending.getColumn(3).getString();
            first = id;
            beg = end = serial;
            count = 1;
        }
        update.bind(1, status == "C" ? "D" : status == "Q" ? "R" : status);
        update.bind(2, id);
        update.exec();
        update.reset();
        previous = id;
        ++items;
    }
    if (count > 0)
        write();
    transaction.commit();
    return items;
}

} // namespace

int main(int argc, char** argv) {
    brl::bench::startAsTheProgramDoes();
    QCoreApplication app(argc, argv);
    int pending = app.arguments().contains(QStringLiteral("--quick")) ? 10000 : 100000;
    for (const QString& arg : app.arguments().mid(1))
        if (arg.toInt() > 0)
            pending = arg.toInt();

    QTemporaryDir temp;
    const std::unique_ptr<TDM1> plainTables = openTables(temp.path() + "/plain");
    const std::unique_ptr<TDM1> buildTables = openTables(temp.path() + "/build");
    if (!plainTables || !buildTables) {
        std::fprintf(stderr, "tables do not open\n");
        return 1;
    }
    fill(*plainTables, pending);
    fill(*buildTables, pending);

    long long plainItems = 0;
    const Timing sqlite = msOf([&] { plainItems = plainBuild(plainTables->connection().database()); });

    DmvBuildResult result;
    int calls = 0;
    const Timing build = msOf([&] {
        result = BuildDmvReturns(*buildTables, "73150343200000", QDateTime::currentDateTime(),
                                 [&](qint64, qint64) {
                                     ++calls;
                                     return true;
                                 });
    });

    std::printf("plain SQLite build: %lld items in %.0f ms (cpu %.0f ms)\n", plainItems,
                sqlite.wall, sqlite.cpu);
    std::printf("DMV return build:   %d items, %d runs in %.0f ms (cpu %.0f ms), %d progress calls\n",
                result.items, result.runs, build.wall, build.cpu, calls);
    bench::printRatio("dmv-return-build", build, sqlite, 1.33);
    return result.items == plainItems ? 0 : 1;
}
