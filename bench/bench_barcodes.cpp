// How much the barcodes cost a packing list: one dealer with N groups waiting (N = 10,000 by
// default), each line with the Code 128 of its first and last serial, laid out and written to
// PDF; beside it the same list without barcodes, for the ratio.
//   bench_barcodes [--quick] [groups]
#include "BenchClock.h"
#include "shipping/PackList.h"
#include "shipping/core/PackListQueries.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/ReportOutput.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>

using namespace brl;
using brl::bench::msOf;

namespace {

// One dealer's unprinted groups through plain SQL in one transaction, ten-character serials.
void fill(TDM1& dm, int groups) {
    SQLite::Database& db = dm.connection().database();
    SQLite::Transaction transaction(db);
    // A single dealer; its row id is read right after the insert, for every group.
    db.exec("INSERT INTO BRDealer (Name, City, State, Zip) VALUES ('NORTHPORT MOTORS', "
            "'NORTHPORT', 'BR', '55501')");
    const int64_t dealerId = db.getLastInsertRowid();
    // Each group is written as waiting (status 'S', not yet printed, IvPrint 0) with 25 items.
    SQLite::Statement group(db, "INSERT INTO IvGroups (IvDealerID, IvStat, IvDescription, "
                                "IvSerialBeg, IvSerialEnd, IvCount, IvAvailable, IvPrint, IvPoNum) "
                                "VALUES (?, 'S', ?, ?, ?, 25, 25, 0, 'PO1')");
    const char* series[] = {"PASSENGER PLATES", "TRUCK PLATES", "STICKERS"};
    for (int i = 0; i < groups; ++i) {
        // Consecutive serial ranges of 25: group 3 runs from AB10000075 to AB10000099.
        const std::string first = "AB" + std::to_string(10000000 + i * 25);
        const std::string last = "AB" + std::to_string(10000000 + i * 25 + 24);
        group.bind(1, dealerId);
        // The three series descriptions take turns group by group.
        group.bind(2, series[i % 3]);
        group.bind(3, first);
        group.bind(4, last);
        group.exec();
        group.reset();
    }
    transaction.commit();
}

} // namespace

int main(int argc, char** argv) {
    brl::bench::startAsTheProgramDoes();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the layout measures text with the printing fonts
    int groups = 10000;
    // The last argument decides: "--quick 2000" gives 2,000 groups. A word that is not a number
    // gives 0.
    for (int i = 1; i < argc; ++i) {
        if (QString(argv[i]) == "--quick")
            groups = 500;
        else
            groups = QString(argv[i]).toInt();
    }
    QTemporaryDir folder;
    QDir().mkpath(folder.path() + "/TABLES");
    TDM1 dm(folder.path() + "/", folder.path() + "/TABLES/");
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        return 1;
    fill(dm, groups);
    // Matches the dealer name that `fill` writes.
    const QStringList chosen{"NORTHPORT MOTORS"};
    std::printf("packing list of one dealer with %d groups, laid out and written to PDF\n", groups);

    struct Run {
        int pages = 0;
        qint64 bytes = 0;
        brl::bench::Timing time;
    };
    // Builds the report with or without barcodes and times the layout and PDF writing;
    // `writeReportPdf` returns the page count. The file size is read after the timing.
    const auto run = [&](bool barcodes) {
        const TrptPackList report(barcodes);
        const QString path = folder.filePath(barcodes ? "with.pdf" : "without.pdf");
        Run result;
        result.time = msOf([&] {
            result.pages = writeReportPdf(ReportJob{report.report(), packingListRows(dm, chosen), {}},
                                          path);
        });
        result.bytes = QFileInfo(path).size();
        return result;
    };
    const Run without = run(false);
    const Run with = run(true);
    std::printf("without barcodes: %5d pages %9lld bytes %9.1f ms wall %9.1f ms cpu\n", without.pages,
                without.bytes, without.time.wall, without.time.cpu);
    // The per-page ratio allows for a different page count: with barcodes 1,200 ms over 400 pages
    // against 800 ms over 400 pages gives 1.5.
    std::printf("with barcodes:    %5d pages %9lld bytes %9.1f ms wall %9.1f ms cpu   ratio to "
                "without %.2f (per page %.2f)\n",
                with.pages, with.bytes, with.time.wall, with.time.cpu,
                with.time.wall / without.time.wall,
                (with.time.wall / with.pages) / (without.time.wall / without.pages));
    bench::printRatio("packing-list-pdf-barcodes", with.time, without.time);
    // Exits with 2 when either run produced no pages.
    return with.pages > 0 && without.pages > 0 ? 0 : 2;
}
