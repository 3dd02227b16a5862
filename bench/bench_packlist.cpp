// How fast a dealer's packing list shows its first page when the dealer has N groups waiting
// (N = 10,000 by default: every item its own group, the worst case), how long the whole list
// takes to lay out, and how long the save after printing takes (N groups marked, N order lines
// reported and settled, one transaction). Beside it, plain SQLite reading the same rows with the
// same join and order, for the ratio.
//   bench_packlist [--quick] [groups]
#include "BenchClock.h"
#include "shipping/PackList.h"
#include "shipping/core/PackListQueries.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/PlainRows.h"
#include "toolkit/ReportLayout.h"
#include "toolkit/core/AutoLog.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>

using namespace brl;
using brl::bench::msOf;

namespace {

// Dealers with their groups and order lines through plain SQL in one transaction; the chosen
// dealer is "O\"BRIEN MOTORS", the others hold a tenth as many groups each.
void fill(TDM1& dm, int groups) {
    SQLite::Database& db = dm.connection().database();
    SQLite::Transaction transaction(db);
    SQLite::Statement dealer(db, "INSERT INTO BRDealer (Name, City, State, Zip) VALUES (?, 'NORTHPORT', 'BR', '55501')");
    SQLite::Statement group(db, "INSERT INTO IvGroups (IvDealerID, IvStat, IvDescription, IvSerialBeg, "
                                "IvSerialEnd, IvCount, IvAvailable, IvPrint, IvPoNum) "
                                "VALUES (?, 'S', ?, ?, ?, 1, 1, 0, 'PO1')");
    SQLite::Statement line(db, "INSERT INTO IvOrders (DealerID, IvGroupID, CMF, POnum, IvTagCode, "
                               "IvSerialBeg, IvSerialEnd, OrderQty, ShipQty, BackOrderQty, "
                               "OrderChangeFlag, MVSDealerID, ClerkID) "
                               "VALUES (?, ?, 'CMF00001', 'P1', 'PAS', ?, ?, 1, 1, 0, 'N', 'MVS1', 'BOB')");
    const char* names[] = {"O\"BRIEN MOTORS", "ALPHA AUTO", "BAYSIDE AUTO", "CENTRAL MOTORS"};
    const char* series[] = {"PASSENGER PLATES", "TRUCK PLATES", "STICKERS"};
    for (int d = 0; d < 4; ++d) {
        dealer.bind(1, names[d]);
        dealer.exec();
        dealer.reset();
        const int64_t dealerId = db.getLastInsertRowid();
        const int count = d == 0 ? groups : groups / 10;
        for (int i = 0; i < count; ++i) {
            const std::string serial = "S" + std::to_string(1000000 + (i * 7919) % count);
            group.bind(1, dealerId);
            group.bind(2, series[i % 3]);
            group.bind(3, serial);
            group.bind(4, serial);
            group.exec();
            group.reset();
            line.bind(1, dealerId);
            line.bind(2, static_cast<int64_t>(db.getLastInsertRowid()));
            line.bind(3, serial);
            line.bind(4, serial);
            line.exec();
            line.reset();
        }
    }
    transaction.commit();
}

} // namespace

int main(int argc, char** argv) {
    brl::bench::startAsTheProgramDoes();
    QApplication app(argc, argv); // the layout measures text with the printing fonts
    int groups = 10000;
    for (int i = 1; i < argc; ++i) {
        if (QString(argv[i]) == "--quick")
            groups = 2000;
        else
            groups = QString(argv[i]).toInt();
    }
    QTemporaryDir folder;
    QDir().mkpath(folder.path() + "/TABLES");
    QDir().mkpath(folder.path() + "/REPORTS");
    TDM1 dm(folder.path() + "/", folder.path() + "/TABLES/");
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        return 1;
    fill(dm, groups);
    const QStringList chosen{"O\"BRIEN MOTORS"};
    std::printf("packing list of one dealer with %d groups (%d groups in all)\n", groups,
                groups + 3 * (groups / 10));

    // Plain SQLite: the same rows, joined and ordered alike, every column read.
    long long plainRows = 0;
    const auto plain = msOf([&] {
        SQLite::Statement q(dm.connection().database(),
            "SELECT g.*, d.Name, d.Address1, d.Address2, d.City, d.State, d.Zip, d.AgencyID, "
            "d.SchedCode, d.Route, d.County, d.Phone, d.DealerIdCode FROM IvGroups g "
            "JOIN BRDealer d ON d.DealerIdCode = g.IvDealerID "
            "WHERE g.IvPrint = 0 AND COALESCE(d.Name, '') IN (?) "
            "ORDER BY COALESCE(d.Name, ''), COALESCE(g.IvDescription, ''), "
            "COALESCE(g.IvSerialBeg, ''), COALESCE(g.IvSerialEnd, ''), g.GroupIdCode");
        q.bind(1, chosen.first().toStdString());
        while (q.executeStep()) {
            for (int c = 0; c < q.getColumnCount(); ++c)
                (void)q.getColumn(c).getText();
            ++plainRows;
        }
    });

    const TrptPackList report;
    int firstPageItems = 0;
    const auto first = msOf([&] {
        auto rows = packingListRows(dm, chosen)();
        ReportLayout layout(*report.report(), *rows);
        firstPageItems = static_cast<int>(layout.nextPage()->items.size());
    });
    int pages = 0;
    const auto all = msOf([&] {
        auto rows = packingListRows(dm, chosen)();
        pages = layoutReport(*report.report(), *rows, [](Page&&) {});
    });
    std::printf("plain SQLite, all %lld rows:   %8.1f ms wall %8.1f ms cpu\n", plainRows, plain.wall, plain.cpu);
    std::printf("first page (%d items):        %8.1f ms wall %8.1f ms cpu   ratio to plain %.2f\n",
                firstPageItems, first.wall, first.cpu, first.wall / plain.wall);
    std::printf("all %d pages laid out:        %8.1f ms wall %8.1f ms cpu   ratio to plain %.2f\n",
                pages, all.wall, all.cpu, all.wall / plain.wall);

    bench::printRatio("packing-list-first-page", first, plain);
    bench::printRatio("packing-list-all-pages", all, plain);

    const TAutoLog shipFile("BRINVShip", folder.path() + "/REPORTS/", false);
    PackListSaveResult saved;
    const auto save = msOf([&] { saved = SavePrintedPackingLists(dm, chosen, shipFile); });
    std::printf("save: %d groups marked, %d lines settled, %d records: %8.1f ms wall %8.1f ms cpu\n",
                saved.groupsMarked, saved.linesDeleted + saved.linesDated, saved.recordsWritten,
                save.wall, save.cpu);
    return first.wall < 1000 ? 0 : 2;
}
