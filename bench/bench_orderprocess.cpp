// Processing 1,000 open order lines of 100 dealers (200 purchase orders) with 1,000,000 items on
// file, through ProcessPurchaseOrders (what the Purchase Orders page's Process runs: each line
// filled from its series' first batch with stock, one transaction per line, short lines split),
// beside plain SQLite doing the same reads, inserts and updates on a copy of the same table
// files: per line the batch with stock, its first available items, one group row, each item's
// status with its history row, the batch's count, the order line and, when short, the
// remainder line. Each series' first batch starts with most of its items already at dealers,
// so lines cross into the second batch and are split. One run each (the data change).
//   bench_orderprocess [--quick]   (--quick: 100,000 items)
#include "BenchClock.h"
#include "inventory/core/PurchaseOrders.h"
#include "store/DM1.h"
#include "store/PlainRows.h"
#include "store/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

using namespace brl;
using brl::bench::msOf;
using brl::bench::Timing;

namespace {

// 100 dealers with 10 lines each make 1,000 lines. Five lines per PO make 200 POs.
constexpr int Dealers = 100;
constexpr int LinesPerDealer = 10;
constexpr int LinesPerOrder = 5;
constexpr int Series = 10;
// 10 series with 10 batches of ItemsPerBatch items each: 10 × 10 × 10,000 = 1,000,000 items, or
// 100,000 when main lowers the batch to 1,000.
constexpr int BatchesPerSeries = 10;
// Not const, because main lowers both this and the next value with --quick before seeding.
int ItemsPerBatch = 10'000; // 1,000,000 items in all (100,000 with --quick)
// Items at the front of each series' first batch that are already shipped to dealer 1, leaving
// 10,000 − 8,500 = 1,500 available there (150 with --quick).
int GoneFromFirstBatch = 8'500; // 850 with --quick

// Dealer 7 gives CMF007. The zero padding keeps all 100 codes the same length.
QString cmfOf(int d) { return QStringLiteral("CMF%1").arg(d, 3, 10, QLatin1Char('0')); }
QString tagOf(int s) { return QStringLiteral("T%1").arg(s); }
// Serial 42 gives A000000042. main's counter runs across all batches, so no two items share a
// serial.
std::string serialOf(qint64 n) {
    return QStringLiteral("A%1").arg(n, 9, 10, QLatin1Char('0')).toStdString();
}
int quantityOf(int line) { return 5 + (line * 7) % 50; }

// Dealers, series, 1,000,000 items with their history, and the open order lines.
void seed(TDM1& dm) {
    // Dealers go in one at a time through postRow, before the bulk transaction begins.
    for (int d = 0; d < Dealers; ++d) {
        DealerRow dealer;
        dealer.QelCode = cmfOf(d);
        dealer.Name = QStringLiteral("DEALER %1").arg(d);
        dealer.DMVLicense = QStringLiteral("LIC%1").arg(d);
        postRow(dm.connection(), dealer);
    }
    SQLite::Database& db = dm.connection().database();
    // Everything else is written in one transaction on the module's connection.
    Transaction transaction = dm.connection().transaction();
    SQLite::Statement batch(db, "INSERT INTO IvMaster (TemplateID, AgencyID, IvSerialBeg, "
                                "IvSerialEnd, IvCount, IvAvailable, IvRcvdDate, IvModDate, "
                                "IvClerk) VALUES (?, 1, ?, ?, ?, ?, '2026-12-01', "
                                "'2026-12-01', 'SEED')");
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvDealerID, IvSerial, IvStat, "
                               "IvRcvdDate, IvModDate, IvClerk) VALUES (?, ?, ?, ?, "
                               "'2026-12-01', '2026-12-01', 'SEED')");
    SQLite::Statement history(db, "INSERT INTO IvHistry (IvDetailID, IvNewStat, IvAction, "
                                  "IvModDate, IvClerk) VALUES (?, ?, 'A', '2026-12-01 09:00:00', "
                                  "'SEED')");
    qint64 serial = 0;
    for (int s = 0; s < Series; ++s) {
        TemplateRow series;
        series.IvDescription = QStringLiteral("SERIES %1").arg(s);
        series.IvType = QStringLiteral("D");
        series.IvTagType = QStringLiteral("A");
        series.IvTagCode = tagOf(s);
        dm.postTemplate(series);
        for (int b = 0; b < BatchesPerSeries; ++b) {
            // Only batch 0 of each series has shipped items, so the batch with stock that is found
            // first is always the nearly empty one.
            const int gone = b == 0 ? GoneFromFirstBatch : 0;
            batch.bind(1, series.TemplateIdCode);
            batch.bind(2, serialOf(serial));
            batch.bind(3, serialOf(serial + ItemsPerBatch - 1));
            batch.bind(4, ItemsPerBatch);
            // IvAvailable counts only the items still in stock: 10,000 − 8,500 = 1,500 for a first
            // batch and 10,000 for the others.
            batch.bind(5, ItemsPerBatch - gone);
            batch.exec();
            batch.reset();
            const int64_t masterId = db.getLastInsertRowid();
            for (int k = 0; k < ItemsPerBatch; ++k, ++serial) {
                const char* status = k < gone ? "S" : "A";
                item.bind(1, masterId);
                // Shipped items carry dealer 1. Items in stock have no dealer.
                if (k < gone)
                    item.bind(2, 1);
                else
                    item.bind(2);
                item.bind(3, serialOf(serial));
                item.bind(4, status);
                item.exec();
                item.reset();
                // The history row takes the id of the item just inserted, so it must come straight
                // after that insert.
                history.bind(1, db.getLastInsertRowid());
                history.bind(2, status);
                history.exec();
                history.reset();
            }
        }
    }
    // Lines start with batch 0 and no ShipQty, which is what makes the open-line queries count
    // them as open.
    SQLite::Statement line(db, "INSERT INTO IvOrders (DealerID, POnum, CMF, IvMasterID, "
                               "IvTemplateID, IvDescription, IvTagCode, OrderQty, OrderDate, "
                               "MVSDealerID, ClerkID) VALUES (?, ?, ?, 0, ?, ?, ?, ?, "
                               "'2026-12-01', ?, 'HOST')");
    for (int d = 0; d < Dealers; ++d)
        for (int k = 0; k < LinesPerDealer; ++k) {
            // Dealer 3's line k = 7, for example, is n = 37: series 7 with template 8, PO P3-1 and
            // quantity 5 + 259 % 50 = 14.
            const int n = d * LinesPerDealer + k;
            const int s = n % Series;
            line.bind(1, d + 1);
            line.bind(2, QStringLiteral("P%1-%2").arg(d).arg(k / LinesPerOrder).toStdString());
            line.bind(3, cmfOf(d).toStdString());
            line.bind(4, s + 1);
            line.bind(5, QStringLiteral("SERIES %1").arg(s).toStdString());
            line.bind(6, tagOf(s).toStdString());
            line.bind(7, quantityOf(n));
            line.bind(8, QStringLiteral("LIC%1").arg(d).toStdString());
            line.exec();
            line.reset();
        }
    transaction.commit();
}

