// Receiving a 10,000-item batch through ReceiveBatch (checks, the overlap test over a series
// with 2,000 batches, the batch, items and history) and an Update Detail of its 10,000 items,
// each beside plain SQLite writing the same rows in one transaction on the same layout (one
// file per table, attached to one connection). Best of a few runs, as the disk's flushes vary.
//   bench_vault [--quick] [--runs N]   (--quick: one run)
#include "BenchClock.h"
#include "inventory/core/Receiving.h"
#include "inventory/core/VaultBatches.h"
#include "inventory/core/VaultQueries.h"
#include "store/DM1.h"
#include "store/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace brl;
using brl::bench::msOf;
using brl::bench::Timing;

namespace {

// Items is the size of each receipt on both sides, so every run writes one batch row, 10,000 item
// rows and 10,000 history rows through ReceiveBatch and the same counts through
// PlainTables::receive.
constexpr int Items = 10'000;
// This many earlier batches of the series are posted before any timing, so each timed receipt's
// overlap test runs against 2,000 existing ranges.
constexpr int SeededBatches = 2'000;

// "A" + 9 digits: the series' begin template is A999999999.
QString serialOf(qint64 n) { return QStringLiteral("A%1").arg(n, 9, 10, QLatin1Char('0')); }

// The three inventory tables a receipt writes, each in a file of its own.
class PlainTables {
public:
    // Opens IvMaster.db as the main schema, then attaches the other two files under schema names
    // equal to their table names. SQLite looks up an unqualified table name in main and then in
    // each attached schema, and the three table names differ, so later statements can use bare
    // names such as IvDetail.
    explicit PlainTables(const QString& folder)
        : m_db((folder + QStringLiteral("/IvMaster.db")).toStdString(),
               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
        m_db.exec("CREATE TABLE IvMaster (MasterIdCode INTEGER PRIMARY KEY AUTOINCREMENT, "
                  "TemplateID INTEGER, AgencyID INTEGER, IvSerialBeg CHAR(10), IvSerialEnd "
                  "CHAR(10), IvCount INTEGER, IvAvailable INTEGER, IvRcvdDate DATE, IvModDate "
                  "DATE, IvClerk CHAR(8), IvCounty INTEGER, Ver101 CHAR(1))");
        m_db.exec("CREATE INDEX byTemplateID ON IvMaster (TemplateID)");
        // ATTACH takes the file name as a bound parameter, but a schema name cannot be bound, so
        // it is formatted into the SQL text.
        for (const char* name : {"IvDetail", "IvHistry"}) {
            SQLite::Statement attach(m_db, QStringLiteral("ATTACH DATABASE ? AS %1")
                                               .arg(QLatin1String(name))
                                               .toStdString());
            attach.bind(1, (folder + QStringLiteral("/%1.db").arg(QLatin1String(name)))
                               .toStdString());
            attach.exec();
        }
        // The schema prefix puts each table into its own attached file rather than into
        // IvMaster.db.
        m_db.exec("CREATE TABLE IvDetail.IvDetail (DetailIdCode INTEGER PRIMARY KEY "
                  "AUTOINCREMENT, IvMasterID INTEGER, IvGroupID INTEGER, IvDealerID INTEGER, "
                  "IvSerial CHAR(10), IvStat CHAR(1), IvControlID CHAR(10), IvPoliceID "
                  "CHAR(12), IvReasonCode CHAR(1), IvRcvdDate DATE, IvAssignDate DATE, "
                  "IvIssueDate DATE, IvModDate DATE, IvClerk CHAR(8))");
        // The schema goes on the index name, and SQLite then looks for the table after ON in that
        // same schema, so the table name stays unqualified.
        m_db.exec("CREATE INDEX IvDetail.byMasterID ON IvDetail (IvMasterID)");
        m_db.exec("CREATE INDEX IvDetail.byGroupID ON IvDetail (IvGroupID)");
        m_db.exec("CREATE INDEX IvDetail.bySerial ON IvDetail (IvSerial)");
        m_db.exec("CREATE TABLE IvHistry.IvHistry (HistoryIdCode INTEGER PRIMARY KEY "
                  "AUTOINCREMENT, IvDetailID INTEGER, IvDealerID INTEGER, IvOldStat CHAR(1), "
                  "IvNewStat CHAR(1), IvAction CHAR(1), IvModDate TIMESTAMP, IvClerk CHAR(8))");
        m_db.exec("CREATE INDEX IvHistry.byDetailID ON IvHistry (IvDetailID)");
    }

