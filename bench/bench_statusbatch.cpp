// Applying the host's status batch through ApplyStatusBatch (reading the file, finding each
// serial's dealer item, the items of its group, a stamp and history row per changed item, the
// group's count, the exceptions log, removing the file) beside plain SQLite doing the same
// lookups, updates and inserts in one transaction, on the same tables in the same run: 1,000,000
// items in 10,000 dealer groups. Each side changes its own half of the groups, so both start
// from the same kind of rows.
//   bench_statusbatch [--quick] [--lines N] [--items N]   (--quick: 1,000 lines, 100,000 items)
#include "BenchClock.h"
#include "host/core/HostFiles.h"
#include "host/core/StatusBatch.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <string>

using namespace brl;
using brl::bench::msOf;

namespace {

// Items per dealer group: setup gives every group exactly this many consecutive serials, and main
// rounds the item count down to a multiple of it.
constexpr int GroupSize = 100;
constexpr int Dealers = 100;

// The serial is "S" plus the item number padded to seven digits, so item 4207 gives S0004207;
// setup, the batch file and the plain lookups all use this function, so their serials match.
QString serialOf(int item) { return QStringLiteral("S%1").arg(item, 7, 10, QLatin1Char('0')); }

// One batch line: the letter to apply, and how many items of the group it covers, starting at
// firstItem.
struct Line {
    QString letter;
    int qty = 1;
    int firstItem = 0;
};

// Lines on the groups of one parity: letters that change items, quantities 1 to 5.
std::vector<Line> linesFor(int parity, int count, int groups, QRandomGenerator& random) {
    // M is the only letter that translated() passes through unchanged.
    static const char* letters[] = {"I", "D", "R", "M", "O"};
    std::vector<Line> lines;
    for (int k = 0; k < count; ++k) {
        // This picks one of groups/2 even slots and adds the parity, so parity 1 yields only odd
        // groups and parity 0 only even ones; with 10,000 groups, a draw of 1234 gives group 2469
        // for parity 1, and the two sides never share a group.
        const int group = int(random.bounded(groups / 2)) * 2 + parity;
        // firstItem falls anywhere in the group, so a line near the end of the group can ask for
        // more items than remain in it.
        lines.push_back({QString::fromLatin1(letters[random.bounded(5)]), 1 + int(random.bounded(5)),
                         group * GroupSize + int(random.bounded(GroupSize))});
    }
    return lines;
}

// Each line becomes a record of OvraRecordSize spaces with fields 4, 6, 8 and 12 filled in,
// encoded as Latin-1 and ended by CRLF, all in one buffer.
QByteArray batchFile(const std::vector<Line>& lines) {
    QByteArray bytes;
    for (const Line& l : lines) {
        QString r(OvraRecordSize, QLatin1Char(' '));
        WriteOvraField(r, 4, QString::number(l.qty));
        WriteOvraField(r, 6, serialOf(l.firstItem));
        WriteOvraField(r, 8, l.letter);
        WriteOvraField(r, 12, QStringLiteral("20260301"));
        bytes += r.toLatin1() + "\r\n";
    }
    return bytes;
}

std::string translated(const QString& letter) {
    if (letter == QLatin1String("D")) return "C";
    if (letter == QLatin1String("I")) return "T";
    if (letter == QLatin1String("O")) return "S";
    if (letter == QLatin1String("R")) return "Q";
    return letter.toStdString();
}

int change(const std::string& oldS, const std::string& newS) {
    const auto gone = [](const std::string& s) { return s == "C" || s == "M" || s == "Q" || s == "T"; };
    if (gone(newS))
        return gone(oldS) ? 0 : -1;
    if (newS == "S")
        return oldS == "G" || oldS == "S" ? 0 : 1;
    return 0;
}

// The same work as plain SQLite statements, prepared once, one transaction.
void plainApply(SQLite::Database& db, const std::vector<Line>& lines) {
    // Every statement below runs in this one transaction; if an exception leaves the function
    // before commit, SQLiteCpp's Transaction rolls it back.
    SQLite::Transaction transaction(db);
    // Finds the lowest-id item with the serial whose dealer exists and whose group belongs to that
    // same dealer.
    SQLite::Statement locate(db, "SELECT d.DetailIdCode, d.IvGroupID, d.IvStat FROM IvDetail d "
                                 "WHERE d.IvSerial = ? AND EXISTS (SELECT 1 FROM BRDealer r WHERE "
                                 "r.DealerIdCode = d.IvDealerID) AND EXISTS (SELECT 1 FROM IvGroups "
                                 "g WHERE g.GroupIdCode = d.IvGroupID AND g.IvDealerID = "
                                 "d.IvDealerID) ORDER BY d.DetailIdCode LIMIT 1");
    // This returns at most qty items of the same group, starting at the located id and going up,
    // so a line never runs past its group.
    SQLite::Statement items(db, "SELECT DetailIdCode, IvDealerID, IvStat FROM IvDetail WHERE "
                                "IvGroupID = ? AND DetailIdCode >= ? ORDER BY DetailIdCode LIMIT ?");
    // The newest history row's new status becomes the old status of the row written next; items
    // with no history give an empty string.
    SQLite::Statement latest(db, "SELECT IvNewStat FROM IvHistry WHERE IvDetailID = ? ORDER BY "
                                 "HistoryIdCode DESC LIMIT 1");
    SQLite::Statement update(db, "UPDATE IvDetail SET IvStat = ?, IvModDate = '2026-03-02', "
                                 "IvClerk = 'BENCH', IvIssueDate = COALESCE(?, IvIssueDate) "
                                 "WHERE DetailIdCode = ?");
    SQLite::Statement history(db, "INSERT INTO IvHistry (IvDetailID, IvDealerID, IvOldStat, "
                                  "IvNewStat, IvAction, IvModDate, IvClerk) VALUES (?, ?, ?, ?, "
                                  "'T', '2026-03-02 10:00:00', 'BENCH')");
    // The whole group row is read as one step of the work, but none of its columns are used.
    SQLite::Statement group(db, "SELECT * FROM IvGroups WHERE GroupIdCode = ?");
    // IFNULL makes a NULL available count start from zero before the sum is added.
    SQLite::Statement groupUpdate(db, "UPDATE IvGroups SET IvAvailable = IFNULL(IvAvailable, 0) "
                                      "+ ?, IvModDate = '2026-03-02', IvClerk = 'BENCH' WHERE "
                                      "GroupIdCode = ?");
    for (const Line& l : lines) {
        locate.reset();
        locate.bind(1, serialOf(l.firstItem).toStdString());
        // A serial that is not found skips the whole line: no item update, no history row, no
        // group change.
        if (!locate.executeStep())
            continue;
        const int detailId = locate.getColumn(0).getInt();
        const int groupId = locate.getColumn(1).getInt();
        const std::string newStatus = translated(l.letter);
        // The check uses only the located item, so a line is skipped when that first item already
        // has the new status, even if later items in its run differ.
        if (locate.getColumn(2).getString() == newStatus)
            continue;
        items.reset();
        items.bind(1, groupId);
        items.bind(2, detailId);
        items.bind(3, l.qty);
        // The sum over the run is added to the group once, after the loop; for example, three S
        // items moved to T give -3.
        int available = 0;
        while (items.executeStep()) {
            const int id = items.getColumn(0).getInt();
            const int dealer = items.getColumn(1).getInt();
            available += change(items.getColumn(2).getString(), newStatus);
            latest.reset();
            latest.bind(1, id);
            // The old status written to history comes from the history table, not from the IvStat
            // that change() was given.
            const std::string old = latest.executeStep() ? latest.getColumn(0).getString() : "";
            update.reset();
            update.bind(1, newStatus);
            update.bind(2, "2026-03-01");
            update.bind(3, id);
            update.exec();
            history.reset();
            history.bind(1, id);
            history.bind(2, dealer);
            history.bind(3, old);
            history.bind(4, newStatus);
            history.exec();
        }
        group.reset();
        group.bind(1, groupId);
        // The step result is not checked, and the group update below runs anyway.
        group.executeStep();
        groupUpdate.reset();
        groupUpdate.bind(1, available);
        groupUpdate.bind(2, groupId);
        groupUpdate.exec();
    }
    transaction.commit();
}

} // namespace

