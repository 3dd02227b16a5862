// Backup, restore and table maintenance of the agency's tables on a database server, and the
// windows that run them and the copies: a dump that is whole or no file at all, a restore
// swapped in whole or not at all, the server's checks and index rebuild.
#include "PgCluster.h"
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"
#include "WindowShots.h"

#include "maintenance/CopyTablesDlg.h"
#include "maintenance/Restobac.h"
#include "maintenance/ServerRepairForm.h"
#include "maintenance/core/ServerBackup.h"
#include "maintenance/core/ServerLink.h"
#include "maintenance/core/ServerMaintenance.h"
#include "maintenance/core/TableCopy.h"
#include "store/AppliedFiles.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Transaction.h"
#include "toolkit/core/Log.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace brl;
using brl::test::PgCluster;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;

namespace {

using Digests = QList<TableDigest>;

// Gets the server's digest of each table in tableDefs() in the "brl" schema, in that order. Two
// lists compare element by element, so one changed table, or tables in a different order, makes
// them unequal. That is how the tests tell "as it was" from "changed".
Digests digestsOf(const QString& url) {
    ServerLink link(url);
    Digests all;
    for (const TableDef& t : tableDefs())
        all << serverTableDigest(link, QStringLiteral("brl"), t);
    return all;
}

// Lists every schema on the server whose name starts with "brl", sorted. The tests expect exactly
// {"brl"}, so any other such schema still there after a restore makes the list longer and fails
// the check.
QStringList schemas(const QString& url) {
    ServerLink link(url);
    QStringList names;
    for (const QStringList& row : link.rows(QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname LIKE 'brl%' ORDER BY 1")))
        names << row.value(0);
    return names;
}

// Hidden entries are listed too, so a hidden file left beside a dump also breaks the comparisons
// with a one-entry list.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// QTest runs the slots in declaration order. The cluster and the seeded local folder are set up
// once in initTestCase and shared, while each test that needs tables makes its own server
// database.
class TestServerBackup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void toolsNeverSeeThePassword_data();
    void toolsNeverSeeThePassword();
    void restoreSwapsTheBackupIn();
    void failuresLeaveEverythingAsItWas();
    void checksAndIndexRebuild();
    void windows();

private:
    // A server database holding a small agency, copied from a data folder of the test's own.
    QString seededServer();

    // Made only when PostgreSQL is present; otherwise initTestCase skips, and no test reaches this
    // pointer.
    std::unique_ptr<PgCluster> m_server;
    // A local data folder whose tables are seeded once in initTestCase and then copied into each
    // new server database by seededServer.
    TestFolder m_folder;
};

// A QSKIP in initTestCase skips every test of the class, so the slots below can assume m_server is
// set.
void TestServerBackup::initTestCase() {
    if (!PgCluster::unavailable().isEmpty())
        QSKIP("no PostgreSQL on this machine");
    m_server = std::make_unique<PgCluster>();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
    TDM1 dm(m_folder.dirs().AppDir, m_folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    // An escaped quote, a non-ASCII name and a NULL date, so the copy and the dump must carry them
    // unchanged; 'O''Hara' is stored as O'Hara and is read back later through GetDealerName("1").
    Query(dm.connection(), QStringLiteral("INSERT INTO BRDealer (Name, InstallDate) VALUES ('O''Hara', '2001-02-03'), ('Zoë', NULL)")).exec();
    // Sets the numbers 40 and 41 outright, so after the restore the next number handed out must be
    // 42.
    Query(dm.connection(), QStringLiteral("INSERT INTO IvDetail (DetailIdCode, IvSerial, IvStat) VALUES (40, 'A1', 'A'), (41, 'A2', 'S')")).exec();
    Query(dm.connection(), QStringLiteral("INSERT INTO IvGroups (IvPrint, IvPoNum) VALUES (1, 'tab\there')")).exec();
    dm.CloseProfileTables();
    dm.CloseInventoryTables();
}

// Each call makes a fresh database and fills it from m_folder's tables, so tests never see each
// other's rows.
QString TestServerBackup::seededServer() {
    const QString url = m_server->newDatabase();
    CopyTablesToServer(m_folder.dirs().AppDir, url);
    return url;
}

// The password is dropped whether it sits after the user, percent-encoded as "%40", or in a
// "password" setting. The other settings keep their order, and a URL without a password comes back
// unchanged.
void TestServerBackup::toolsNeverSeeThePassword_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("tools");
    QTest::newRow("after the user") << "postgresql://clerk:s%40cret@db:5432/brl?sslmode=require"
                                    << "postgresql://clerk@db:5432/brl?sslmode=require";
    QTest::newRow("as a setting") << "postgresql://clerk@db/brl?password=secret&sslmode=disable"
                                  << "postgresql://clerk@db/brl?sslmode=disable";
    QTest::newRow("none") << "postgresql://clerk@db/brl" << "postgresql://clerk@db/brl";
}

void TestServerBackup::toolsNeverSeeThePassword() {
    QFETCH(QString, url);
    QFETCH(QString, tools);
    // An exact string match, so a changed order or encoding of the parts that stay also fails.
    QCOMPARE(urlForTools(url), tools);
}

void TestServerBackup::restoreSwapsTheBackupIn() {
    const QString url = seededServer();
    ServerLink link(url);
    // The role and grants exist before the backup, so the checks after the restore show whether
    // the restored tables kept their rights.
    link.exec(QStringLiteral("CREATE ROLE counter_clerk"));
    link.exec(QStringLiteral("GRANT USAGE ON SCHEMA brl TO counter_clerk"));
    link.exec(QStringLiteral("GRANT SELECT, UPDATE ON brl.ivdetail TO counter_clerk"));
    // A status batch applied just before the backup whose file step was not done yet.
    {
        // With useServer the tables open on the server; the test creates neither folder.
        TDM1 dm(QStringLiteral("/nonexistent/app/"), QStringLiteral("/nonexistent/tables/"));
        dm.useServer(url);
        QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
        AppliedFile applied;
        applied.kind = QLatin1String(AppliedStatusBatch);
        applied.fileName = QStringLiteral("STATUS.TXT");
        applied.records = 3;
        applied.place = QStringLiteral("counter-1:/reports");
        // Committed before the backup, so the dump holds the applied-file record together with the
        // rows it stands for.
        Transaction transaction = dm.connection().transaction();
        RecordAppliedFile(dm.connection(), applied);
        transaction.commit();
    }
    link.exec(QStringLiteral("GRANT SELECT, INSERT, DELETE ON brl.ivhostapplied TO counter_clerk"));
    const Digests before = digestsOf(url);
    const QString file = m_folder.path(QStringLiteral("ARCHIVE/Backup-1.pgdump"));
    const ZipResult made = ServerBackupTo(url, file);
    QVERIFY2(made, qPrintable(made.detail));
    // Only the dump is in ARCHIVE, with no side file next to it.
    QCOMPARE(entriesOf(m_folder.path(QStringLiteral("ARCHIVE"))), QStringList{QStringLiteral("Backup-1.pgdump")});

    // Work after the backup, then the restore puts the tables back as they were.
    link.exec(QStringLiteral("DELETE FROM brl.brdealer"));
    // The changes after the backup remove both dealers and the applied record and add two rows
    // numbered 42 and 43, so the digests must differ before the restore.
    link.exec(QStringLiteral("DELETE FROM brl.ivhostapplied"));
    link.exec(QStringLiteral("INSERT INTO brl.ivdetail (ivserial) VALUES ('LATER'), ('LATER2')"));
    QVERIFY(digestsOf(url) != before);
    QString at;
    // The progress callback receives the table being restored, so at ends as the last one
    // reported. The empty second member leaves the cancel check out.
    const ZipResult put = ServerRestoreFrom(url, file, {[&at](const QString& table, int, int) { at = table; }, {}});
    QVERIFY2(put, qPrintable(put.detail));
    QCOMPARE(digestsOf(url), before);
    QCOMPARE(schemas(url), QStringList{QStringLiteral("brl")});
    QVERIFY(!at.isEmpty());
    // Numbering carries on above the backup's, the clerks keep their rights, the store opens it.
    QCOMPARE(link.value(QStringLiteral("INSERT INTO brl.ivdetail (ivserial) VALUES ('NEXT') RETURNING detailidcode")),
             QStringLiteral("42"));
    // The record came back with the rows it stands for, so the file is finished, not applied
    // a second time; its numbering carries on too.
    QCOMPARE(link.value(QStringLiteral("SELECT filename || ' ' || records || ' ' || place FROM brl.ivhostapplied")),
             QStringLiteral("STATUS.TXT 3 counter-1:/reports"));
    // Only one record, numbered 1, existed at the backup; the one deleted afterwards comes back
    // from the dump, so the next number is 2.
    QCOMPARE(link.value(QStringLiteral("INSERT INTO brl.ivhostapplied (kind) VALUES ('order') RETURNING idcode")),
             QStringLiteral("2"));
    // The INSERT right was granted after the applied record was written but before the backup, so
    // the restore must keep it as well.
    QCOMPARE(link.value(QStringLiteral("SELECT has_table_privilege('counter_clerk', 'brl.ivhostapplied', 'INSERT')")),
             QStringLiteral("t"));
    QCOMPARE(link.value(QStringLiteral("SELECT has_table_privilege('counter_clerk', 'brl.ivdetail', 'UPDATE') AND "
                                       "has_schema_privilege('counter_clerk', 'brl', 'USAGE')")),
             QStringLiteral("t"));
    TDM1 dm(QStringLiteral("/nonexistent/app/"), QStringLiteral("/nonexistent/tables/"));
    dm.useServer(url);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    // Opening the restored tables needs to create nothing, so the schema came back whole.
    QVERIFY(dm.createdFiles().isEmpty());
    QCOMPARE(dm.GetDealerName(QStringLiteral("1")), QStringLiteral("O'Hara"));

    // A second backup to the same name replaces the first whole.
    QVERIFY(ServerBackupTo(url, file));
    // Writing the same name again leaves one entry in the folder.
    QCOMPARE(entriesOf(m_folder.path(QStringLiteral("ARCHIVE"))), QStringList{QStringLiteral("Backup-1.pgdump")});
}

void TestServerBackup::failuresLeaveEverythingAsItWas() {
    const QString url = seededServer();
    const Digests before = digestsOf(url);
    const QString folder = m_folder.path(QStringLiteral("failures"));
    QDir().mkpath(folder);

    // Not a dump at the name: left alone.
    m_folder.writeFile(QStringLiteral("failures/notes.pgdump"), "the agency's notes");
    // An existing file that is not a dump is refused with CannotAccess, and its content is
    // unchanged.
    QCOMPARE(ServerBackupTo(url, folder + QStringLiteral("/notes.pgdump")).status, ZipStatus::CannotAccess);
    QCOMPARE(m_folder.readFile(QStringLiteral("failures/notes.pgdump")), QByteArray("the agency's notes"));
    // A dump that fails leaves no file.
    const ZipResult refused = ServerBackupTo(m_server->url(QStringLiteral("nosuchdb")), folder + QStringLiteral("/x.pgdump"));
    QVERIFY(!refused);
    // The failure text from the server must not carry the cluster's password.
    QVERIFY(!refused.detail.contains(m_server->password()));
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("notes.pgdump")});
    // A dump cancelled midway leaves no file either.
    QCOMPARE(ServerBackupTo(url, folder + QStringLiteral("/y.pgdump"), {{}, [](qint64, qint64) { return false; }}).status,
             ZipStatus::Aborted);
    // The cancel callback returns false on its first call, so the dump stops with Aborted and
    // y.pgdump is not left behind.
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("notes.pgdump")});

    // A restore that fails at any step leaves the agency's schema as it was.
    const QString whole = folder + QStringLiteral("/whole.pgdump");
    QVERIFY(ServerBackupTo(url, whole));
    QFile full(whole);
    QVERIFY(full.open(QIODevice::ReadOnly));
    const QByteArray bytes = full.readAll();
    // Keeps the first two thirds of the dump with integer division; a 300-byte dump would keep 200
    // bytes.
    m_folder.writeFile(QStringLiteral("failures/cut.pgdump"), bytes.left(bytes.size() * 2 / 3));
    QVERIFY(!ServerRestoreFrom(url, folder + QStringLiteral("/cut.pgdump")));
    // A file that does not read as a dump fails the check before anything is restored, with
    // TestFailed.
    QCOMPARE(ServerRestoreFrom(url, folder + QStringLiteral("/notes.pgdump")).status, ZipStatus::TestFailed);
    QCOMPARE(ServerRestoreFrom(url, whole, {{}, [](qint64 done, qint64) { return done < 3; }}).status,
             ZipStatus::Aborted);
    // The third restore is cancelled once the callback's done count reaches 3. After all three
    // failures, the tables and the list of brl schemas match what they were before.
    QCOMPARE(digestsOf(url), before);
    QCOMPARE(schemas(url), QStringList{QStringLiteral("brl")});
}