    // One batch row, its items in "A" and their first history rows.
    void receive(qint64 first) {
        // The whole receipt is one transaction. If commit is never reached, for example because a
        // statement throws, SQLiteCpp's Transaction rolls back when it is destroyed.
        SQLite::Transaction transaction(m_db);
        SQLite::Statement batch(m_db, "INSERT INTO IvMaster (TemplateID, AgencyID, IvSerialBeg, "
                                      "IvSerialEnd, IvCount, IvAvailable, IvRcvdDate, IvModDate, "
                                      "IvClerk, IvCounty) VALUES (1, 1, ?, ?, ?, ?, '2026-12-12', "
                                      "'2026-12-12', 'BENCH', 7)");
        batch.bind(1, serialOf(first).toStdString());
        batch.bind(2, serialOf(first + Items - 1).toStdString());
        batch.bind(3, Items);
        batch.bind(4, Items);
        batch.exec();
        // The new batch's rowid is kept for update(), which always works on the batch received
        // last.
        m_masterId = m_db.getLastInsertRowid();
        SQLite::Statement item(m_db, "INSERT INTO IvDetail (IvMasterID, IvGroupID, IvSerial, "
                                     "IvStat, IvRcvdDate, IvModDate, IvClerk) VALUES (?, -1, ?, "
                                     "'A', '2026-12-12', '2026-12-12', 'BENCH')");
        SQLite::Statement history(m_db, "INSERT INTO IvHistry (IvDetailID, IvNewStat, IvAction, "
                                        "IvModDate, IvClerk) VALUES (?, 'A', 'A', "
                                        "'2026-12-12 10:00:00', 'BENCH')");
        // Each history row is bound to getLastInsertRowid() right after its item's insert, so the
        // two inserts must stay in this order. For first = 100,000,000 the items are A100000000
        // through A100009999.
        for (int k = 0; k < Items; ++k) {
            item.bind(1, m_masterId);
            item.bind(2, serialOf(first + k).toStdString());
            item.exec();
            // reset() lets a prepared statement be bound and run again. Without it, the second
            // exec on the same statement fails.
            item.reset();
            history.bind(1, m_db.getLastInsertRowid());
            history.exec();
            history.reset();
        }
        transaction.commit();
    }

    // Every item of the last batch to a new status with a history row, then the batch's count.
    // The history row's old status is the item's latest history row's, as the store's rule has
    // it.
    void update(const char* newStatus) {
        SQLite::Transaction transaction(m_db);
        // All ids are read before any row is changed, so the loop below does not update IvDetail
        // while a SELECT over that table is still stepping.
        std::vector<int64_t> ids;
        SQLite::Statement read(m_db, "SELECT DetailIdCode FROM IvDetail WHERE IvMasterID = ? "
                                     "ORDER BY DetailIdCode");
        read.bind(1, m_masterId);
        while (read.executeStep())
            ids.push_back(read.getColumn(0).getInt64());
        SQLite::Statement item(m_db, "UPDATE IvDetail SET IvStat = ?, IvModDate = '2026-12-12', "
                                     "IvClerk = 'BENCH' WHERE DetailIdCode = ?");
        SQLite::Statement latest(m_db, "SELECT IvNewStat FROM IvHistry WHERE IvDetailID = ? "
                                       "ORDER BY HistoryIdCode DESC LIMIT 1");
        SQLite::Statement history(m_db, "INSERT INTO IvHistry (IvDetailID, IvOldStat, IvNewStat, "
                                        "IvModDate, IvClerk) VALUES (?, ?, ?, "
                                        "'2026-12-12 10:00:00', 'BENCH')");
        // Each item does three things in turn: it sets the status, reads the latest history row,
        // and inserts a new history row. The read comes after the update but only looks at
        // IvHistry, so the old status it finds is the one from before this call.
        for (const int64_t id : ids) {
            item.bind(1, newStatus);
            item.bind(2, id);
            item.exec();
            item.reset();
            latest.bind(1, id);
            // Only the first character of the latest IvNewStat is kept. An item with no history
            // row gets an empty old status.
            const std::string oldStatus =
                latest.executeStep() ? latest.getColumn(0).getString().substr(0, 1) : std::string();
            latest.reset();
            history.bind(1, id);
            history.bind(2, oldStatus);
            history.bind(3, newStatus);
            history.exec();
            history.reset();
        }
        // ?1 appears twice but is bound once. IvAvailable becomes the number of the batch's items
        // still in 'A'. After update("D") that number is 0.
        SQLite::Statement count(m_db, "UPDATE IvMaster SET IvAvailable = (SELECT COUNT(*) FROM "
                                      "IvDetail WHERE IvMasterID = ?1 AND IvStat = 'A') "
                                      "WHERE MasterIdCode = ?1");
        count.bind(1, m_masterId);
        count.exec();
        transaction.commit();
    }

private:
    SQLite::Database m_db;
    // This stays 0 until receive() runs. AUTOINCREMENT ids start at 1, so update() before any
    // receive finds no items.
    int64_t m_masterId = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    brl::bench::startAsTheProgramDoes();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // --runs N takes precedence over --quick. Without either flag there are 3 runs.
    const qsizetype runsAt = args.indexOf(QStringLiteral("--runs"));
    // --quick: one run, for the test that keeps the benchmark working.
    const int runs = runsAt >= 0 && runsAt + 1 < args.size()
                         ? args.at(runsAt + 1).toInt()
                         : (args.contains(QStringLiteral("--quick")) ? 1 : 3);