// Two PO keys per dealer, built exactly as seed builds POnum, with dealer ids 1 to 100 as bound
// there.
QList<PurchaseOrderKey> allOrders() {
    QList<PurchaseOrderKey> orders;
    for (int d = 0; d < Dealers; ++d)
        for (int o = 0; o < LinesPerDealer / LinesPerOrder; ++o)
            orders.append({d + 1, QStringLiteral("P%1-%2").arg(d).arg(o)});
    return orders;
}

// The dealer table's file with the inventory files attached, as the store has them.
struct PlainFiles {
    // Attaches each inventory file under its own table name. Unqualified names then resolve to
    // those files, because SQLite looks in main and then in the attached databases.
    SQLite::Database db;
    explicit PlainFiles(const QString& folder)
        : db((folder + QStringLiteral("/BRDealer.db")).toStdString(), SQLite::OPEN_READWRITE) {
        for (const char* name :
             {"IvTplate", "IvMaster", "IvGroups", "IvDetail", "IvHistry", "IvOrders"}) {
            SQLite::Statement attach(db, QStringLiteral("ATTACH DATABASE ? AS %1")
                                             .arg(QLatin1String(name))
                                             .toStdString());
            attach.bind(1, (folder + QStringLiteral("/%1.db").arg(QLatin1String(name)))
                               .toStdString());
            attach.exec();
        }
    }
};

