// The "Detail" vault report over a million items: how soon its first page is laid out (what the
// preview shows first), the whole report to PDF, and whether memory stays flat, beside plain
// SQLite reading the same rows in the report's order in the same run.
//   bench_vaultreport [--quick] [--pdf] [folder]   (the full run writes the PDF only with --pdf)
#include "BenchClock.h"
#include "reports/VltRptDtl.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/ReportLayout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <sys/resource.h>

#include <cstdio>

using namespace brl;
using brl::bench::msOf;

namespace {

constexpr int Series = 10;
constexpr int BatchesPerSeries = 10;

// Peak resident memory of the process so far, in kB.
long peakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long currentKb() {
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Series entered in descending order of description, so the report's order is not the
// table's; the items of each batch in one transaction, with plain SQL.
void fill(TDM1& dm, int itemsPerBatch) {
    SQLite::Database& db = dm.connection().database();
    SQLite::Transaction transaction(db);
    SQLite::Statement series(db, "INSERT INTO IvTplate (TemplateIdCode, IvDescription, IvTagCode, "
                                 "IvType, IvTagType) VALUES (?, ?, ?, 'D', 'A')");
    SQLite::Statement batch(db, "INSERT INTO IvMaster (MasterIdCode, TemplateID, AgencyID, "
                                "IvSerialBeg, IvSerialEnd, IvCount, IvAvailable, IvRcvdDate) "
                                "VALUES (?, ?, 1, ?, ?, ?, ?, '2005-01-03')");
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat, IvModDate, "
                               "IvClerk, IvControlID) VALUES (?, ?, ?, '2005-02-01', 'ANNA', ?)");
    const char* statuses[] = {"A", "S", "T", "M"};
    int masterId = 0;
    for (int s = 0; s < Series; ++s) {
        series.bind(1, s + 1);
        series.bind(2, QStringLiteral("SERIES %1").arg(QChar('Z' - s)).toStdString());
        series.bind(3, QStringLiteral("S%1").arg(s).toStdString());
        series.exec();
        series.reset();
        for (int b = 0; b < BatchesPerSeries; ++b) {
            ++masterId;
            batch.bind(1, masterId);
            batch.bind(2, s + 1);
            batch.bind(3, QStringLiteral("%1%2000000").arg(QChar('A' + s)).arg(b).toStdString());
            batch.bind(4, QStringLiteral("%1%2999999").arg(QChar('A' + s)).arg(b).toStdString());
            batch.bind(5, itemsPerBatch);
            batch.bind(6, itemsPerBatch);
            batch.exec();
            batch.reset();
            for (int i = 0; i < itemsPerBatch; ++i) {
                item.bind(1, masterId);
                item.bind(2, QStringLiteral("%1%2%3").arg(QChar('A' + s)).arg(b).arg(i, 6, 10, QLatin1Char('0')).toStdString());
                item.bind(3, statuses[i % 4]);
                item.bind(4, QString::number(i).toStdString());
                item.exec();
                item.reset();
            }
        }
    }
    transaction.commit();
}

// Plain SQLite: the same rows with the same joins in the report's order, every column read.
long long plainRead(SQLite::Database& db, long long& rows) {
    SQLite::Statement q(db, "SELECT d.IvDealerID, d.IvSerial, d.DetailIdCode, d.IvStat, "
                            "d.IvControlID, d.IvModDate, d.IvClerk, t.IvDescription "
                            "FROM IvDetail d JOIN IvMaster m ON m.MasterIdCode = d.IvMasterID "
                            "JOIN IvTplate t ON t.TemplateIdCode = m.TemplateID "
                            "ORDER BY t.IvDescription, d.DetailIdCode");
    long long bytes = 0;
    while (q.executeStep()) {
        ++rows;
        for (int c = 0; c < q.getColumnCount(); ++c)
            bytes += q.getColumn(c).getBytes();
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    brl::bench::startAsTheProgramDoes();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool quick = args.contains("--quick");
    const int itemsPerBatch = quick ? 500 : 10'000; // 50,000 or 1,000,000 items

    QTemporaryDir temp;
    const QString folder = args.size() > 1 && !args.last().startsWith("--") ? args.last() : temp.path();
    QDir().mkpath(folder + "/TABLES");
    for (const QFileInfo& file : QDir(folder + "/TABLES").entryInfoList({"*.db"}, QDir::Files))
        QFile::remove(file.filePath());
    for (const char* table : {"BRAgency", "BRDealer", "BRContct", "BRDMV"})
        QFile::remove(folder + "/" + QString::fromLatin1(table) + ".db");
    TDM1 dm(folder + "/", folder + "/TABLES/");
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables()) {
        std::fprintf(stderr, "tables do not open\n");
        return 1;
    }
    const auto filled = msOf([&] { fill(dm, itemsPerBatch); });
    const long items = long(Series) * BatchesPerSeries * itemsPerBatch;
    std::printf("filled %ld items in %.0f ms\n", items, filled.wall);
    std::printf("memory before the report: rss %ld kB, peak %ld kB\n", currentKb(), peakKb());

    const TrptVaultDtl report(dm);
    // First page, as the preview lays it out before it shows anything.
    long firstPeak = 0;
    const auto first = msOf([&] {
        const ReportJob job = report.job();
        auto rows = job.openRows();
        ReportLayout layout(*job.report, *rows);
        const std::optional<Page> page = layout.nextPage();
        if (!page || page->texts("items").isEmpty())
            std::fprintf(stderr, "no first page\n");
        firstPeak = peakKb();
    });
    std::printf("first page: %.0f ms wall, %.0f ms processor, peak %ld kB\n", first.wall, first.cpu,
                firstPeak);

    // Every page, laid out and let go as it is made (the print path without a printer).
    int pages = 0;
    const long before = peakKb();
    const auto all = msOf([&] {
        const ReportJob job = report.job();
        auto rows = job.openRows();
        pages = layoutReport(*job.report, *rows, [](Page&&) {});
    });
    std::printf("all %d pages laid out: %.0f ms wall, %.0f ms processor (%.0f pages/s), rss %ld "
                "kB, peak %ld kB (was %ld kB)\n",
                pages, all.wall, all.cpu, pages / (all.cpu / 1000), currentKb(), peakKb(), before);

    // The whole report as a PDF, as Save PDF writes it.
    const QString pdf = folder + "/vault-detail.pdf";
    if (quick || args.contains("--pdf")) {
    const auto written = msOf([&] { writeReportPdf(report.job(), pdf); });
    std::printf("PDF: %.0f ms wall, %.0f ms processor, %.1f MB, peak %ld kB\n", written.wall,
                written.cpu, QFileInfo(pdf).size() / 1e6, peakKb());
    }

    // Plain SQLite over the same rows, and the report's reading alone.
    long long rows = 0, bytes = 0;
    const auto plain = msOf([&] { bytes = plainRead(dm.connection().database(), rows); });
    long long read = 0;
    const auto source = msOf([&] {
        auto opened = report.job().openRows();
        while (opened->next())
            ++read;
    });
    std::printf("plain SQLite: %lld rows in %.0f ms wall, %.0f ms processor; report rows: %lld in "
                "%.0f ms wall, %.0f ms processor; reading ratio %.2fx, whole layout ratio %.2fx\n",
                rows, plain.wall, plain.cpu, read, source.wall, source.cpu, source.cpu / plain.cpu,
                all.cpu / plain.cpu);
    bench::printRatio("vault-report-rows", source, plain, 1.25);
    std::printf("first page vs plain SQLite's full sorted read: %.3fx\n", first.wall / plain.wall);
    std::printf("final peak %ld kB\n", peakKb());
    return read == rows ? 0 : 2;
}
