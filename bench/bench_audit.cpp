// How fast the vault audit gathers its runs over many items in the vault, beside plain SQLite
// stepping through the same statement and reading the same columns; and how soon its first page
// is laid out. The items are written through plain SQL (receiving is measured elsewhere).
//   bench_audit [--quick] [items]
#include "BenchClock.h"
#include "reports/core/DealerAuditRuns.h"
#include "reports/core/DealerReportQueries.h"
#include "reports/rptDealerAudit.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/ReportLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>

using namespace brl;
using brl::bench::msOf;
using brl::bench::Timing;

namespace {

long rssKb(const char* key) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return 0;
}

// Series of 50,000 items each in batches of 10,000: mostly available, with missing, damaged
// and skipped runs, gaps, items at a dealer and items in other statuses between them.
void fill(TDM1& dm, int items) {
    SQLite::Database& db = dm.connection().database();
    SQLite::Transaction transaction(db);
    SQLite::Statement tpl(db, "INSERT INTO IvTplate (IvDescription, IvType, IvTagType, "
                              "IvBeginTemplate, IvEndTemplate) VALUES (?, 'D', 'P', 'AAA99999', "
                              "'AAA99999')");
    SQLite::Statement master(db, "INSERT INTO IvMaster (TemplateID, AgencyID, IvRcvdDate) "
                                 "VALUES (?, 1, '2004-02-03')");
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvDealerID, IvSerial, IvStat, "
                               "IvRcvdDate) VALUES (?, ?, ?, ?, '2004-02-03')");
    const int perSeries = 50000, perBatch = 10000;
    int64_t templateId = 0, masterId = 0;
    for (int i = 0; i < items; ++i) {
        if (i % perSeries == 0) {
            tpl.bind(1, "SERIES " + std::to_string(i / perSeries) + " O'NEIL'S");
            tpl.exec();
            tpl.reset();
            templateId = db.getLastInsertRowid();
        }
        if (i % perBatch == 0) {
            master.bind(1, templateId);
            master.exec();
            master.reset();
            masterId = db.getLastInsertRowid();
        }
        const int n = i % perSeries;
        char serial[16];
        std::snprintf(serial, sizeof serial, "ABC%05d", n);
        const int block = (n / 25) % 8; // runs of 25
        const char* status = block == 3 ? "M" : block == 5 ? "D" : block == 6 ? "K" : "A";
        if (n % 97 == 0)
            status = "S"; // gaps in the runs
        item.bind(1, masterId);
        if (n % 1000 < 10)
            item.bind(2, 7); // at a dealer
        else
            item.bind(2);
        item.bind(3, serial);
        item.bind(4, status);
        item.exec();
        item.reset();
    }
    transaction.commit();
}

} // namespace

int main(int argc, char** argv) {
    brl::bench::startAsTheProgramDoes();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the layout measures text
    const QStringList args = app.arguments();
    int items = args.contains("--quick") ? 100000 : 1000000;
    for (const QString& arg : args.mid(1))
        if (arg.toInt() > 0)
            items = arg.toInt();

    QTemporaryDir temp;
    QDir().mkpath(temp.path() + "/TABLES");
    TDM1 dm(temp.path() + "/", temp.path() + "/TABLES/");
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables()) {
        std::fprintf(stderr, "tables do not open\n");
        return 1;
    }
    const Timing filled = msOf([&] { fill(dm, items); });
    std::printf("filled %d items in %.0f ms\n", items, filled.wall);

    // Plain SQLite: the same statement, every row stepped and its columns read.
    long long plainRows = 0, bytes = 0;
    const auto plain = [&] {
        plainRows = bytes = 0;
        SQLite::Statement q(dm.connection().database(), dealerAuditSql().toStdString());
        while (q.executeStep()) {
            ++plainRows;
            for (int c = 0; c < q.getColumnCount(); ++c)
                bytes += q.getColumn(c).getBytes();
        }
    };
    plain(); // warms the page cache for both
    const Timing sqlite = msOf(plain);

    const long rssBefore = rssKb("VmRSS:");
    long long lines = 0;
    const Timing gathered = msOf([&] {
        auto rows = dealerAuditRows(dm)();
        while (rows->next())
            ++lines;
    });
    const long rssAfter = rssKb("VmRSS:");

    const TqrDealerAudit report;
    std::unique_ptr<RowSource> rows;
    std::unique_ptr<ReportLayout> layout;
    const Timing firstPage = msOf([&] {
        rows = dealerAuditRows(dm)();
        layout = std::make_unique<ReportLayout>(*report.report(), *rows);
        layout->nextPage();
    });
    int pages = 1;
    const Timing restOfPages = msOf([&] {
        while (layout->nextPage())
            ++pages;
    });

    std::printf("audit rows read by plain SQLite: %lld rows in %.0f ms (cpu %.0f ms)\n", plainRows,
                sqlite.wall, sqlite.cpu);
    std::printf("audit run gathering:             %lld lines in %.0f ms (cpu %.0f ms)\n", lines,
                gathered.wall, gathered.cpu);
    bench::printRatio("audit", gathered, sqlite, 1.25);
    std::printf("first page laid out in %.0f ms; all %d pages in %.0f ms more\n", firstPage.wall,
                pages, restOfPages.wall);
    std::printf("memory while gathering: rss %ld kB before, %ld kB after, peak %ld kB\n", rssBefore,
                rssAfter, rssKb("VmHWM:"));
    return 0;
}
