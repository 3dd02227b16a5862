// The sample agency: built through the program's routines, the same tables from the same seed,
// and never over an agency's existing tables.
#include "sample/SampleAgency.h"
#include "shell/core/ClerkAccounts.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "TestFolder.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

using namespace brl;

namespace {

// Every row of every table file of a data folder, as text, in file and row order.
QStringList tableDump(const WorkingDirs& dirs) {
    QStringList rows;
    for (const QString& folder : {dirs.AppDir, dirs.TablesDir}) {
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name)) {
            if (name == QLatin1String("BRClerks.db") || name == QLatin1String("BRLogon.db"))
                continue; // the accounts: a salted hash differs on every build
            // The folder and the file name are joined with no separator, so each folder path must
            // already end in one; dirsUnder adds the trailing '/' for that reason.
            SQLite::Database db((folder + name).toStdString(), SQLite::OPEN_READONLY);
            // Tables are read in name order, so the dump does not depend on the order the build
            // created them in.
            SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
            while (tables.executeStep()) {
                const std::string table = tables.getColumn(0).getString();
                // The table name is quoted so it stays a single identifier. Ordering by rowid
                // gives each run's rows in the same order, so two builds can be compared row by
                // row.
                SQLite::Statement all(db, "SELECT * FROM \"" + table + "\" ORDER BY rowid");
                while (all.executeStep()) {
                    // Each row begins with its file and table, so equal rows in different tables
                    // never stand in for one another when two dumps are compared.
                    QStringList fields{name, QString::fromStdString(table)};
                    for (int c = 0; c < all.getColumnCount(); ++c)
                        fields << QString::fromStdString(all.getColumn(c).getString());
                    rows << fields.join(QLatin1Char('|'));
                }
            }
        }
    }
    // A folder with no table files, or only the two account files, gives an empty list.
    return rows;
}

WorkingDirs dirsUnder(const QString& folder) {
    // The trailing '/' lets the folder's paths be built by plain concatenation, as tableDump does.
    return workingDirsFor(folder + QLatin1Char('/'), {}, {});
}

// Opens the profile and inventory tables through TDM1, runs one query and returns the first column
// of its first row. It returns -1 when either open fails or no row comes back, so a failed open
// can never pass a check that expects a count of 0 or 1.
qint64 count(const WorkingDirs& dirs, const QString& sql) {
    TDM1 dm(dirs.AppDir, dirs.TablesDir);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        return -1;
    Query q(dm.connection(), sql);
    return q.next() ? q.integer64(0) : -1;
}

} // namespace

class TestSampleAgency : public QObject {
    Q_OBJECT

private slots:
    void sameSeedSameTables() {
        test::TestFolder folder;
        SampleOptions options;
        options.seed = 7;
        options.through = QDate(2026, 11, 30);
        options.rounds = 8;
        options.scale = 0.1;
        QStringList steps;
        // The callback collects one line of progress text for each round. Only this first build
        // reports progress; the second one passes no callback.
        const SampleSummary first = BuildSampleAgency(dirsUnder(folder.path(QStringLiteral("one"))), options,
                                                      [&](const QString& text) { steps << text; });
        BuildSampleAgency(dirsUnder(folder.path(QStringLiteral("two"))), options);
        const QStringList one = tableDump(dirsUnder(folder.path(QStringLiteral("one"))));
        const QStringList two = tableDump(dirsUnder(folder.path(QStringLiteral("two"))));
        // The sizes are compared first, so a difference in row count is reported as two numbers
        // rather than as a bare inequality of the whole lists.
        QCOMPARE(one.size(), two.size());
        QVERIFY(one == two);

        // Only the seed changes, and the options are otherwise those of "one", so at least one row
        // must differ when the seed is 8.
        options.seed = 8;
        BuildSampleAgency(dirsUnder(folder.path(QStringLiteral("three"))), options);
        QVERIFY(tableDump(dirsUnder(folder.path(QStringLiteral("three")))) != one);

        // Eight rounds give eight progress lines. The first names 08/24/2026, a day well before
        // the through date of 11/30/2026.
        QCOMPARE(steps.size(), 8);
        QCOMPARE(steps.first(), QStringLiteral("Round 1 of 8: the work of 08/24/2026"));
        QCOMPARE(first.dealers, 30);
        QCOMPARE(first.series, 8);
        QVERIFY(first.items > 5000);
        QVERIFY(first.itemsAtDealers > 0);
        QVERIFY(first.statusRecords > 0);
        QCOMPARE(first.dmvLists, 1);

        // The trainer logs on with the password the build made and reported.
        QCOMPARE(first.trainerId, QStringLiteral("TRAINER"));
        // The account files are left out of tableDump because their salted hashes differ on every
        // build, so the trainer is checked here instead. The account is the only clerk, and the
        // reported 12-character password must verify against it.
        QCOMPARE(first.trainerPassword.size(), 12);
        const TClerkAccounts accounts(folder.path(QStringLiteral("one/BRClerks.db")));
        QCOMPARE(accounts.clerkIds(), QStringList{QStringLiteral("TRAINER")});
        QVERIFY(accounts.verify(QStringLiteral("TRAINER"), first.trainerPassword));
    }

