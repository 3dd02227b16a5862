// Importing an order file of 10,000 records through ImportOrderFile (reading and checking each
// record, the dealer and series lookups, the order lines, deleting the file) beside plain
// SQLite inserting the same 10,000 order lines in one transaction into a table file of the same
// layout. Best of a few runs, as the disk's flushes vary.
//   bench_orderimport [--quick] [--runs N]   (--quick: one run)
#include "BenchClock.h"
#include "inventory/core/OrderImport.h"
#include "store/DM1.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

// Record n cycles through 50 dealer codes and 10 series tags, all of which main posts before any
// import, so every lookup in the file can find its row.
constexpr int Records = 10'000;
constexpr int Dealers = 50;
constexpr int Series = 10;

// For record n = 13 these give CMF13, T3 and P3. The PO number changes every 4 records, so each PO
// has four lines.
QString cmfOf(int n) { return QStringLiteral("CMF%1").arg(n % Dealers); }
QString tagOf(int n) { return QStringLiteral("T%1").arg(n % Series); }
QString poOf(int n) { return QStringLiteral("P%1").arg(n / 4); }

// Builds the whole file in memory once. Each record is OvraRecordSize spaces with numbered fields
// written into it, followed by CR LF, so every run imports identical bytes.
QByteArray orderFile() {
    QByteArray bytes;
    for (int n = 0; n < Records; ++n) {
        QString r(OvraRecordSize, QLatin1Char(' '));
        WriteOvraField(r, 2, cmfOf(n));
        WriteOvraField(r, 3, tagOf(n));
        // The same 1 + n % 500 that plainInsert binds as OrderQty, so both sides store the same
        // quantities.
        WriteOvraField(r, 4, QString::number(1 + n % 500));
        WriteOvraField(r, 9, QStringLiteral("LIC%1").arg(n % Dealers));
        WriteOvraField(r, 10, QStringLiteral("HOST"));
        WriteOvraField(r, 11, poOf(n));
        WriteOvraField(r, 12, QStringLiteral("20261201"));
        bytes += r.toLatin1() + "\r\n";
    }
    return bytes;
}

// The order lines alone, as plain SQLite writes them.
void plainInsert(SQLite::Database& db) {
    // All 10,000 rows go in one transaction. The table is never emptied, so each run adds another
    // 10,000 rows to it.
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO IvOrders (DealerID, POnum, CMF, IvMasterID, "
                                 "IvTemplateID, IvDescription, IvTagCode, OrderQty, OrderDate, "
                                 "MVSDealerID, ClerkID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                                 "'2026-12-01', ?, 'HOST')");
    for (int n = 0; n < Records; ++n) {
        // Dealer n % 50 is given id 1 + n % 50 and series n % 10 is given id 1 + n % 10, which are
        // the positions at which main posts them.
        insert.bind(1, 1 + n % Dealers);
        insert.bind(2, poOf(n).toStdString());
        insert.bind(3, cmfOf(n).toStdString());
        insert.bind(4, 1 + n % Series);
        insert.bind(5, 1 + n % Series);
        insert.bind(6, QStringLiteral("SERIES %1").arg(n % Series).toStdString());
        insert.bind(7, tagOf(n).toStdString());
        insert.bind(8, 1 + n % 500);
        insert.bind(9, QStringLiteral("LIC%1").arg(n % Dealers).toStdString());
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

} // namespace

int main(int argc, char* argv[]) {
    brl::bench::startAsTheProgramDoes();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A --runs N that is followed by a value wins over --quick. With neither option there are
    // three runs.
    const qsizetype runsAt = args.indexOf(QStringLiteral("--runs"));
    // --quick: one run, for the test that keeps the benchmark working.
    const int runs = runsAt >= 0 && runsAt + 1 < args.size()
                         ? args.at(runsAt + 1).toInt()
                         : (args.contains(QStringLiteral("--quick")) ? 1 : 3);

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("TABLES"));
    QDir(folder.path()).mkpath(QStringLiteral("REPORTS"));
    const QString reportsDir = folder.path() + QStringLiteral("/REPORTS/");
    TDM1 dm(folder.path() + QStringLiteral("/"), folder.path() + QStringLiteral("/TABLES/"));
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables()) {
        std::fprintf(stderr, "tables do not open\n");
        return 1;
    }
    // Posts each dealer code that the file uses, so the import's dealer lookup finds all 50.
    for (int d = 0; d < Dealers; ++d) {
        DealerRow dealer;
        dealer.QelCode = cmfOf(d);
        dealer.Name = QStringLiteral("DEALER %1").arg(d);
        postRow(dm.connection(), dealer);
    }
    // Posts each series with the tag that the file uses, so the import's series lookup finds all
    // 10.
    for (int s = 0; s < Series; ++s) {
        TemplateRow series;
        series.IvDescription = QStringLiteral("SERIES %1").arg(s);
        series.IvType = QStringLiteral("D");
        series.IvTagCode = tagOf(s);
        dm.postTemplate(series);
    }
    const QByteArray bytes = orderFile();

    // A separate file with the same IvOrders layout as the program's, created once and shared by
    // every run.
    SQLite::Database plain((folder.path() + QStringLiteral("/plain.db")).toStdString(),
                           SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    plain.exec("CREATE TABLE IvOrders (IdCode INTEGER PRIMARY KEY AUTOINCREMENT, DealerID "
               "INTEGER, POnum CHAR(7), CMF CHAR(8), IvMasterID INTEGER, IvGroupID INTEGER, "
               "IvTemplateID INTEGER, IvDescription CHAR(35), IvTagCode CHAR(5), IvSerialBeg "
               "CHAR(10), IvSerialEnd CHAR(10), OrderQty INTEGER, ShipQty INTEGER, BackOrderQty "
               "INTEGER, OrderDate DATE, ShipDate DATE, OrderChangeFlag CHAR(1), MVSDealerID "
               "CHAR(10), ClerkID CHAR(10))");

    std::vector<Timing> ours, theirs;
    for (int run = 0; run < runs; ++run) {
        // Written again before every run, because the import deletes the file it reads. A short
        // write stops the benchmark instead of timing a partial file.
        QFile file(OrderFilePath(reportsDir));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the order file");
        file.close();
        // Only the import is inside the timer; writing the file is not. A stopped import, or any
        // stored count other than 10,000, aborts, so no timing comes from partial work.
        ours.push_back(msOf([&] {
            const OrderImportOutcome outcome = ImportOrderFile(dm.connection(), reportsDir);
            if (outcome.stopped() || outcome.stored != Records)
                qFatal("import stopped: %s", qPrintable(outcome.error));
        }));
        // The plain insert runs right after the import in each run, so both sides meet the disk in
        // similar conditions.
        theirs.push_back(msOf([&] { plainInsert(plain); }));
    }
    std::printf("order file of %d records, best of %d runs\n", Records, runs);
    // Each side is reduced to its best run before the ratio, with 1.25 passed to printRatio as
    // given.
    bench::printRatio("new-orders", bench::bestOf(ours), bench::bestOf(theirs), 1.25);
    return 0;
}