void TestServerBackup::checksAndIndexRebuild() {
    const QString url = seededServer();
    // available is false when the server could not be checked. damaged and sound hold "Table:
    // check" lines.
    const ServerCheck check = CheckServerTables(url);
    QVERIFY2(check.available, qPrintable(check.unavailable));
    QVERIFY2(check.damaged.isEmpty(), qPrintable(check.damaged.join(QLatin1Char('\n'))));
    QVERIFY(check.sound.contains(QStringLiteral("IvDetail: byserial")));
    QVERIFY(check.sound.contains(QStringLiteral("BRAgency: rows")));
    const Digests before = digestsOf(url);
    // The rebuild reports 11 entries and changes no row, so the digests stay the same.
    QCOMPARE(ReindexServerTables(url).size(), 11);
    QCOMPARE(digestsOf(url), before);
}

void TestServerBackup::windows() {
    // Records each message box text instead of showing it. The blocks below clear it between them
    // so that value(0) is that block's first box.
    ScriptedMessageBoxes boxes;
    const QString url = m_server->newDatabase();
    {
        TCopyTablesDlg to(TCopyTablesDlg::Direction::ToServer, url, m_folder.dirs().AppDir);
        QCOMPARE(to.windowTitle(), QStringLiteral("Copy Tables to Server"));
        // The server field in the window shows the URL without the password.
        QVERIFY(!to.findChild<QWidget*>(QStringLiteral("Server"))->property("text").toString().contains(m_server->password()));
        to.show();
        to.copyButton()->click();
        QVERIFY2(boxes.texts(ScriptedMessageBoxes::Kind::Information).value(0).contains(QLatin1String("compared equal")),
                 qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        brl::test::keepShot(&to, QStringLiteral("copy-tables-to-server"));
    }
    boxes.clear();
    {
        // Into a folder that holds something: refused, the folder as it was.
        m_folder.writeFile(QStringLiteral("taken/keep.txt"), "x");
        TCopyTablesDlg from(TCopyTablesDlg::Direction::FromServer, url, QString());
        QCOMPARE(from.windowTitle(), QStringLiteral("Copy Tables from Server"));
        from.folderEdit()->setText(m_folder.path(QStringLiteral("taken")));
        from.copyButton()->click();
        // A folder that already holds a file is refused, and the copy is then tried again into an
        // empty folder.
        QVERIFY(boxes.texts(ScriptedMessageBoxes::Kind::Error).value(0).contains(QLatin1String("not empty")));
        from.folderEdit()->setText(m_folder.path(QStringLiteral("fresh")));
        from.copyButton()->click();
        // Eleven tables copied, the same count the index rebuild reports.
        QCOMPARE(from.copied().size(), 11);
        brl::test::keepShot(&from, QStringLiteral("copy-tables-from-server"));
        QVERIFY(QFileInfo::exists(m_folder.path(QStringLiteral("fresh/TABLES/IvDetail.db"))));
    }
    boxes.clear();
    {
        TLog log;
        // An empty settings file path is passed because setServer makes the backup a server dump.
        TRestoBacForm backup(TRestoBacForm::Mode::Backup, log, BackupPlaces::of(m_folder.dirs(), QString()));
        backup.setServer(url);
        const QString file = m_folder.path(QStringLiteral("ARCHIVE/window.pgdump"));
        QVERIFY(backup.BackupTo(file));
        QCOMPARE(backup.windowTitle(), QStringLiteral("Backup Progress Status"));
        QVERIFY(boxes.texts(ScriptedMessageBoxes::Kind::Information).value(0).startsWith(QLatin1String("Backup Completed Successfully to")));
        TRestoBacForm restore(TRestoBacForm::Mode::Restore, log, BackupPlaces::of(m_folder.dirs(), QString()));
        restore.setServer(url);
        QVERIFY(restore.RestoreFrom(file));
        // Index 1, because the backup's message from the same block is still at index 0.
        QVERIFY(boxes.texts(ScriptedMessageBoxes::Kind::Information).value(1).startsWith(QLatin1String("Restore Completed Successfully from")));
    }
    boxes.clear();
    {
        TServerRepairForm repair(url);
        QCOMPARE(repair.windowTitle(), QStringLiteral("Table Repair Utility"));
        repair.show();
        repair.verifyButton()->click();
        brl::test::keepShot(&repair, QStringLiteral("server-table-repair"));
        // Exactly one information box, with this text.
        QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information),
                 QStringList{QStringLiteral("The tables and their indexes on the server test O.K.")});
        repair.reindexButton()->click();
        QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information).value(1), QStringLiteral("All indexes successfully rebuilt."));
    }
}

// Creates the application object and runs the slots.
QTEST_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
