// The store on a database server: receiving 10,000 items and applying a 10,000-line status
// batch through the program's routines, beside plain libpq writing the same rows in the same
// run (COPY for the received items and their history rows; one UPDATE per line of the batch,
// all in one transaction), and the first page of the item grid of a batch of 1,000,000 items
// beside the bare query. The server is a throw-away cluster on loopback made for the run.
//   bench_server [--quick] [--items N] [--lines N] [--grid N]
//   (--quick: 1,000 items, 1,000 lines, a grid of 100,000)
#include "BenchClock.h"
#include "PgCluster.h"
#include "host/core/HostFiles.h"
#include "host/core/StatusBatch.h"
#include "inventory/core/Receiving.h"
#include "store/DM1.h"
#include "store/GridViews.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"
#include "store/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace brl;
using brl::bench::msOf;

namespace {

constexpr int GridPage = 256; // the grid's page (SqlGridModel::PageSize)
constexpr int GroupSize = 100;

// Closes the libpq connection with PQfinish when the owning Conn leaves scope, so the plain
// connection ends when main returns.
struct ConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

// Runs one statement and aborts the whole run through qFatal unless the server answers with
// success, a row set, or the start of a COPY; accepting PGRES_COPY_IN is what lets copyRows open a
// COPY FROM STDIN through this routine.
void run(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_COPY_IN)
        qFatal("%s: %s", sql.c_str(), PQerrorMessage(c));
    PQclear(r);
}

// Sends every row in one chunk, ends the copy, and then requires the first result to report
// success. The loop after it drains any further results, so the connection is free for the next
// command.
void copyRows(PGconn* c, const std::string& copySql, const std::string& rows) {
    run(c, copySql);
    if (PQputCopyData(c, rows.data(), static_cast<int>(rows.size())) != 1 ||
        PQputCopyEnd(c, nullptr) != 1)
        qFatal("COPY: %s", PQerrorMessage(c));
    PGresult* r = PQgetResult(c);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        qFatal("COPY: %s", PQerrorMessage(c));
    PQclear(r);
    while ((r = PQgetResult(c)))
        PQclear(r);
}

// Serial text is "B" followed by the number zero-padded to nine digits, so 42 gives B000000042,
// and ranges sort the same as text and as numbers.
QString serialOf(int n) {
    return QStringLiteral("B%1").arg(n, 9, 10, QLatin1Char('0'));
}