// The same Process written straight against SQLite, each line in its own transaction.
class PlainProcess {
public:
    explicit PlainProcess(const QString& folder) : m_files(folder) {}

    // Reads all of a PO's open lines before filling any of them. A remainder line that fill
    // inserts for the same PO is therefore not picked up again in this pass.
    void run(const QList<PurchaseOrderKey>& orders) {
        SQLite::Statement lines(m_db, "SELECT IdCode, DealerID, POnum, CMF, IvTemplateID, "
                                      "IvDescription, IvTagCode, OrderQty, OrderDate, "
                                      "MVSDealerID, ClerkID FROM IvOrders WHERE DealerID = ? AND "
                                      "POnum = ? AND COALESCE(ShipQty, 0) = 0 ORDER BY IdCode");
        for (const PurchaseOrderKey& order : orders) {
            lines.bind(1, order.dealerId);
            lines.bind(2, order.poNum.toStdString());
            std::vector<Line> open;
            while (lines.executeStep())
                open.push_back({lines.getColumn(0).getInt(), lines.getColumn(1).getInt(),
                                lines.getColumn(2).getString(), lines.getColumn(3).getString(),
                                lines.getColumn(4).getInt(), lines.getColumn(5).getString(),
                                lines.getColumn(6).getString(), lines.getColumn(7).getInt(),
                                lines.getColumn(8).getString(), lines.getColumn(9).getString(),
                                lines.getColumn(10).getString()});
            // Reset before the fills, so the select is no longer running while fill writes to
            // IvOrders.
            lines.reset();
            for (const Line& line : open)
                fill(line);
        }
    }

private:
    // Fields in the order of the select's columns, which the brace initialiser in run relies on.
    struct Line {
        int id, dealerId;
        std::string po, cmf;
        int templateId;
        std::string description, tag;
        int ordered;
        std::string orderDate, mvs, clerk;
    };
    struct Dealer {
        int id = 0;
        std::string qelCode, license;
    };
    struct Tpl {
        int id = 0;
        std::string description, tag;
    };