    // What the year leaves is what the clerks' own work would: every kind of status, stamped
    // on the days it stands for, no host file waiting but the shipments, and the last day half
    // done: packing lists waiting to be printed, orders still open.
    void aYearOfWorkLeavesEveryKindOfRecord() {
        test::TestFolder folder;
        SampleOptions options;
        // No seed is set, so this build uses whatever seed SampleOptions holds by default.
        options.through = QDate(2026, 11, 30);
        options.rounds = 12;
        options.scale = 0.1;
        const WorkingDirs dirs = dirsUnder(folder.path(QStringLiteral("agency")));
        BuildSampleAgency(dirs, options);
        // Each of the six status letters must appear on at least one IvDetail row; QVERIFY2 names
        // the letter that is missing.
        for (const char* status : {"A", "S", "T", "B", "D", "R"})
            QVERIFY2(count(dirs, QStringLiteral("SELECT COUNT(*) FROM IvDetail WHERE IvStat = '%1'")
                                     .arg(QLatin1String(status))) > 0,
                     status);
        // Unprinted packing-list groups must exist on the last day and on no earlier day: the
        // earlier days' lists were all printed.
        QVERIFY(count(dirs, QStringLiteral("SELECT COUNT(*) FROM IvGroups WHERE IvPrint = 0 AND "
                                           "IvModDate = '2026-11-30'")) > 0);
        QCOMPARE(count(dirs, QStringLiteral("SELECT COUNT(*) FROM IvGroups WHERE IvPrint = 0 AND "
                                            "IvModDate < '2026-11-30'")), 0);
        // COALESCE makes a NULL ShipQty count as nothing shipped, so orders from the last ten days
        // that are still open are found either way.
        QVERIFY(count(dirs, QStringLiteral("SELECT COUNT(*) FROM IvOrders WHERE COALESCE(ShipQty, 0) = 0 "
                                           "AND OrderDate > '2026-11-20'")) > 0);
        // The comparison itself is the selected value, 1 when true, so count returns 1 only when
        // the earliest received date is exactly 2026-06-29.
        QCOMPARE(count(dirs, QStringLiteral("SELECT MIN(IvRcvdDate) = '2026-06-29' FROM IvMaster")), 1);
        // substr keeps the first ten characters, so a stamp that carries a time is compared by its
        // day alone.
        QCOMPARE(count(dirs, QStringLiteral("SELECT MAX(substr(IvModDate, 1, 10)) <= '2026-11-30' FROM IvHistry")), 1);
        QCOMPARE(count(dirs, QStringLiteral("SELECT COUNT(*) FROM BRDMV")), 2);
        QVERIFY(count(dirs, QStringLiteral("SELECT COUNT(*) FROM BRContct")) >= 30);
        // Among the host files only the shipment file is left waiting. The discount file is found
        // only under a name that begins "BRINVDisc.2026".
        QVERIFY(QFile::exists(dirs.ReportsDir + QStringLiteral("BRINVShip")));
        for (const char* name : {"BRINVOrder", "INVBatch.BR", "BRINVAddress", "BRINVDisc"})
            QVERIFY2(!QFile::exists(dirs.ReportsDir + QLatin1String(name)), name);
        QVERIFY(!QDir(dirs.ReportsDir).entryList({QStringLiteral("BRINVDisc.2026*")}).isEmpty());
    }

    // Only a new or empty folder becomes a sample; a build cut off leaves its half-built
    // folder aside, never in the agency folder's place.
    void refusesAFolderInUse() {
        test::TestFolder folder;
        const WorkingDirs dirs = dirsUnder(folder.path(QStringLiteral("agency")));
        SampleOptions options;
        // One round at a small scale is enough to give the folder tables for the refusal checks.
        options.rounds = 1;
        options.scale = 0.05;
        BuildSampleAgency(dirs, options);
        // A build that finishes leaves no ".building" folder beside the agency.
        QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("agency.building"))));
        const QStringList before = tableDump(dirs);
        QVERIFY(!before.isEmpty());
        // A second build into a folder that already holds tables throws, and every row of that
        // folder stays as it was.
        QVERIFY_THROWS_EXCEPTION(Error, BuildSampleAgency(dirs, options));
        QVERIFY(tableDump(dirs) == before);

        // A folder holding any file, even one that is not a table, is refused, and its file is
        // left untouched.
        folder.writeFile(QStringLiteral("notes/todo.txt"), "keep me");
        QVERIFY_THROWS_EXCEPTION(Error, BuildSampleAgency(dirsUnder(folder.path(QStringLiteral("notes"))), options));
        QCOMPARE(folder.readFile(QStringLiteral("notes/todo.txt")), QByteArray("keep me"));

        // A half-built "cut.building" left over from an earlier build makes a build into "cut"
        // throw. The leftover stays as it was, and "cut" itself is never created.
        folder.writeFile(QStringLiteral("cut.building/BRDealer.db"), "half");
        QVERIFY_THROWS_EXCEPTION(Error, BuildSampleAgency(dirsUnder(folder.path(QStringLiteral("cut"))), options));
        QCOMPARE(folder.readFile(QStringLiteral("cut.building/BRDealer.db")), QByteArray("half"));
        QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("cut"))));
    }
};

// No windows are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSampleAgency)
#include "tst_sampleagency.moc"