// Plain libpq receiving `count` items: the batch row, then the items and their history rows
// by COPY, one transaction.
void plainReceive(PGconn* c, int templateId, int first, int count) {
    // The batch row, the items and their history go in as one transaction, so a failure in either
    // COPY leaves nothing behind.
    run(c, "BEGIN ISOLATION LEVEL SERIALIZABLE");
    const std::string master =
        "INSERT INTO ivmaster (templateid, agencyid, ivserialbeg, ivserialend, ivcount, "
        "ivavailable, ivrcvddate, ivmoddate, ivclerk) VALUES (" +
        std::to_string(templateId) + ", 1, 'x', 'y', " + std::to_string(count) + ", " +
        std::to_string(count) + ", '2026-03-02', '2026-03-02', 'PLAIN') RETURNING masteridcode";
    PGresult* r = PQexec(c, master.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        qFatal("master: %s", PQerrorMessage(c));
    // The new batch key is kept as text because it is only pasted into the COPY rows and into the
    // following SELECT.
    const std::string masterId = PQgetvalue(r, 0, 0);
    PQclear(r);
    std::string items;
    items.reserve(static_cast<size_t>(count) * 64);
    // Each COPY text row is tab-separated in the column order of the COPY list: master key, group
    // -1, serial, status A, both dates and clerk.
    for (int k = 0; k < count; ++k)
        items += masterId + "\t-1\t" + serialOf(first + k).toStdString() +
                 "\tA\t2026-03-02\t2026-03-02\tPLAIN\n";
    copyRows(c,
             "COPY ivdetail (ivmasterid, ivgroupid, ivserial, ivstat, ivrcvddate, ivmoddate, "
             "ivclerk) FROM STDIN",
             items);
    // The history rows need the items' keys: they follow one another from the first.
    r = PQexec(c,
               ("SELECT MIN(detailidcode) FROM ivdetail WHERE ivmasterid = " + masterId).c_str());
    const long long firstId = std::atoll(PQgetvalue(r, 0, 0));
    PQclear(r);
    std::string history;
    history.reserve(static_cast<size_t>(count) * 48);
    for (int k = 0; k < count; ++k)
        history += std::to_string(firstId + k) + "\t\\N\t\tA\tA\t2026-03-02 10:00:00\tPLAIN\n";
    copyRows(c,
             "COPY ivhistry (ivdetailid, ivdealerid, ivoldstat, ivnewstat, ivaction, ivmoddate, "
             "ivclerk) FROM STDIN",
             history);
    run(c, "COMMIT");
}

// Plain libpq applying the same kind of batch: one prepared UPDATE per line, one transaction.
void plainBatch(PGconn* c, const std::vector<int>& items) {
    run(c, "BEGIN ISOLATION LEVEL SERIALIZABLE");
    // Prepared once per call and then executed once per serial, so each line of the batch costs
    // one round trip inside the single transaction.
    PGresult* p = PQprepare(c, "plainupdate",
                            "UPDATE ivdetail SET ivstat = 'T', ivissuedate = '2026-03-01', "
                            "ivmoddate = '2026-03-02', ivclerk = 'PLAIN' WHERE ivserial = $1",
                            1, nullptr);
    PQclear(p);
    for (const int item : items) {
        const std::string serial = serialOf(item).toStdString();
        const char* values[] = {serial.c_str()};
        PGresult* r = PQexecPrepared(c, "plainupdate", 1, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            qFatal("update: %s", PQerrorMessage(c));
        PQclear(r);
    }
    run(c, "COMMIT");
}

// Builds one fixed-width record per item: spaces up to OvraRecordSize, four fields written by
// field number, encoded as Latin-1 and ended by CRLF.
QByteArray batchFile(const std::vector<int>& items) {
    QByteArray bytes;
    for (const int item : items) {
        QString r(OvraRecordSize, QLatin1Char(' '));
        WriteOvraField(r, 4, QStringLiteral("1"));
        WriteOvraField(r, 6, serialOf(item));
        WriteOvraField(r, 8, QStringLiteral("I"));
        WriteOvraField(r, 12, QStringLiteral("20260301"));
        bytes += r.toLatin1() + "\r\n";
    }
    return bytes;
}

} // namespace

int main(int argc, char* argv[]) {
    brl::bench::startAsTheProgramDoes();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Returns the number after the named flag. A flag given last falls back to the default, and a
    // non-numeric value becomes 0 through toInt.
    const auto option = [&](const char* name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const bool quick = args.contains(QStringLiteral("--quick"));
    const int itemCount = option("--items", quick ? 1'000 : 10'000);
    const int lineCount = option("--lines", quick ? 1'000 : 10'000);
    const int gridItems = option("--grid", quick ? 100'000 : 1'000'000);

    // Without a usable server the run prints why and exits with 0, so a machine without one does
    // not count as a failure.
    if (const QString why = test::PgCluster::unavailable(); !why.isEmpty()) {
        std::printf("no database server on this machine: %s\n", qPrintable(why));
        return 0;
    }
    test::PgCluster cluster;
    if (!cluster.problem().isEmpty())
        qFatal("the server did not start: %s", qPrintable(cluster.problem()));
    const QString url = cluster.newDatabase();

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("REPORTS"));
    QDir(folder.path()).mkpath(QStringLiteral("LOGS"));
    const QString reportsDir = folder.path() + QStringLiteral("/REPORTS/");
    const QString logsDir = folder.path() + QStringLiteral("/LOGS/");
    TDM1 dm(folder.path() + QStringLiteral("/"), folder.path() + QStringLiteral("/TABLES/"));
    // Points the store at the new server database instead of the table folder before any table is
    // opened.
    dm.useServer(url);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        qFatal("tables do not open");
    // A second, separate connection carries the plain side and the unmeasured setup SQL.
    Conn plain(PQconnectdb(url.toUtf8().constData()));
    if (PQstatus(plain.get()) != CONNECTION_OK)
        qFatal("plain connection: %s", PQerrorMessage(plain.get()));

    TemplateRow series;
    series.IvDescription = QStringLiteral("BENCH");
    series.IvTagCode = QStringLiteral("BN1");
    series.IvType = QStringLiteral("D");
    series.IvBeginTemplate = QStringLiteral("A999999999");
    series.IvEndTemplate = QStringLiteral("C999999999");
    // The plain receiving side takes series.TemplateIdCode as read after this post.
    dm.postTemplate(series);

    // 1. Receiving: ours into one range, plain into the next; the best of three each.
    std::vector<bench::Timing> ours, plainRuns;
    for (int round = 0; round < 3; ++round) {
        // Round r gives ours serials 2rN to 2rN+N-1 and plain the next N. With N = 1,000, round 1
        // gives ours 2000–2999 and plain 3000–3999, so no serial is received twice.
        const int first = round * 2 * itemCount;
        ours.push_back(msOf([&] {
            const ReceiptOutcome out =
                ReceiveBatch(dm, series, serialOf(first), serialOf(first + itemCount - 1),
                             itemCount, QStringLiteral("BENCH"), 1);
            // A refused receipt ends the run, since the timing would then measure nothing.
            if (out.refusal)
                qFatal("refused: %s", qPrintable(out.refusal->message));
        }));
        plainRuns.push_back(msOf([&] {
            plainReceive(plain.get(), series.TemplateIdCode, first + itemCount, itemCount);
        }));
    }
    std::printf("receiving %d items: ours %.0f ms, plain COPY %.0f ms\n", itemCount,
                bench::bestOf(ours).wall, bench::bestOf(plainRuns).wall);
    bench::printRatio("server-receive", bench::bestOf(ours), bench::bestOf(plainRuns), 1.5);

    // 2. A status batch: every received item of ours goes to a dealer group of 100 first
    // (plain SQL, not measured), then both sides issue their own lines.
    run(plain.get(), "INSERT INTO brdealer (qelcode, name) VALUES ('CMF1', 'DEALER')");
    // Numbers every item row by key and puts each block of GroupSize rows into one ivgroups row
    // with its count. ORDER BY g inserts the groups in block order, and the UPDATE below relies on
    // that: row n goes to MIN(groupidcode) + (n-1)/100, so row 250 lands in the third group.
    const std::string groups =
        "INSERT INTO ivgroups (ivmasterid, ivdealerid, ivstat, ivcount, ivavailable, ivprint) "
        "SELECT MIN(ivmasterid), 1, 'S', COUNT(*), COUNT(*), true FROM "
        "(SELECT ivmasterid, (row_number() OVER (ORDER BY detailidcode) - 1) / " +
        std::to_string(GroupSize) + " AS g FROM ivdetail) d GROUP BY g ORDER BY g";
    run(plain.get(), groups);
    run(plain.get(), "UPDATE ivdetail d SET ivstat = 'S', ivdealerid = 1, ivgroupid = "
                     "(SELECT MIN(groupidcode) FROM ivgroups) + (x.n - 1) / " +
                         std::to_string(GroupSize) +
                         " FROM (SELECT detailidcode, row_number() OVER (ORDER BY detailidcode) "
                         "AS n FROM ivdetail) x WHERE x.detailidcode = d.detailidcode");
    // Refreshes the planner's statistics after the bulk inserts and updates, before the timed
    // batch runs.
    run(plain.get(), "ANALYZE");
    // Ours take the received ranges of even rounds, plain those of odd ones.
    std::vector<int> ourLines, plainLines;
    for (int k = 0; k < lineCount; ++k) {
        const int round = (k / itemCount) % 3;
        const int at = k % itemCount;
        ourLines.push_back(round * 2 * itemCount + at);
        plainLines.push_back(round * 2 * itemCount + itemCount + at);
    }
    const QByteArray bytes = batchFile(ourLines);
    // ApplyStatusBatch is handed the reports folder and reads this file from there, so it must be
    // written completely first.
    QFile file(reportsDir + QLatin1String(HostBatchFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the batch");
    // Closed before the batch runs so that every byte is on disk when the routine reads the file.
    file.close();
    StatusBatchOutcome outcome;
    const bench::Timing ourBatch =
        msOf([&] { outcome = ApplyStatusBatch(dm, QStringLiteral("BENCH"), reportsDir, logsDir); });
    const bench::Timing plainBatchRun = msOf([&] { plainBatch(plain.get(), plainLines); });
    std::printf("status batch of %d lines (%d applied, %d items changed): ours %.0f ms, plain "
                "%.0f ms\n",
                outcome.records, outcome.applied, outcome.itemsChanged, ourBatch.wall,
                plainBatchRun.wall);
    bench::printRatio("server-status-batch", ourBatch, plainBatchRun, 1.5);

    // 3. The first grid page of a batch of `gridItems` items (made by plain SQL).
    run(plain.get(), "INSERT INTO ivmaster (templateid, ivcount, ivavailable) VALUES (" +
                         std::to_string(series.TemplateIdCode) + ", " + std::to_string(gridItems) +
                         ", " + std::to_string(gridItems) + ")");
    PGresult* r = PQexec(plain.get(), "SELECT MAX(masteridcode) FROM ivmaster");
    // The largest batch key is taken as the batch just inserted, which holds on this single-writer
    // database.
    const int bigBatch = std::atoi(PQgetvalue(r, 0, 0));
    PQclear(r);
    // Serials for the grid batch start with C, apart from the B serials received earlier, and are
    // made server-side by generate_series, 'C000000001' onward.
    run(plain.get(), "INSERT INTO ivdetail (ivmasterid, ivgroupid, ivserial, ivstat, ivrcvddate) "
                     "SELECT " +
                         std::to_string(bigBatch) +
                         ", -1, 'C' || lpad(n::text, 9, '0'), 'A', '2026-03-02' FROM "
                         "generate_series(1, " +
                         std::to_string(gridItems) + ") n");
    run(plain.get(), "ANALYZE");
    std::vector<bench::Timing> pages, plainPages;
    // Five rounds each, and the best one is reported, which damps caching and scheduling noise.
    for (int round = 0; round < 5; ++round) {
        pages.push_back(msOf([&] {
            // The view definition is built inside the timed part, so its setup counts toward the
            // first page.
            GridViewDef grid = gridViewDef(dm, GridView::IvDetailTbl);
            grid.rows.setMasterKey(bigBatch);
            const SqlPage page = grid.rows.first(GridPage);
            // A short first page would mean the key filter missed the rows, so it aborts rather
            // than report a false time.
            if (static_cast<int>(page.rows.size()) != GridPage)
                qFatal("the first page holds %d rows", int(page.rows.size()));
        }));
        plainPages.push_back(msOf([&] {
            // The bare query uses the same batch filter, key order and page size as the grid's
            // first page.
            const std::string sql =
                "SELECT * FROM ivdetail WHERE ivmasterid = " + std::to_string(bigBatch) +
                " ORDER BY detailidcode LIMIT " + std::to_string(GridPage);
            PGresult* page = PQexec(plain.get(), sql.c_str());
            if (PQntuples(page) != GridPage)
                qFatal("plain page: %s", PQerrorMessage(plain.get()));
            PQclear(page);
        }));
    }
    std::printf("first grid page of %d items: ours %.1f ms (goal under 50 ms), plain %.1f ms\n",
                gridItems, bench::bestOf(pages).wall, bench::bestOf(plainPages).wall);
    bench::printRatio("server-grid-first-page", bench::bestOf(pages), bench::bestOf(plainPages));
    return 0;
}
