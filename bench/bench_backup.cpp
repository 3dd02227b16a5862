// Backup and restore of a large vault: a million items with their history rows, beside Debian's
// zip -6 and unzip doing the same files in the same run; the restore also beside unzip followed
// by SQLite's integrity check of each table file, which a restore must do before it swaps.
//   bench_backup [--quick]      (--quick: 100,000 items)
#include "BenchClock.h"

#include "maintenance/core/ZipBackup.h"
#include "store/DM1.h"
#include "store/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <atomic>
#include <cstdio>

using namespace brl;
using brl::bench::msOf;
using brl::bench::Timing;

namespace {

// Writes one template, one batch and `count` items, each with one history row, in a single
// transaction, then closes both table sets so the files are complete on disk before anything reads
// them.
void fill(const WorkingDirs& dirs, int count) {
    TDM1 dm(dirs.AppDir, dirs.TablesDir);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        qFatal("tables do not open");
    {
    SQLite::Database& db = dm.connection().database();
    SQLite::Transaction transaction(db);
    db.exec("INSERT INTO IvTplate (IvDescription, IvType) VALUES ('PLATES', 'D')");
    db.exec("INSERT INTO IvMaster (TemplateID, IvCount) VALUES (1, 0)");
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvGroupID, IvDealerID, "
                               "IvSerial, IvStat, IvRcvdDate, IvModDate, IvClerk) VALUES "
                               "(1, ?, ?, ?, 'A', '2026-12-12', '2026-12-12', 'BENCH')");
    SQLite::Statement history(db, "INSERT INTO IvHistry (IvDetailID, IvDealerID, IvNewStat, "
                                  "IvAction, IvModDate, IvClerk) VALUES (?, ?, 'A', 'R', "
                                  "'2026-12-12 10:00:00', 'BENCH')");
    for (int i = 0; i < count; ++i) {
        // Items spread over 1,000 groups and 50 dealers: item 1234 goes to group 235 and dealer
        // 35, and its history row below gets the same dealer.
        item.bind(1, i % 1000 + 1);
        item.bind(2, i % 50 + 1);
        // Eight-digit zero-padded serials: item 42 becomes BR00000042.
        item.bind(3, QStringLiteral("BR%1").arg(i, 8, 10, QLatin1Char('0')).toStdString());
        item.exec();
        item.reset();
        // The history row points at the item just inserted, so it must run right after the item
        // insert, before another insert changes the last row id.
        history.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
        history.bind(2, i % 50 + 1);
        history.exec();
        history.reset();
    }
    transaction.commit();
    }
    dm.CloseProfileTables();
    dm.CloseInventoryTables();
}

// Times the whole child process, launch included, and waits with no timeout. A failure is printed,
// but the time is still returned and compared.
Timing runTool(const QString& program, const QStringList& arguments, const QString& folder = {}) {
    return msOf([&] {
        QProcess tool;
        if (!folder.isEmpty())
            tool.setWorkingDirectory(folder);
        tool.start(program, arguments);
        if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                         tool.readAllStandardError().constData());
    });
}

// The ratio uses wall-clock time only: ours 1,330 ms against 1,000 ms prints 1.33.
void line(const char* what, const Timing& ours, const Timing& theirs, const char* tool) {
    std::printf("%-10s ours %8.0f ms (cpu %8.0f)   %-8s %8.0f ms (cpu %8.0f)   ratio %.2f\n",
                what, ours.wall, ours.cpu, tool, theirs.wall, theirs.cpu, ours.wall / theirs.wall);
}

} // namespace

