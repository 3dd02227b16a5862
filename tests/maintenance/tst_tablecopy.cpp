// The agency's tables copied from a data folder onto a database server and back into a new
// folder: equal table by table with awkward values, numbering carried on, refusals that
// change nothing, and a copy that differs or is cancelled leaving nothing behind.
#include "PgCluster.h"
#include "TestFolder.h"

#include "maintenance/core/ServerLink.h"
#include "maintenance/core/TableCopy.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>

using namespace brl;
using brl::test::PgCluster;
using brl::test::TestFolder;

namespace {

// Every row of a table file as text with each value's kind, in key order, and the file's own
// count of handed-out numbers.
QStringList fileRows(const QString& path, const TableDef& table) {
    // The path goes through QFile::encodeName so a folder name with non-ASCII letters reaches
    // SQLite as local 8-bit bytes. Opening read-only means a comparison never changes the file it
    // checks.
    SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
    QStringList names;
    for (const FieldDef& f : table.fields)
        names << f.name;
    // Ordering by the whole field list, in field order, makes the result independent of how the
    // rows happen to be stored. Two files holding the same rows then compare equal as plain lists.
    SQLite::Statement q(db, QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY %1")
                                .arg(names.join(QStringLiteral(", ")), table.tableName())
                                .toStdString());
    QStringList rows;
    while (q.executeStep()) {
        QStringList values;
        for (int i = 0; i < q.getColumnCount(); ++i) {
            const SQLite::Column c = q.getColumn(i);
            // Each value carries SQLite's type code, so integer 7 ("1:7") and text "7" ("3:7")
            // differ. An empty text ("3:") also differs from NULL, which is written as the bare
            // word.
            values << (c.isNull() ? QStringLiteral("NULL")
                                  : QStringLiteral("%1:%2").arg(c.getType()).arg(QString::fromStdString(c.getString())));
        }
        rows << values.join(QLatin1Char('|'));
    }
    // The stored AUTOINCREMENT counters are appended after the rows. A file whose last key is 10
    // but which handed out 11 shows "seq 11", so a copy that lost the counter compares unequal.
    // The check guards files without that table.
    if (db.tableExists("sqlite_sequence")) {
        SQLite::Statement seq(db, "SELECT seq FROM sqlite_sequence");
        while (seq.executeStep())
            rows << QStringLiteral("seq %1").arg(seq.getColumn(0).getInt64());
    }
    return rows;
}

// Profile tables sit directly in appDir and the rest under TABLES/. The name is appended with no
// separator, so appDir must end with one.
QString filePath(const QString& appDir, const TableDef& t) {
    return appDir + (t.folder == TableFolder::Tables ? QStringLiteral("TABLES/") : QString()) + t.fileName;
}

// Runs one statement on the store's open connection. When it is called from a fill, that is inside
// makeDataFolder's transaction.
void run(TDM1& dm, const QString& sql) { Query(dm.connection(), sql).exec(); }

} // namespace

// Every slot that needs the server shares the single cluster started in initTestCase. Each slot
// takes a fresh database from it, so copies from different slots never meet.
class TestTableCopy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTripKeepsEveryTableEqual();
    void refusalsChangeNothing();
    void copyThatDiffersIsUndone_data();
    void copyThatDiffersIsUndone();
    void cancelLeavesNothingBehind();
    void millionItemsTiming();

private:
    // A data folder with its eleven tables; `fill` writes rows on the open store.
    void makeDataFolder(TestFolder& folder, const std::function<void(TDM1&)>& fill);
    bool schemaHasTables(const QString& url);

    std::unique_ptr<PgCluster> m_server;
};

// A skip in initTestCase skips every slot of the class. The other slots can therefore use m_server
// without checking it for null.
void TestTableCopy::initTestCase() {
    if (!PgCluster::unavailable().isEmpty())
        QSKIP("no PostgreSQL on this machine");
    m_server = std::make_unique<PgCluster>();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
}

