// The vault inventory list over a million items: opening it, moving to a batch, selecting all
// 10,000 items of a batch and a search by serial, each on the real window (offscreen), beside
// the bare query the action rests on. Median of a few runs.
//   bench_vaultlist [--quick] [--runs N]   (--quick: 100,000 items)
#include "BenchClock.h"
#include "inventory/Inv_List.h"
#include "inventory/core/VaultQueries.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/DataGrid.h"
#include "toolkit/SqlGridModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace brl;

namespace {

// Series, batches and items multiply to 10 × 10 × 10,000 = 1,000,000 items, or 100,000 with
// --quick.
constexpr int Series = 10;
constexpr int BatchesPerSeries = 10;
// This is not const because main lowers it for --quick before fill() and every serialOf call
// depend on it.
int ItemsPerBatch = 10'000; // 1,000 with --quick

// The serial is one letter per series, a two-digit batch and a five-digit item. For example,
// serialOf(9, 9, 5000) gives "J0905000". The five-digit field holds items up to 99,999.
QString serialOf(int series, int batch, int item) {
    return QStringLiteral("%1%2%3")
        .arg(QChar('A' + series))
        .arg(batch, 2, 10, QLatin1Char('0'))
        .arg(item, 5, 10, QLatin1Char('0'));
}

// A million items in one transaction, with plain SQL; one history row for the item searched.
void fill(TDM1& dm) {
    // Rows are written through the data module's own connection, so the window built on dm reads
    // exactly these rows.
    SQLite::Database& db = dm.connection().database();
    SQLite::Transaction transaction(db);
    // Ids are given explicitly. Series s gets TemplateIdCode s+1, and its batches get MasterIdCode
    // s*10+1 through s*10+10, because masterId keeps counting across series.
    SQLite::Statement series(db, "INSERT INTO IvTplate (TemplateIdCode, IvDescription, IvTagCode, "
                                 "IvType, IvTagType, IvBeginTemplate, IvEndTemplate, IvCounty) "
                                 "VALUES (?, ?, ?, 'D', 'A', 'a9999999', 'a9999999', 1)");
    SQLite::Statement batch(db, "INSERT INTO IvMaster (MasterIdCode, TemplateID, AgencyID, "
                                "IvSerialBeg, IvSerialEnd, IvCount, IvAvailable) VALUES (?, ?, 1, "
                                "?, ?, ?, ?)");
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvGroupID, IvSerial, IvStat) "
                               "VALUES (?, -1, ?, 'A')");
    int masterId = 0;
    for (int s = 0; s < Series; ++s) {
        series.bind(1, s + 1);
        series.bind(2, QStringLiteral("SERIES %1").arg(QChar('A' + s)).toStdString());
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
            batch.bind(6, ItemsPerBatch);
            batch.exec();
            batch.reset();
            for (int i = 0; i < ItemsPerBatch; ++i) {
                item.bind(1, masterId);
                item.bind(2, serialOf(s, b, i).toStdString());
                item.exec();
                item.reset();
            }
        }
    }
    transaction.commit();
}

// The vector is taken by value so it can be sorted without touching the caller's copy. For an even
// count this returns the upper of the two middle values, so {1,2,3,4} gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Pending events are processed before the clock stops, so the repaints and queued work a call
// posts are counted in its time.
double msOf(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    QApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

// The last column is the difference of the two medians, not the median of the per-run differences.
void report(const char* what, const std::vector<double>& window, const std::vector<double>& query) {
    std::printf("%-44s window %8.1f ms   query %8.1f ms   beyond the query %8.1f ms\n", what,
                median(window), median(query), median(window) - median(query));
}

} // namespace