int main(int argc, char* argv[]) {
    brl::bench::startAsTheProgramDoes();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Returns the integer after the named flag; a missing flag, or a flag with nothing after it,
    // gives the fallback, and text that is not a number gives 0.
    const auto option = [&](const char* name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    // --quick: a tenth of the work, for the test that keeps the benchmark working.
    const bool quick = args.contains(QStringLiteral("--quick"));
    const int lineCount = option("--lines", quick ? 1'000 : 10'000);
    // --items 12345 gives 12300 items and 123 groups.
    const int itemCount = option("--items", quick ? 100'000 : 1'000'000) / GroupSize * GroupSize;
    const int groups = itemCount / GroupSize;

    QTemporaryDir folder;
    // The tables, reports and logs folders under the temporary root; the root is deleted when
    // folder goes out of scope.
    QDir(folder.path()).mkpath(QStringLiteral("TABLES"));
    QDir(folder.path()).mkpath(QStringLiteral("REPORTS"));
    QDir(folder.path()).mkpath(QStringLiteral("LOGS"));
    const QString reportsDir = folder.path() + QStringLiteral("/REPORTS/");
    const QString logsDir = folder.path() + QStringLiteral("/LOGS/");
    TDM1 dm(folder.path() + QStringLiteral("/"), folder.path() + QStringLiteral("/TABLES/"));
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables()) {
        std::fprintf(stderr, "tables do not open\n");
        return 1;
    }

    const auto setup = msOf([&] {
        SQLite::Database& db = dm.connection().database();
        SQLite::Transaction transaction(db);
        SQLite::Statement dealer(db, "INSERT INTO BRDealer (QelCode, Name) VALUES (?, 'DEALER')");
        for (int d = 1; d <= Dealers; ++d) {
            dealer.reset();
            dealer.bind(1, QStringLiteral("CMF%1").arg(d).toStdString());
            dealer.exec();
        }
        // The group and item rows below all bind IvMasterID 1.
        db.exec("INSERT INTO IvMaster (TemplateID, IvSerialBeg) VALUES (1, 'S0000000')");
        SQLite::Statement group(db, "INSERT INTO IvGroups (GroupIdCode, IvMasterID, IvDealerID, "
                                    "IvStat, IvSerialBeg, IvSerialEnd, IvCount, IvAvailable) "
                                    "VALUES (?, 1, ?, 'P', ?, ?, ?, ?)");
        SQLite::Statement item(db, "INSERT INTO IvDetail (DetailIdCode, IvMasterID, IvGroupID, "
                                   "IvDealerID, IvSerial, IvStat) VALUES (?, 1, ?, ?, ?, 'S')");
        for (int g = 0; g < groups; ++g) {
            // Dealers are assigned round-robin: group 0 gets dealer 1, group 99 gets dealer 100
            // and group 100 gets dealer 1 again.
            const int dealerId = 1 + g % Dealers;
            group.reset();
            // Ids are one-based: group g gets id g+1, and item n gets id n+1 with serial
            // serialOf(n), so S0000000 is item 1 of group 1.
            group.bind(1, g + 1);
            group.bind(2, dealerId);
            group.bind(3, serialOf(g * GroupSize).toStdString());
            group.bind(4, serialOf(g * GroupSize + GroupSize - 1).toStdString());
            group.bind(5, GroupSize);
            // Count and available both start at GroupSize, and every item starts with status S.
            group.bind(6, GroupSize);
            group.exec();
            for (int k = 0; k < GroupSize; ++k) {
                const int n = g * GroupSize + k;
                item.reset();
                item.bind(1, n + 1);
                item.bind(2, g + 1);
                item.bind(3, dealerId);
                item.bind(4, serialOf(n).toStdString());
                item.exec();
            }
        }
        transaction.commit();
    });
    std::printf("%d items in %d groups made in %.0f ms\n", itemCount, groups, setup.wall);

    // The fixed seed makes the lines the same on every run; ours are drawn before the plain ones,
    // so swapping the two calls would change both sets.
    QRandomGenerator random(2026);
    const std::vector<Line> ourLines = linesFor(1, lineCount, groups, random);
    const std::vector<Line> plainLines = linesFor(0, lineCount, groups, random);
    const QByteArray bytes = batchFile(ourLines);
    // The batch is written under the HostBatchFile name in the same reports folder that is passed
    // to ApplyStatusBatch.
    QFile file(reportsDir + QLatin1String(HostBatchFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the batch");
    file.close();

    // The callback keeps the last done value it was given and returns true every time.
    qint64 lastDone = 0;
    StatusBatchOutcome outcome;
    const auto ours = msOf([&] {
        outcome = ApplyStatusBatch(dm, QStringLiteral("BENCH"), reportsDir, logsDir, {},
                                   [&](qint64 done, qint64) {
                                       lastDone = done;
                                       return true;
                                   });
    });
    // The plain side runs second, on the same connection and tables, against the even groups that
    // ApplyStatusBatch did not touch.
    const auto plain = msOf([&] { plainApply(dm.connection().database(), plainLines); });

    std::printf("status batch of %d lines (%d applied, %d unchanged, %d exceptions, %d items "
                "changed; progress reached %lld)\n",
                outcome.records, outcome.applied, outcome.unchanged, outcome.exceptions,
                outcome.itemsChanged, static_cast<long long>(lastDone));
    std::printf("ApplyStatusBatch: %8.0f ms wall, %8.0f ms cpu\n", ours.wall, ours.cpu);
    std::printf("plain SQLite:     %8.0f ms wall, %8.0f ms cpu\n", plain.wall, plain.cpu);
    bench::printRatio("status-batch", ours, plain, 1.3);
    return 0;
}