    // Caches each dealer by CMF and each series by tag, misses included as id 0, so each code is
    // queried once per PlainProcess. A line with an unknown dealer or series is skipped before any
    // transaction starts.
    void fill(const Line& line) {
        if (!m_dealers.contains(line.cmf)) {
            m_dealerQ.bind(1, line.cmf);
            Dealer d;
            if (m_dealerQ.executeStep())
                d = {m_dealerQ.getColumn(0).getInt(), m_dealerQ.getColumn(1).getString(),
                     m_dealerQ.getColumn(2).getString()};
            m_dealerQ.reset();
            m_dealers.emplace(line.cmf, d);
        }
        if (!m_series.contains(line.tag)) {
            m_seriesQ.bind(1, line.tag);
            Tpl t;
            if (m_seriesQ.executeStep())
                t = {m_seriesQ.getColumn(0).getInt(), m_seriesQ.getColumn(1).getString(),
                     m_seriesQ.getColumn(2).getString()};
            m_seriesQ.reset();
            m_series.emplace(line.tag, t);
        }
        const Dealer dealer = m_dealers.at(line.cmf);
        const Tpl series = m_series.at(line.tag);
        if (dealer.id == 0 || series.id == 0)
            return;

        // One transaction per line. Every early return below leaves it uncommitted, and SQLiteCpp
        // rolls it back on destruction.
        SQLite::Transaction transaction(m_db);
        // The series' batch with stock that has the lowest id, which at first is the nearly empty
        // first batch.
        m_batchQ.bind(1, series.id);
        if (!m_batchQ.executeStep()) {
            m_batchQ.reset();
            return;
        }
        const int masterId = m_batchQ.getColumn(0).getInt();
        const int available = m_batchQ.getColumn(1).getInt();
        m_batchQ.reset();
        // A line of 54 against a batch with 20 left takes n = 20 and leaves 34 missing.
        int n = std::min(line.ordered, available);
        std::vector<std::pair<int, std::string>> items;
        m_itemsQ.bind(1, masterId);
        m_itemsQ.bind(2, n);
        while (m_itemsQ.executeStep())
            items.emplace_back(m_itemsQ.getColumn(0).getInt(), m_itemsQ.getColumn(1).getString());
        m_itemsQ.reset();
        if (items.empty())
            return;
        // Recounted from the items actually found, in case fewer items are in stock than
        // IvAvailable says.
        n = static_cast<int>(items.size());
        const std::string beginning = items.front().second;
        // A group of one item stores no end serial, so the group and the line below bind NULL.
        const std::string ending = n > 1 ? items.back().second : std::string();

        m_groupI.bind(1, masterId);
        m_groupI.bind(2, dealer.id);
        m_groupI.bind(3, series.description);
        m_groupI.bind(4, beginning);
        if (ending.empty())
            m_groupI.bind(5);
        else
            m_groupI.bind(5, ending);
        m_groupI.bind(6, n);
        m_groupI.bind(7, n);
        m_groupI.exec();
        m_groupI.reset();
        // Read right after the group insert, before the history inserts replace the last rowid.
        const int64_t groupId = m_db.getLastInsertRowid();

        // Each item moves to the new group and dealer as shipped, and gets a history row from 'A'
        // to 'S'.
        for (const auto& [id, serial] : items) {
            m_itemU.bind(1, groupId);
            m_itemU.bind(2, dealer.id);
            m_itemU.bind(3, id);
            m_itemU.exec();
            m_itemU.reset();
            m_historyI.bind(1, id);
            m_historyI.bind(2, dealer.id);
            m_historyI.exec();
            m_historyI.reset();
        }
        // Subtracted in SQL, so the batch's count stays right even though `available` was read
        // earlier.
        m_batchU.bind(1, n);
        m_batchU.bind(2, masterId);
        m_batchU.exec();
        m_batchU.reset();

        const int missing = line.ordered - n;
        m_lineU.bind(1, masterId);
        m_lineU.bind(2, groupId);
        m_lineU.bind(3, dealer.id);
        m_lineU.bind(4, dealer.qelCode);
        m_lineU.bind(5, beginning);
        if (ending.empty())
            m_lineU.bind(6);
        else
            m_lineU.bind(6, ending);
        m_lineU.bind(7, series.tag);
        m_lineU.bind(8, series.id);
        m_lineU.bind(9, series.description);
        m_lineU.bind(10, dealer.license);
        // For the 54-against-20 case the line is rewritten as 20 ordered and 20 shipped.
        m_lineU.bind(11, missing > 0 ? n : line.ordered); // a short line stands for what shipped
        m_lineU.bind(12, n);
        m_lineU.bind(13, line.id);
        m_lineU.exec();
        m_lineU.reset();
        // The remainder gets a new open line with the original values, batch 0 and the 34 still
        // missing, to be filled by a later Process.
        if (missing > 0) {
            m_restI.bind(1, line.dealerId);
            m_restI.bind(2, line.po);
            m_restI.bind(3, line.cmf);
            m_restI.bind(4, line.templateId);
            m_restI.bind(5, line.description);
            m_restI.bind(6, line.tag);
            m_restI.bind(7, missing);
            m_restI.bind(8, line.orderDate);
            m_restI.bind(9, line.mvs);
            m_restI.bind(10, line.clerk);
            m_restI.exec();
            m_restI.reset();
        }
        transaction.commit();
    }