void TestTableCopy::makeDataFolder(TestFolder& folder, const std::function<void(TDM1&)>& fill) {
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    // A failed QVERIFY inside this helper only returns from the helper. The test is still marked
    // failed.
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    {
        // The fill runs in one transaction, committed before the tables close. The files therefore
        // hold every row before any copy reads them.
        Transaction t = dm.connection().transaction();
        fill(dm);
        t.commit();
    }
    dm.CloseProfileTables();
    dm.CloseInventoryTables();
}

bool TestTableCopy::schemaHasTables(const QString& url) {
    ServerLink link(url);
    // Counting tables in the brl schema, rather than rows, shows that an undone copy left no table
    // behind at all, not even an empty one.
    return link.value(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'brl'")) != QLatin1String("0");
}

void TestTableCopy::roundTripKeepsEveryTableEqual() {
    TestFolder folder;
    makeDataFolder(folder, [](TDM1& dm) {
        // Quotes, a backslash, tab and newline, non-ASCII, empty beside NULL.
        run(dm, QStringLiteral("INSERT INTO BRAgency (AgencyIdCode, Name, Address1, Address2, City, "
                               "Contact, County, EMail) VALUES (1, 'O\"Brien''s \"Agency\"', "
                               "'tab\there', '', NULL, 'Zoë Ünïcødé 😀 ', 0, 'a\\b\\N')"));
        // A row holding only its key, so every other field is NULL.
        run(dm, QStringLiteral("INSERT INTO BRAgency (AgencyIdCode) VALUES (7)"));
        // Both ends of the 32-bit integer range. char(10) and char(13) put a real line feed and
        // carriage return into the stored text, not escape letters.
        run(dm, QStringLiteral("INSERT INTO BRDealer (DealerIdCode, Name, InstallDate, MailAddress1, "
                               "VaultID) VALUES (2147483647, 'JOHN''S', '2005-03-15', "
                               "'line1' || char(10) || 'line2' || char(13), -2147483648)"));
        run(dm, QStringLiteral("INSERT INTO IvGroups (GroupIdCode, IvPrint, IvPrintDate, IvStat) VALUES "
                               "(1, 1, '1999-12-31', 'S'), (2, 0, NULL, ''), (3, NULL, '2026-02-28', NULL)"));
        run(dm, QStringLiteral("INSERT INTO IvHistry (HistoryIdCode, IvDetailID, IvModDate, IvOldStat) "
                               "VALUES (5, 10, '2026-12-13 14:07:09', '')"));
        // Numbers handed out and then deleted are not handed out again after the copy.
        run(dm, QStringLiteral("INSERT INTO IvDetail (DetailIdCode, IvSerial, IvStat) VALUES "
                               "(10, 'ABC123', 'A'), (11, 'ABC124', 'A')"));
        // After this delete the file's counter stays at 11 while its highest key is 10.
        run(dm, QStringLiteral("DELETE FROM IvDetail WHERE DetailIdCode = 11"));
    });
    const QString url = m_server->newDatabase();
    const QList<CopiedTable> there = CopyTablesToServer(folder.dirs().AppDir, url);
    // The copy returns one CopiedTable per table, so 11 entries means every table was copied.
    QCOMPARE(there.size(), 11);

    // back/agency does not exist yet; CopyTablesFromServer has to make it.
    const QString back = folder.path(QStringLiteral("back/agency"));
    const QList<CopiedTable> copied = CopyTablesFromServer(url, back);
    QCOMPARE(copied.size(), 11);
    for (const TableDef& t : tableDefs()) {
        const QStringList original = fileRows(filePath(folder.dirs().AppDir, t), t);
        QCOMPARE(fileRows(filePath(back + QLatin1Char('/'), t), t), original);
    }
    // The copy leaves only the agency folder in back, with no hidden or temporary sibling.
    QVERIFY(QDir(folder.path(QStringLiteral("back"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                == QStringList{QStringLiteral("agency")});

    // The server's numbering carries on above every number the files handed out.
    ServerLink link(url);
    // The next item gets 12, not 11: the deleted number stays used. The contact table had no rows,
    // so its numbering starts at 1. The dealer table hands out no numbers of its own, so a row
    // without its key is refused.
    QCOMPARE(link.value(QStringLiteral("INSERT INTO brl.ivdetail (ivstat) VALUES ('A') RETURNING detailidcode")),
             QStringLiteral("12"));
    QCOMPARE(link.value(QStringLiteral("INSERT INTO brl.brcontct (name) VALUES ('x') RETURNING contactidcode")),
             QStringLiteral("1"));
    QVERIFY_THROWS_EXCEPTION(Error, link.exec(QStringLiteral("INSERT INTO brl.brdealer (name) VALUES ('x')")));
    // The store opens the copied tables where it expects them.
    TDM1 dm(QStringLiteral("/nonexistent/app/"), QStringLiteral("/nonexistent/tables/"));
    dm.useServer(url);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    QVERIFY(dm.createdFiles().isEmpty());
    QCOMPARE(dm.GetDealerName(QStringLiteral("2147483647")), QStringLiteral("JOHN'S"));
}

void TestTableCopy::refusalsChangeNothing() {
    TestFolder folder;
    makeDataFolder(folder, [](TDM1& dm) {
        run(dm, QStringLiteral("INSERT INTO BRDMV (Name) VALUES ('DMV')"));
    });
    const QString url = m_server->newDatabase();
    CopyTablesToServer(folder.dirs().AppDir, url);
    // A server that holds the agency's rows is never written over.
    ServerLink link(url);
    // Changing the row on the server lets the check after the refusal prove that the second copy
    // wrote nothing.
    link.exec(QStringLiteral("UPDATE brl.brdmv SET name = 'Changed there'"));
    try {
        CopyTablesToServer(folder.dirs().AppDir, url);
        QFAIL("a server with rows was written to");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QLatin1String("already holds")), qPrintable(e.message()));
        // The refusal's message must not reveal the server password carried in the URL.
        QVERIFY(!e.message().contains(m_server->password()));
    }
    QCOMPARE(link.value(QStringLiteral("SELECT name FROM brl.brdmv")), QStringLiteral("Changed there"));

    // Tables made by a first log-on on the server but still empty take the copy.
    const QString opened = m_server->newDatabase();
    {
        // Opening the tables on a new database creates them empty. The scope closes the store
        // again before the copy runs.
        TDM1 dm(QStringLiteral("/nonexistent/app/"), QStringLiteral("/nonexistent/tables/"));
        dm.useServer(opened);
        QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    }
    // Only BRDMV got a row, so the entry at index 3 reporting one row is that table's count.
    QCOMPARE(CopyTablesToServer(folder.dirs().AppDir, opened).at(3).rows, 1);

    // A folder that is not empty is never written into.
    folder.writeFile(QStringLiteral("busy/note.txt"), "mine");
    QVERIFY_THROWS_EXCEPTION(Error, CopyTablesFromServer(url, folder.path(QStringLiteral("busy"))));
    QCOMPARE(QDir(folder.path(QStringLiteral("busy"))).entryList(QDir::Files), QStringList{QStringLiteral("note.txt")});
    // Nor is a folder missing a table file copied.
    TestFolder empty;
    // The folder named here was never made, so every table file is missing.
    QVERIFY_THROWS_EXCEPTION(Error, CopyTablesToServer(empty.path(QStringLiteral("nothing")), m_server->newDatabase()));
}

void TestTableCopy::copyThatDiffersIsUndone_data() {
    QTest::addColumn<QString>("sql");
    // The table name each error must mention, compared case-insensitively. The three rows spell it
    // as the table name, the server's lower-case name and the file name.
    QTest::addColumn<QString>("named");
    // The server would keep "2005-03-05": not the value the file holds, so not a copy.
    QTest::newRow("date the server rewrites")
        << "INSERT INTO IvMaster (IvRcvdDate) VALUES ('2005-3-5')" << "IvMaster";
    // 36 letters, written into the file; the copy is expected to fail on it at the server.
    QTest::newRow("text longer than its field")
        << "INSERT INTO BRDMV (Name) VALUES ('" + QString(36, QLatin1Char('N')) + "')" << "brdmv";
    // SQLite's type affinity keeps the text 'twelve' as text in a number column, so the file
    // really holds it.
    QTest::newRow("no number in a number field")
        << "INSERT INTO IvOrders (OrderQty) VALUES ('twelve')" << "IvOrders.db";
}

void TestTableCopy::copyThatDiffersIsUndone() {
    QFETCH(QString, sql);
    QFETCH(QString, named);
    TestFolder folder;
    makeDataFolder(folder, [&](TDM1& dm) {
        // A valid row in another table, so undoing the copy must also remove rows that did go
        // across.
        run(dm, QStringLiteral("INSERT INTO BRDealer (Name) VALUES ('Kept')"));
        run(dm, sql);
    });
    const QString url = m_server->newDatabase();
    try {
        CopyTablesToServer(folder.dirs().AppDir, url);
        QFAIL("the copy went through");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(named, Qt::CaseInsensitive), qPrintable(e.message()));
    }
    // The failure undid the whole copy, not just the offending table.
    QVERIFY(!schemaHasTables(url));
}

void TestTableCopy::cancelLeavesNothingBehind() {
    TestFolder folder;
    makeDataFolder(folder, [](TDM1& dm) {
        // 5000 rows give the copy enough work for several progress calls before it ends.
        run(dm, QStringLiteral("INSERT INTO IvDetail (IvSerial, IvStat) WITH RECURSIVE n(i) AS "
                               "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                               "SELECT printf('S%06d', i), 'A' FROM n"));
    });
    const QString url = m_server->newDatabase();
    // The callback returns true, meaning go on, at the first call and while less than a quarter is
    // done. With a total of 5000, the call at done 1250 gives 5000 < 5000, false, and the copy
    // throws Cancelled.
    const auto stopMidway = [](qint64 done, qint64 total) { return done == 0 || done * 4 < total; };
    QVERIFY_THROWS_EXCEPTION(Cancelled, CopyTablesToServer(folder.dirs().AppDir, url, stopMidway));
    QVERIFY(!schemaHasTables(url));

    // A complete copy fills the server for the cancelled return trip that follows.
    CopyTablesToServer(folder.dirs().AppDir, url);
    QVERIFY_THROWS_EXCEPTION(Cancelled, CopyTablesFromServer(url, folder.path(QStringLiteral("out/new")), stopMidway));
    // Neither the folder nor anything that could be taken for it.
    QCOMPARE(QDir(folder.path(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestTableCopy::millionItemsTiming() {
    // The figure of the README: BRL_COPY_ITEMS=1000000 ctest -R tst_tablecopy -V
    const int items = qEnvironmentVariableIntValue("BRL_COPY_ITEMS");
    if (items <= 0)
        QSKIP("set BRL_COPY_ITEMS to time a copy of that many items and their history");
    TestFolder folder;
    makeDataFolder(folder, [items](TDM1& dm) {
        // i / 1000 gives items 1 to 999 batch 0, item 1000 batch 1, and so on.
        run(dm, QStringLiteral("INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat, IvRcvdDate, IvModDate, "
                               "IvClerk) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < %1) SELECT i / 1000, printf('S%07d', i), 'A', '2026-01-02', "
                               "'2026-01-02', 'CLERK' FROM n")
                         .arg(items));
        // One history row per item, taking the keys the file just handed out.
        run(dm, QStringLiteral("INSERT INTO IvHistry (IvDetailID, IvNewStat, IvAction, IvModDate, IvClerk) "
                               "SELECT DetailIdCode, 'A', 'A', '2026-01-02 10:00:00', 'CLERK' FROM IvDetail"));
    });
    QElapsedTimer timer;
    timer.start();
    // The timed span for the first leg includes creating the database.
    const QString url = m_server->newDatabase();
    CopyTablesToServer(folder.dirs().AppDir, url);
    // restart() returns the time so far and starts timing the return leg.
    const qint64 there = timer.restart();
    CopyTablesFromServer(url, folder.path(QStringLiteral("back")));
    qInfo("%d items and their history: to the server %lld ms, back %lld ms", items, there, timer.elapsed());
}

// Runs the tests without a GUI application, since no window is shown.
QTEST_GUILESS_MAIN(TestTableCopy)
#include "tst_tablecopy.moc"
