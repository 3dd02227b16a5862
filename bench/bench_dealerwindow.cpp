// The dealer inventory window over a million items, half of them at 100 dealers in 10,000
// groups and 1,000 back in the vault: opening it, moving to another dealer, to another group,
// and changing page (which reads the return list again), each on the real window (offscreen),
// beside the same queries run bare. Median of a few runs.
//   bench_dealerwindow [--quick] [--runs N]   (--quick: 100,000 items)
#include "BenchClock.h"
#include "inventory/DealerCombo.h"
#include "inventory/fraInv_Dlr.h"
#include "inventory/fraVaultReturn.h"
#include "inventory/frmDealerInvTab.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/DataGrid.h"
#include "toolkit/SqlGridModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace brl;

namespace {

// The full size is 10 series × 10 batches × 10,000 = 1,000,000 items, and 10,000 groups of 50.
constexpr int Series = 10;
constexpr int BatchesPerSeries = 10;
// Not const, because --quick lowers it.
int ItemsPerBatch = 10'000; // 1,000 with --quick
constexpr int Dealers = 100;
// 100 groups × 50 = 5,000 items, so each batch's first half goes to dealers.
int GroupsPerBatch = 100; // of 50 items each: the batch's first half (10 with --quick)
constexpr int GroupSize = 50;
// Status 'B' goes to items whose index within the batch leaves 1 after division by 10,000/2/10 =
// 500: items 1, 501, …, 4501, all in the dealer half, 10 per batch. With --quick, 1,000/2/10 = 50
// also gives 10.
constexpr int ReturnedPerBatch = 10;

// One letter for the series, two digits for the batch, five for the item: series 2, batch 3, item
// 42 gives C0300042.
QString serialOf(int series, int batch, int item) {
    return QStringLiteral("%1%2%3")
        .arg(QChar('A' + series))
        .arg(batch, 2, 10, QLatin1Char('0'))
        .arg(item, 5, 10, QLatin1Char('0'));
}

// Writes dealers, series, batches, groups and items in one transaction. The explicit ids
// (DealerIdCode, TemplateIdCode, MasterIdCode, GroupIdCode) are the ones the later queries join
// on.
void fill(TDM1& dm) {
    SQLite::Database& db = dm.connection().database();
    SQLite::Transaction transaction(db);
    SQLite::Statement dealer(db, "INSERT INTO BRDealer (DealerIdCode, Name, QelCode, DMVLicense) "
                                 "VALUES (?, ?, ?, ?)");
    for (int d = 1; d <= Dealers; ++d) {
        dealer.bind(1, d);
        // Zero-padded to three digits, e.g. DEALER 007 MOTORS.
        dealer.bind(2, QStringLiteral("DEALER %1 MOTORS").arg(d, 3, 10, QLatin1Char('0')).toStdString());
        dealer.bind(3, QStringLiteral("C%1").arg(d).toStdString());
        dealer.bind(4, QStringLiteral("L%1").arg(d).toStdString());
        dealer.exec();
        dealer.reset();
    }
    SQLite::Statement series(db, "INSERT INTO IvTplate (TemplateIdCode, IvDescription, IvTagCode, "
                                 "IvType, IvTagType, IvBeginTemplate, IvEndTemplate, IvCounty) "
                                 "VALUES (?, ?, ?, 'D', 'A', 'a9999999', 'a9999999', 1)");
    SQLite::Statement batch(db, "INSERT INTO IvMaster (MasterIdCode, TemplateID, AgencyID, "
                                "IvSerialBeg, IvSerialEnd, IvCount, IvAvailable) VALUES (?, ?, 1, "
                                "?, ?, ?, ?)");
    SQLite::Statement group(db, "INSERT INTO IvGroups (GroupIdCode, IvMasterID, IvDealerID, IvStat, "
                                "IvDescription, IvSerialBeg, IvSerialEnd, IvCount, IvAvailable) "
                                "VALUES (?, ?, ?, 'S', ?, ?, ?, ?, ?)");
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvGroupID, IvDealerID, IvSerial, "
                               "IvStat) VALUES (?, ?, ?, ?, ?)");
    int masterId = 0;
    int groupId = 0;
    for (int s = 0; s < Series; ++s) {
        const std::string description = QStringLiteral("SERIES %1").arg(QChar('A' + s)).toStdString();
        series.bind(1, s + 1);
        series.bind(2, description);
        series.bind(3, QStringLiteral("S%1").arg(s).toStdString());
        series.exec();
        series.reset();
        for (int b = 0; b < BatchesPerSeries; ++b) {
            ++masterId;
            batch.bind(1, masterId);
            batch.bind(2, s + 1);
            batch.bind(3, serialOf(s, b, 0).toStdString());
            batch.bind(4, serialOf(s, b, ItemsPerBatch - 1).toStdString());
            batch.bind(5, ItemsPerBatch);
            // Available count is the vault half: 10,000 − 100 × 50 = 5,000.
            batch.bind(6, ItemsPerBatch - GroupsPerBatch * GroupSize);
            batch.exec();
            batch.reset();
            for (int i = 0; i < ItemsPerBatch; ++i) {
                const int g = i / GroupSize;
                const bool atDealer = g < GroupsPerBatch;
                // With 100 groups per batch and 100 dealers, masterId × 100 is a multiple of 100,
                // so group g goes to dealer g + 1 and each dealer gets one group per batch. With
                // --quick, batch 1 sends its 10 groups to dealers 11 to 20.
                const int dealerId = atDealer ? 1 + (masterId * GroupsPerBatch + g) % Dealers : 0;
                // The group row is written at its first item, so `groupId` already holds the new
                // group's id when its 50 items are inserted.
                if (atDealer && i % GroupSize == 0) {
                    ++groupId;
                    group.bind(1, groupId);
                    group.bind(2, masterId);
                    group.bind(3, dealerId);
                    group.bind(4, description);
                    group.bind(5, serialOf(s, b, i).toStdString());
                    group.bind(6, serialOf(s, b, i + GroupSize - 1).toStdString());
                    group.bind(7, GroupSize);
                    group.bind(8, GroupSize);
                    group.exec();
                    group.reset();
                }
                item.bind(1, masterId);
                if (atDealer) {
                    item.bind(2, groupId);
                    item.bind(3, dealerId);
                } else {
                    // Vault items have no group and no dealer.
                    item.bind(2);
                    item.bind(3);
                }
                item.bind(4, serialOf(s, b, i).toStdString());
                item.bind(5, !atDealer ? "A" : i % (ItemsPerBatch / 2 / ReturnedPerBatch) == 1 ? "B" : "S");
                item.exec();
                item.reset();
            }
        }
    }
    transaction.commit();
}

