// How fast a long detail report goes from a table to a PDF, and whether its memory stays flat
// as the rows grow. Beside it, plain SQLite reading the same rows, for the ratio.
//   bench_report [--quick] [folder]
#include "reports/rptVltDtlHistory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>

using namespace brl;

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

void fill(SQLite::Database& db, int rows) {
    db.exec("CREATE TABLE IvHistry (HistoryIdCode INTEGER PRIMARY KEY AUTOINCREMENT, "
            "IvModDate TEXT, DealerNameStr TEXT, StatStr TEXT, IvClerk TEXT)");
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO IvHistry (IvModDate, DealerNameStr, StatStr, IvClerk) "
                                 "VALUES (?, ?, ?, ?)");
    const QDateTime start(QDate(2000, 1, 1), QTime(8, 0));
    const char* places[] = {"Vault", "CENTRAL MOTORS OF BRASTIA", "HILLTOP AUTO SALES"};
    const char* statuses[] = {"Available", "Onhand", "Transmitted", "Returned"};
    for (int i = 0; i < rows; ++i) {
        insert.bind(1, start.addSecs(i * 97LL).toString("yyyy-MM-dd HH:mm:ss").toStdString());
        insert.bind(2, places[i % 3]);
        insert.bind(3, statuses[i % 4]);
        insert.bind(4, "CLERK" + std::to_string(i % 7));
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

const char* Query = "SELECT IvModDate, DealerNameStr, StatStr, IvClerk FROM IvHistry "
                    "ORDER BY HistoryIdCode LIMIT ?";

// The rows of the query, one at a time, as the report reads them.
class QueryRows final : public RowSource {
public:
    QueryRows(SQLite::Database& db, int limit) : m_statement(db, Query) { m_statement.bind(1, limit); }
    std::optional<Row> next() override {
        if (!m_statement.executeStep())
            return std::nullopt;
        QVariantList values;
        for (int c = 0; c < 4; ++c)
            values.append(QString::fromUtf8(m_statement.getColumn(c).getText()));
        return Row(TVltDtlHistoryRpt::Fields, std::move(values));
    }

private:
    SQLite::Statement m_statement;
};

// Plain SQLite doing the reading part: every column of every row.
double plainRead(SQLite::Database& db, int limit, long long& bytes) {
    QElapsedTimer timer;
    timer.start();
    SQLite::Statement statement(db, Query);
    statement.bind(1, limit);
    while (statement.executeStep())
        for (int c = 0; c < 4; ++c)
            bytes += statement.getColumn(c).getBytes();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool quick = args.contains("--quick");
    const QList<int> sizes = quick ? QList<int>{500, 1000, 2000} : QList<int>{25000, 50000, 100000};

    QTemporaryDir temp;
    const QString folder = args.size() > 1 && !args.last().startsWith("--") ? args.last() : temp.path();
    QDir().mkpath(folder);
    const QString dbPath = folder + "/IvHistry.db";
    QFile::remove(dbPath);
    SQLite::Database db(dbPath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    QElapsedTimer timer;
    timer.start();
    fill(db, sizes.last());
    std::printf("filled %d history rows in %.0f ms\n", sizes.last(), timer.nsecsElapsed() / 1e6);

    const TVltDtlHistoryRpt report("Inventory History - benchmark");
    const auto [startRss, startPeak] = memoryKb();
    std::printf("memory before reports: rss %ld kB, peak %ld kB\n", startRss, startPeak);
    std::printf("%8s %6s %10s %9s %10s %9s %10s %10s %10s\n", "rows", "pages", "report ms",
                "pages/s", "rows/s", "sqlite ms", "ratio", "rss kB", "peak kB");
    for (int rows : sizes) {
        long long bytes = 0;
        plainRead(db, rows, bytes); // warm the page cache for both
        const double sqliteMs = plainRead(db, rows, bytes);
        const QString pdf = folder + QString("/history-%1.pdf").arg(rows);
        timer.restart();
        const int pages = writeReportPdf(
            report.job([&db, rows] { return std::make_unique<QueryRows>(db, rows); }), pdf);
        const double reportMs = timer.nsecsElapsed() / 1e6;
        const auto [rss, peak] = memoryKb();
        std::printf("%8d %6d %10.0f %9.0f %10.0f %9.1f %9.0fx %10ld %10ld\n", rows, pages, reportMs,
                    pages / (reportMs / 1000), rows / (reportMs / 1000), sqliteMs,
                    reportMs / sqliteMs, rss, peak);
        std::printf("         pdf %.1f MB\n", QFileInfo(pdf).size() / 1e6);
        std::fflush(stdout);
    }
    return 0;
}