    PlainFiles m_files; // before the statements, which need its tables
    // Every statement below is prepared on this connection.
    SQLite::Database& m_db = m_files.db;
    // Each statement is prepared once per PlainProcess and reused for every line, bound and reset
    // each time.
    SQLite::Statement m_dealerQ{m_db, "SELECT DealerIdCode, QelCode, DMVLicense FROM BRDealer "
                                      "WHERE QelCode = ? ORDER BY DealerIdCode LIMIT 1"};
    SQLite::Statement m_seriesQ{m_db, "SELECT TemplateIdCode, IvDescription, IvTagCode FROM "
                                      "IvTplate WHERE IvTagCode = ? ORDER BY TemplateIdCode "
                                      "LIMIT 1"};
    SQLite::Statement m_batchQ{m_db, "SELECT MasterIdCode, IvAvailable FROM IvMaster WHERE "
                                     "TemplateID = ? AND IvAvailable > 0 ORDER BY MasterIdCode "
                                     "LIMIT 1"};
    // The LIMIT is bound to n, so the query returns no more items than the line takes.
    SQLite::Statement m_itemsQ{m_db, "SELECT DetailIdCode, IvSerial FROM IvDetail WHERE "
                                     "IvMasterID = ? AND IvStat = 'A' ORDER BY DetailIdCode "
                                     "LIMIT ?"};
    SQLite::Statement m_groupI{m_db, "INSERT INTO IvGroups (IvMasterID, IvDealerID, IvStat, "
                                     "IvDescription, IvSerialBeg, IvSerialEnd, IvCount, "
                                     "IvAvailable, IvRcvdDate, IvModDate, IvPrint, IvClerk) "
                                     "VALUES (?, ?, 'S', ?, ?, ?, ?, ?, '2026-12-13', "
                                     "'2026-12-13', 0, 'BENCH')"};
    SQLite::Statement m_itemU{m_db, "UPDATE IvDetail SET IvGroupID = ?, IvDealerID = ?, "
                                    "IvStat = 'S', IvAssignDate = '2026-12-13', IvModDate = "
                                    "'2026-12-13', IvClerk = 'BENCH' WHERE DetailIdCode = ?"};
    SQLite::Statement m_historyI{m_db, "INSERT INTO IvHistry (IvDetailID, IvDealerID, IvOldStat, "
                                       "IvNewStat, IvAction, IvModDate, IvClerk) VALUES (?, ?, "
                                       "'A', 'S', 'T', '2026-12-13 10:00:00', 'BENCH')"};
    SQLite::Statement m_batchU{m_db, "UPDATE IvMaster SET IvAvailable = IvAvailable - ?, "
                                     "IvModDate = '2026-12-13', IvClerk = 'BENCH' WHERE "
                                     "MasterIdCode = ?"};
    SQLite::Statement m_lineU{m_db, "UPDATE IvOrders SET IvMasterID = ?, IvGroupID = ?, "
                                    "DealerID = ?, CMF = ?, IvSerialBeg = ?, IvSerialEnd = ?, "
                                    "IvTagCode = ?, IvTemplateID = ?, IvDescription = ?, "
                                    "ShipDate = '2026-12-13', MVSDealerID = ?, ClerkID = 'BENCH', "
                                    "BackOrderQty = NULL, OrderChangeFlag = NULL, OrderQty = ?, "
                                    "ShipQty = ? WHERE IdCode = ?"};
    SQLite::Statement m_restI{m_db, "INSERT INTO IvOrders (DealerID, POnum, CMF, IvMasterID, "
                                    "IvTemplateID, IvDescription, IvTagCode, OrderQty, OrderDate, "
                                    "MVSDealerID, ClerkID) VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?, ?, "
                                    "?)"};
    // Keyed by CMF and by tag; they live as long as the PlainProcess.
    std::unordered_map<std::string, Dealer> m_dealers;
    std::unordered_map<std::string, Tpl> m_series;
};