// Takes the upper middle for an even count: of 4 values, index 2 after sorting.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall time only. Pending events are processed inside the timing, so queued work the window
// starts, such as repaints, is counted.
double msOf(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    QApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

// Steps through every row and discards them, so the bare query pays the full read.
void readAll(TDM1& dm, const QString& sql, const QVariantList& values = {}) {
    Query q(dm.connection(), sql);
    q.bindAll(values);
    while (q.next()) {
    }
}

// The last column is the difference of the two medians, not the median of the differences.
void report(const char* what, const std::vector<double>& window, const std::vector<double>& query) {
    std::printf("%-40s window %8.1f ms   query %8.1f ms   beyond the query %8.1f ms\n", what,
                median(window), median(query), median(window) - median(query));
}

const QString GroupsPage = QStringLiteral(
    "SELECT * FROM IvGroups WHERE IvDealerID = ? ORDER BY GroupIdCode LIMIT 256");
const QString ItemsPage = QStringLiteral(
    "SELECT * FROM IvDetail WHERE IvGroupID = ? ORDER BY DetailIdCode LIMIT 256");

} // namespace

int main(int argc, char* argv[]) {
    brl::bench::startAsTheProgramDoes();
    // Always offscreen, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runIndex = args.indexOf(QStringLiteral("--runs"));
    // Default 5 runs. "--runs" with no number, or with 0, gives 1.
    const int runs = runIndex >= 0 ? std::max(1, args.value(runIndex + 1).toInt()) : 5;
    // --quick: a tenth of the items, for the test that keeps the benchmark working.
    if (args.contains(QStringLiteral("--quick"))) {
        ItemsPerBatch = 1'000;
        GroupsPerBatch = 10;
    }

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("TABLES"));
    QDir(folder.path()).mkpath(QStringLiteral("REPORTS"));
    TDM1 dm(folder.path() + QStringLiteral("/"), folder.path() + QStringLiteral("/TABLES/"));
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables()) {
        std::fprintf(stderr, "tables do not open\n");
        return 1;
    }
    QElapsedTimer filling;
    filling.start();
    fill(dm);
    std::printf("filled %d items in %.1f s\n", Series * BatchesPerSeries * ItemsPerBatch,
                filling.elapsed() / 1e3);

    std::vector<double> open, openQuery, dealer, dealerQuery, group, groupQuery, page, pageQuery;
    for (int run = 0; run < runs; ++run) {
        // The window is destroyed at the end of each run, so every run opens a fresh one.
        std::unique_ptr<TDealerInvTabFrm> window;
        open.push_back(msOf([&] {
            window = std::make_unique<TDealerInvTabFrm>(dm, QStringLiteral("BENCH"),
                                                        folder.path() + QStringLiteral("/REPORTS/"));
            window->show();
        }));
        openQuery.push_back(msOf([&] {
            readAll(dm, QStringLiteral("SELECT * FROM BRDealer ORDER BY Name, DealerIdCode LIMIT 256"));
            readAll(dm, QStringLiteral("SELECT * FROM IvTplate ORDER BY IvDescription, "
                                       "TemplateIdCode LIMIT 256"));
            readAll(dm, GroupsPage, {1});
            // Reads the items of whichever group the new window selected.
            readAll(dm, ItemsPage, {window->dealerList()->currentGroupId()});
        }));
        TInvDlrFra& list = *window->dealerList();
        // Another dealer, chosen in the drop-down.
        const int row = 10 + run * 7;
        dealer.push_back(msOf([&] {
            list.dealerCombo()->setCurrentIndex(row);
            // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so
            // it is emitted here to act as the user would.
            emit list.dealerCombo()->activated(row);
        }));
        dealerQuery.push_back(msOf([&] {
            readAll(dm, GroupsPage, {window->currentDealerId()});
            readAll(dm, ItemsPage, {list.currentGroupId()});
        }));
        // Every group holds GroupSize items, so any other count means the window shows the wrong
        // rows.
        if (list.itemRows()->rowCount() != GroupSize)
            std::fprintf(stderr, "the dealer's first group shows %d items\n", list.itemRows()->rowCount());
        // Another group of that dealer, and an item selected in it.
        group.push_back(msOf([&] {
            // Group row 50, then item row 20 within it.
            list.groupGrid()->selectRow(50);
            list.itemGrid()->selectRow(20);
        }));
        groupQuery.push_back(msOf([&] { readAll(dm, ItemsPage, {list.currentGroupId()}); }));
        // To the Return List and back: each page change reads it again.
        page.push_back(msOf([&] { window->pages()->setCurrentWidget(window->returnList()); }));
        pageQuery.push_back(msOf([&] {
            readAll(dm, QStringLiteral(
                            "SELECT IvDetail.*, tp.IvDescription FROM IvDetail JOIN IvMaster m ON "
                            "m.MasterIdCode = IvDetail.IvMasterID JOIN IvTplate tp ON "
                            "tp.TemplateIdCode = m.TemplateID WHERE IvDetail.IvStat = 'B' ORDER BY "
                            "tp.IvDescription, IvDetail.IvMasterID, IvDetail.IvSerial, "
                            "IvDetail.DetailIdCode LIMIT 256"));
            readAll(dm, QStringLiteral(
                            "SELECT T.IvDescription, COUNT(*) FROM IvTplate T, IvMaster M, IvDetail D "
                            "WHERE T.TemplateIdCode = M.TemplateID AND D.IvMasterID = M.MasterIdCode "
                            "AND D.IvStat = 'B' GROUP BY T.IvDescription ORDER BY T.IvDescription"));
        }));
        // Back to the first page, so the next run starts where the window opens.
        window->pages()->setCurrentIndex(0);
    }
    std::printf("median of %d runs, 1,000,000 items, %d dealers, %d groups\n", runs, Dealers,
                Series * BatchesPerSeries * GroupsPerBatch);
    report("open the window", open, openQuery);
    report("choose another dealer", dealer, dealerQuery);
    report("move to another group and item", group, groupQuery);
    report("change page (return list re-read)", page, pageQuery);
    return 0;
}