int main(int argc, char* argv[]) {
    brl::bench::startAsTheProgramDoes();
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int count = quick ? 100'000 : 1'000'000;
    // Each is empty when the program is not found on the search path.
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (zip.isEmpty() || unzip.isEmpty()) {
        std::fprintf(stderr, "zip and unzip are needed (scripts/setup.sh installs them)\n");
        return 1;
    }

    QTemporaryDir root;
    const WorkingDirs dirs = workingDirsFor(root.filePath(QStringLiteral("app/")),
                                            root.filePath(QStringLiteral("shared/")),
                                            root.path() + QLatin1Char('/'));
    // Creates the tables, archive and reports folders that `fill`, the backup and the restore
    // write into.
    for (const QString& folder : {dirs.TablesDir, dirs.ArchiveDir, dirs.ReportsDir})
        QDir().mkpath(folder);
    const BackupPlaces places = BackupPlaces::of(dirs, {});
    fill(dirs, count);

    const QString ours = dirs.ArchiveDir + QLatin1String("ours.zip");
    const QString theirs = dirs.ArchiveDir + QLatin1String("theirs.zip");
    QStringList files;
    qint64 bytes = 0;
    // The files the backup will store also become zip's argument list, so both tools pack the same
    // files. Their sizes are summed and shown in MB (bytes / 1,048,576).
    for (const BackupFile& file : CountBackupFiles(places, ours)) {
        files.append(file.path);
        bytes += file.size;
    }
    std::printf("%d items: %lld files, %.1f MB of tables\n", count,
                static_cast<long long>(files.size()), bytes / 1048576.0);

    // The meters are read as the window reads them, counting how often they moved.
    ZipMeters meters;
    std::atomic<int> moves{0};
    int lastPercent = -1;
    // Called as the work proceeds. Counts each change of the overall percent, and the first
    // reading counts as a change because `lastPercent` starts at -1. Returns true on every call.
    const ZipProgress progress = meters.progress([&](qint64, qint64) {
        const int percent = meters.read().totalPercent;
        if (percent != lastPercent) {
            lastPercent = percent;
            ++moves;
        }
        return true;
    });

    // The page cache warmed alike for both: each tool reads the files once beforehand.
    runTool(zip, QStringList{QStringLiteral("-6"), QStringLiteral("-q"), theirs} + files);
    // The warm-up archive is removed so the timed zip writes a new archive rather than updating an
    // existing one.
    QFile::remove(theirs);

    const Timing backup = msOf([&] {
        if (const ZipResult result = BackupTo(ours, places, progress); !result)
            std::fprintf(stderr, "backup failed: %d %s\n", result.status, qPrintable(result.detail));
    });
    // Timed after our backup, so both run with the same warm cache.
    const Timing zipped = runTool(zip, QStringList{QStringLiteral("-6"), QStringLiteral("-q"), theirs} + files);
    line("backup", backup, zipped, "zip -6");
    bench::printRatio("backup", backup, zipped, 1.33);
    std::printf("           archive ours %.1f MB, zip's %.1f MB; total meter moved %d times\n",
                QFileInfo(ours).size() / 1048576.0, QFileInfo(theirs).size() / 1048576.0,
                moves.load());

    const QString unzipped = root.filePath(QStringLiteral("unzipped"));
    QDir().mkpath(unzipped);
    // Resets the counters so that only the restore's meter moves are counted.
    moves = 0;
    lastPercent = -1;
    const Timing restore = msOf([&] {
        if (const ZipResult result = RestoreFrom(ours, places, progress); !result)
            std::fprintf(stderr, "restore failed: %d %s\n", result.status, qPrintable(result.detail));
    });
    // -o overwrites without asking, and -d writes into a separate folder, so the tables the
    // restore just wrote are left alone.
    const Timing unzipping = runTool(unzip, {QStringLiteral("-q"), QStringLiteral("-o"), ours,
                                             QStringLiteral("-d"), unzipped});
    // The fair baseline for a restore that checks before it swaps: unzip, then SQLite's own
    // integrity check of every table file it wrote.
    const Timing checking = msOf([&] {
        // Walks every .db file that unzip wrote, in subfolders too.
        QDirIterator it(unzipped, {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            SQLite::Database db(it.next().toStdString(), SQLite::OPEN_READONLY);
            SQLite::Statement q(db, "PRAGMA integrity_check");
            // The check returns a single row reading "ok" when the file is sound. Otherwise only
            // the first row it reports is printed.
            q.executeStep();
            if (q.getColumn(0).getString() != "ok")
                std::fprintf(stderr, "integrity_check: %s\n", q.getColumn(0).getString().c_str());
        }
    });
    // Adds wall-clock and processor times separately, so the baseline counts both the unzip and
    // the checks.
    const Timing unzipChecked{unzipping.wall + checking.wall, unzipping.cpu + checking.cpu};
    line("restore", restore, unzipping, "unzip");
    // Printed against both baselines; only the checked one goes into the ratio line.
    line("restore", restore, unzipChecked, "unzip+ic");
    bench::printRatio("restore", restore, unzipChecked, 1.33);
    std::printf("           total meter moved %d times\n", moves.load());
    return 0;
}