int main(int argc, char* argv[]) {
    brl::bench::startAsTheProgramDoes();
    // The platform must be set before QApplication is built, because the platform plugin is chosen
    // at that point.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runIndex = args.indexOf(QStringLiteral("--runs"));
    // The run count defaults to 5. A missing or non-numeric value after --runs reads as 0, and
    // std::max raises it to 1.
    const int runs = runIndex >= 0 ? std::max(1, args.value(runIndex + 1).toInt()) : 5;
    // --quick: a tenth of the items, for the test that keeps the benchmark working.
    if (args.contains(QStringLiteral("--quick")))
        ItemsPerBatch = 1'000;

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("TABLES"));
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

    // The item searched: in the last series' last batch, with a history row so that the
    // search opens the history window (closed again at once).
    const QString searched = serialOf(Series - 1, BatchesPerSeries - 1, ItemsPerBatch / 2);
    // The searched serial is always written by fill(), with item ItemsPerBatch/2, so the result of
    // FindSerial is dereferenced without a check.
    const SerialHit hit = *FindSerial(dm.connection(), searched);
    {
        // The Query sits in its own scope, so it is finished and destroyed before any timing
        // starts.
        Query history(dm.connection(), QStringLiteral("INSERT INTO IvHistry (IvDetailID, "
                                                      "IvNewStat, IvClerk) VALUES (?, 'A', 'X')"));
        history.bind(1, hit.detailId);
        history.exec();
    }

    std::vector<double> open, openQuery, move, moveQuery, selectAll, selectQuery, search, searchQuery;
    for (int run = 0; run < runs; ++run) {
        // A fresh window per run, destroyed at the end of each iteration, so each open is measured
        // from nothing.
        std::unique_ptr<TfrmInvList> window;
        open.push_back(msOf([&] {
            window = std::make_unique<TfrmInvList>(dm, QStringLiteral("BENCH"), InvListActions{});
            window->show();
        }));
        // This is the bare counterpart of opening the window: the first 256 rows of the series,
        // batch and item lists.
        openQuery.push_back(msOf([&] {
            // The first page of each list.
            for (const char* sql : {"SELECT * FROM IvTplate ORDER BY IvDescription LIMIT 256",
                                    "SELECT * FROM IvMaster WHERE TemplateID = 1 ORDER BY "
                                    "MasterIdCode LIMIT 256",
                                    "SELECT * FROM IvDetail WHERE IvMasterID = 1 ORDER BY "
                                    "DetailIdCode LIMIT 256"}) {
                Query q(dm.connection(), QString::fromLatin1(sql));
                while (q.next()) {
                }
            }
        }));
        // Another series, then its sixth batch.
        const int row = 3 + run % 5;
        move.push_back(msOf([&] {
            window->templateGrid()->selectRow(row);
            window->batchGrid()->selectRow(5);
        }));
        moveQuery.push_back(msOf([&] {
            Query q(dm.connection(), QStringLiteral("SELECT * FROM IvDetail WHERE IvMasterID = ? "
                                                    "ORDER BY DetailIdCode LIMIT 256"));
            q.bind(1, window->currentMasterId());
            while (q.next()) {
            }
        }));
        selectAll.push_back(msOf([&] { window->itemGrid()->selectAllRows(); }));
        // The check runs outside the timing. A wrong count is reported but does not stop the
        // benchmark.
        if (window->itemGrid()->selectedRowsInOrder().size() != ItemsPerBatch)
            std::fprintf(stderr, "select all selected %lld rows\n",
                         static_cast<long long>(window->itemGrid()->selectedRowsInOrder().size()));
        selectQuery.push_back(msOf([&] {
            Query q(dm.connection(), QStringLiteral("SELECT * FROM IvDetail WHERE IvMasterID = ? "
                                                    "ORDER BY DetailIdCode"));
            q.bind(1, window->currentMasterId());
            while (q.next()) {
            }
        }));
        // Clearing the selection is left out of every timing.
        window->itemGrid()->unselectAllRows();
        search.push_back(msOf([&] {
            // A zero-delay timer posted before the search fires once the history window's modal
            // loop processes events and closes it, so search() returns.
            QTimer::singleShot(0, [] {
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
            });
            window->searchEdit()->setText(searched);
            window->search();
        }));
        // The search must land on the item given the history row above, or the timing is reported
        // as suspect.
        if (window->currentDetailId() != hit.detailId)
            std::fprintf(stderr, "search did not reach the item\n");
        // The bare counterpart of the search is FindSerial alone, without the window or the
        // history dialog.
        searchQuery.push_back(msOf([&] { FindSerial(dm.connection(), searched); }));
    }
    std::printf("median of %d runs, 1,000,000 items in %d series of %d batches\n", runs, Series,
                BatchesPerSeries);
    report("open the list", open, openQuery);
    report("move to a series and a batch", move, moveQuery);
    report("select all of a 10,000-item batch", selectAll, selectQuery);
    report("search by serial (opens and closes history)", search, searchQuery);
    return 0;
}
