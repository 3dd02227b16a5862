// How fast the item history report goes from the history table (created through the store and
// filled with N rows) through the SQL row source to a PDF, and whether its memory stays flat as
// the rows grow. Beside it, plain SQLite reading the same rows with the same join, for the ratio.
//   bench_report [--quick] [folder]
#include "BenchClock.h"
#include "reports/rptVltDtlHistory.h"
#include "maintenance/core/ProfileQueries.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/GridViews.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <ctime>
#include <string>

using namespace brl;
using brl::bench::cpuMsNow;

namespace {

// Kilobytes of the process: now (VmRSS) and the peak so far (VmHWM).
std::pair<long, long> memoryKb() {
    QFile status("/proc/self/status");
    long rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').first().toLong();
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return {rss, peak};
}

// Processor time of the process in ms: the machine may be shared, and wall-clock time then
// counts the others' work too.
// History rows of one item through plain SQL in one transaction: the vault and two dealers in
// turn, four statuses.
void fill(TDM1& dm, int item, int rows, const std::vector<int>& dealers) {
    SQLite::Database& db = dm.connection().database();
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO IvHistry (IvDetailID, IvDealerID, IvOldStat, "
                                 "IvNewStat, IvAction, IvModDate, IvClerk) "
                                 "VALUES (?, ?, ?, ?, 'A', ?, ?)");
    const QDateTime start(QDate(2000, 1, 1), QTime(8, 0));
    const char* statuses[] = {"A", "S", "T", "R"};
    for (int i = 0; i < rows; ++i) {
        insert.bind(1, item);
        if (i % 3 == 0)
            insert.bind(2);
        else
            insert.bind(2, dealers[static_cast<std::size_t>(i % 3 - 1)]);
        insert.bind(3, statuses[(i + 3) % 4]);
        insert.bind(4, statuses[i % 4]);
        insert.bind(5, start.addSecs(i * 97LL).toString("yyyy-MM-dd HH:mm:ss").toStdString());
        insert.bind(6, "CLERK" + std::to_string(i % 7));
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

// Plain SQLite reading the same rows with the same join: every column of every row.
double plainRead(SQLite::Database& db, int item, long long& bytes, double& cpu) {
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuMsNow();
    SQLite::Statement statement(
        db, "SELECT h.HistoryIdCode, h.IvDetailID, h.IvDealerID, h.IvOldStat, h.IvNewStat, "
            "h.IvAction, h.IvModDate, h.IvClerk, d.DealerIdCode, d.Name FROM IvHistry h "
            "LEFT JOIN BRDealer d ON d.DealerIdCode = h.IvDealerID WHERE h.IvDetailID = ? "
            "ORDER BY h.HistoryIdCode");
    statement.bind(1, item);
    while (statement.executeStep())
        for (int c = 0; c < statement.getColumnCount(); ++c)
            bytes += statement.getColumn(c).getBytes();
    cpu = cpuMsNow() - cpuStart;
    return timer.nsecsElapsed() / 1e6;
}

// The SQL row source alone: what the report reads, without laying it out.
double sourceRead(TDM1& dm, int item, int& rows, double& cpu) {
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuMsNow();
    auto source = itemHistoryRows(dm, item)();
    while (source->next())
        ++rows;
    cpu = cpuMsNow() - cpuStart;
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    brl::bench::startAsTheProgramDoes();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool quick = args.contains("--quick");
    const QList<int> sizes = quick ? QList<int>{500, 1000, 2000} : QList<int>{25000, 50000, 100000};

    QTemporaryDir temp;
    const QString folder = args.size() > 1 && !args.last().startsWith("--") ? args.last() : temp.path();
    QDir().mkpath(folder + "/TABLES");
    for (const char* table : {"BRAgency", "BRDealer", "BRContct", "BRDMV"})
        QFile::remove(folder + "/" + QString::fromLatin1(table) + ".db");
    for (const QFileInfo& file : QDir(folder + "/TABLES").entryInfoList({"*.db"}, QDir::Files))
        QFile::remove(file.filePath());
    TDM1 dm(folder + "/", folder + "/TABLES/");
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables()) {
        std::fprintf(stderr, "tables do not open\n");
        return 1;
    }
    std::vector<int> dealers;
    for (const char* name : {"CENTRAL MOTORS OF BRASTIA", "NORTHERN COUNTIES AUTOMOTIVE GROUP"}) {
        DealerRow dealer;
        dealer.Name = name;
        ProfileQueries(dm.connection()).postDealer(dealer);
        dealers.push_back(dealer.DealerIdCode);
    }
    QElapsedTimer timer;
    timer.start();
    int filled = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        fill(dm, i + 1, sizes[i], dealers); // item i + 1 has sizes[i] history rows
        filled += sizes[i];
    }
    std::printf("filled %d history rows in %.0f ms\n", filled, timer.nsecsElapsed() / 1e6);

    const TVltDtlHistoryRpt report("Inventory History - benchmark");
    const auto [startRss, startPeak] = memoryKb();
    std::printf("memory before reports: rss %ld kB, peak %ld kB\n", startRss, startPeak);
    std::printf("%8s %6s %10s %9s %10s %9s %9s %9s %9s %10s %10s\n", "rows", "pages", "report ms",
                "pages/s", "rows/s", "source ms", "sqlite ms", "src/sql", "rpt/sql", "rss kB",
                "peak kB");
    for (int i = 0; i < sizes.size(); ++i) {
        const int item = i + 1;
        const int rows = sizes[i];
        long long bytes = 0;
        double sqliteCpu = 0, sourceCpu = 0;
        plainRead(dm.connection().database(), item, bytes, sqliteCpu); // warm the page cache for both
        const double sqliteMs = plainRead(dm.connection().database(), item, bytes, sqliteCpu);
        int read = 0;
        const double sourceMs = sourceRead(dm, item, read, sourceCpu);
        const QString pdf = folder + QString("/history-%1.pdf").arg(rows);
        timer.restart();
        const double reportStart = cpuMsNow();
        const int pages = writeReportPdf(report.job(itemHistoryRows(dm, item)), pdf);
        const double reportMs = timer.nsecsElapsed() / 1e6;
        const double reportCpu = cpuMsNow() - reportStart;
        const auto [rss, peak] = memoryKb();
        std::printf("%8d %6d %10.0f %9.0f %10.0f %9.1f %9.1f %8.2fx %8.0fx %10ld %10ld\n", rows,
                    pages, reportMs, pages / (reportMs / 1000), rows / (reportMs / 1000), sourceMs,
                    sqliteMs, sourceMs / sqliteMs, reportMs / sqliteMs, rss, peak);
        std::printf("  processor time: report %.0f ms (%.0f pages/s), source %.1f ms, sqlite %.1f "
                    "ms, source/sqlite %.2fx\n",
                    reportCpu, pages / (reportCpu / 1000), sourceCpu, sqliteCpu,
                    sourceCpu / sqliteCpu);
        const std::string path = "history-row-source-" + std::to_string(rows);
        bench::printRatio(path.c_str(), {sourceMs, sourceCpu}, {sqliteMs, sqliteCpu}, 2.0);
        std::printf("         pdf %.1f MB%s\n", QFileInfo(pdf).size() / 1e6,
                    read == rows ? "" : "  (rows read differ!)");
        std::fflush(stdout);
    }
    return 0;
}