    // QTemporaryDir deletes the folder and every table file in it when main returns.
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("TABLES"));
    QDir(folder.path()).mkpath(QStringLiteral("plain"));
    // The data module and PlainTables use separate folders, TABLES and plain, so neither one's
    // files affect the other's timings.
    TDM1 dm(folder.path() + QStringLiteral("/"), folder.path() + QStringLiteral("/TABLES/"));
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables()) {
        std::fprintf(stderr, "tables do not open\n");
        return 1;
    }
    TemplateRow series;
    series.IvDescription = QStringLiteral("BENCH PLATES");
    series.IvType = QStringLiteral("D");
    series.IvTagCode = QStringLiteral("BP1");
    // The begin and end templates take the same "A" plus nine digits form that serialOf produces.
    series.IvBeginTemplate = QStringLiteral("A999999999");
    series.IvEndTemplate = QStringLiteral("C999999999");
    series.IvCounty = 7;
    dm.postTemplate(series);
    {
        // Earlier stock of the series, far below the ranges received here.
        Transaction seeding = dm.connection().transaction();
        // Seeded batch i covers serials i*100 to i*100+99. The last one, i = 1999, ends at
        // A000199999, well below the receipts, which start at A100000000. All 2,000 are posted in
        // the one seeding transaction.
        for (int i = 0; i < SeededBatches; ++i) {
            MasterRow batch;
            // This relies on series.TemplateIdCode as it stands after postTemplate above.
            batch.TemplateID = series.TemplateIdCode;
            batch.IvSerialBeg = serialOf(i * 100LL);
            batch.IvSerialEnd = serialOf(i * 100LL + 99);
            batch.IvCount = batch.IvAvailable = 0;
            dm.postBatch(batch, QStringLiteral("BENCH"));
        }
        seeding.commit();
    }
    PlainTables plain(folder.path() + QStringLiteral("/plain"));

    std::vector<Timing> receiveMs, plainReceiveMs, updateMs, plainUpdateMs, postNewMs,
        postChangedMs;
    for (int run = 0; run < runs; ++run) {
        // Each run gets a range of its own. Run 0 takes 100,000,000 to 100,009,999 and run 1
        // starts at 100,100,000, so a run's receipt never overlaps batches received in earlier
        // runs.
        const qint64 first = 100'000'000LL + run * 100'000LL;
        int masterId = 0;
        receiveMs.push_back(msOf([&] {
            const ReceiptOutcome outcome =
                ReceiveBatch(dm, series, serialOf(first), serialOf(first + Items - 1), Items,
                             QStringLiteral("BENCH"), 1);
            // A refusal ends the program at once, so a refused receipt is never timed as if it
            // were a receipt.
            if (outcome.refusal)
                qFatal("refused: %s", qPrintable(outcome.refusal->message));
            masterId = outcome.masterId;
        }));
        plainReceiveMs.push_back(msOf([&] { plain.receive(first); }));

        // The item ids are gathered outside the timed lambda, so only UpdateItemStatus itself is
        // measured.
        QList<int> ids;
        for (const DetailRow& item : ItemsOfBatch(dm.connection(), masterId))
            ids << item.DetailIdCode;
        updateMs.push_back(msOf([&] {
            UpdateItemStatus(dm, masterId, ids, QStringLiteral("D"), QStringLiteral("BENCH"));
        }));
        // plain.update works on the batch that plain.receive just wrote in this run.
        plainUpdateMs.push_back(msOf([&] { plain.update("D"); }));

        // The data module's share: the same items posted by postItems alone, new and changed.
        QList<DetailRow> rows = ItemsOfBatch(dm.connection(), masterId);
        // Ids are zeroed and serials cleared before the first postItems call. The second call then
        // posts the same rows with only IvStat changed to K.
        for (DetailRow& row : rows) {
            row.DetailIdCode = 0;
            row.IvSerial.clear();
        }
        postNewMs.push_back(msOf([&] { dm.postItems(rows, QStringLiteral("BENCH")); }));
        for (DetailRow& row : rows)
            row.IvStat = QStringLiteral("K");
        postChangedMs.push_back(msOf([&] { dm.postItems(rows, QStringLiteral("BENCH")); }));
    }
    std::printf("items %d, earlier batches of the series %d, best of %d runs\n", Items,
                SeededBatches, runs);
    using bench::bestOf;
    // receive: checks, overlap, batch, items, history; Update Detail: items, history, recount;
    // then the data module's share of each, postItems alone.
    bench::printRatio("receive", bestOf(receiveMs), bestOf(plainReceiveMs), 1.33);
    bench::printRatio("update-detail", bestOf(updateMs), bestOf(plainUpdateMs), 1.3);
    // The two postItems timings are compared with the full plain receipt and the full plain update
    // from the same runs.
    bench::printRatio("post-new-items", bestOf(postNewMs), bestOf(plainReceiveMs));
    bench::printRatio("post-changed-items", bestOf(postChangedMs), bestOf(plainUpdateMs));
    return 0;
}