// What a Process leaves, to show both did the same work.
QString tally(SQLite::Database& db) {
    // Six counts joined by '/'. Equal strings on both sides show the same groups, moved items,
    // history rows, lines, open lines and stock remaining.
    QStringList parts;
    for (const char* sql : {"SELECT COUNT(*) FROM IvGroups",
                            "SELECT COUNT(*) FROM IvDetail WHERE IvGroupID > 0",
                            "SELECT COUNT(*) FROM IvHistry",
                            "SELECT COUNT(*) FROM IvOrders",
                            "SELECT COUNT(*) FROM IvOrders WHERE COALESCE(ShipQty, 0) = 0",
                            "SELECT SUM(IvAvailable) FROM IvMaster"}) {
        SQLite::Statement q(db, sql);
        q.executeStep();
        parts << QString::number(q.getColumn(0).getInt64());
    }
    return parts.join(QLatin1Char('/'));
}

// Copies every .db file in `from` into `to`. `from` must end in '/' because the name is appended
// straight to it; appDir and tablesDir both do.
void copyTables(const QString& from, const QString& to) {
    for (const QString& name : QDir(from).entryList({QStringLiteral("*.db")}, QDir::Files))
        if (!QFile::copy(from + name, to + QLatin1Char('/') + name))
            qFatal("cannot copy %s", qPrintable(name));
}

} // namespace

int main(int argc, char* argv[]) {
    brl::bench::startAsTheProgramDoes();
    QCoreApplication app(argc, argv);
    // --quick: a tenth of the items, for the test that keeps the benchmark working.
    if (app.arguments().contains(QStringLiteral("--quick"))) {
        // 1,000 per batch with 850 gone keeps the same proportions: 150 left in each first batch.
        ItemsPerBatch = 1'000;
        GoneFromFirstBatch = 850;
    }
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("TABLES"));
    QDir(folder.path()).mkpath(QStringLiteral("plain"));
    const QString appDir = folder.path() + QStringLiteral("/");
    const QString tablesDir = folder.path() + QStringLiteral("/TABLES/");
    const QString plainDir = folder.path() + QStringLiteral("/plain");
    TDM1 dm(appDir, tablesDir);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables()) {
        std::fprintf(stderr, "tables do not open\n");
        return 1;
    }
    // Seeding is timed only for the printout; it is not part of the ratio.
    const Timing seeding = msOf([&] { seed(dm); });
    std::printf("seeded %d items, %d order lines in %.0f ms\n",
                Series * BatchesPerSeries * ItemsPerBatch, Dealers * LinesPerDealer, seeding.wall);
    // The plain run starts from the same files.
    dm.CloseInventoryTables();
    // Both folders are closed before the copy, so the plain side starts from the very files the
    // module wrote.
    dm.CloseProfileTables();
    copyTables(appDir, plainDir);
    copyTables(tablesDir, plainDir);
    // Reopened so that ProcessPurchaseOrders runs on the original files.
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        qFatal("tables do not reopen");

    const QList<PurchaseOrderKey> orders = allOrders();
    OrderFillOutcome outcome;
    const Timing ours = msOf([&] {
        outcome = ProcessPurchaseOrders(dm, QStringLiteral("BENCH"), orders);
    });
    // Built outside the timer, so attaching the files and preparing the statements are not
    // counted.
    PlainProcess plain(plainDir);
    const Timing theirs = msOf([&] { plain.run(orders); });

    // A fresh connection on the plain files, opened after the plain run, for the tally.
    PlainFiles plainDb(plainDir);
    const QString oursTally = tally(dm.connection().database()), plainTally = tally(plainDb.db);
    std::printf("%d order lines of %d purchase orders, %d filled, %d items moved\n",
                Dealers * LinesPerDealer, int(orders.size()), outcome.linesFilled,
                outcome.itemsMoved);
    std::printf("groups/items moved/history/lines/open lines/available: ours %s, plain %s\n",
                qPrintable(oursTally), qPrintable(plainTally));
    bench::printRatio("order-processing", ours, theirs, 1.33);
    // Exit code 2 when the tallies differ, so a faster plain side that did different work does not
    // pass unnoticed.
    return oursTally == plainTally ? 0 : 2;
}
