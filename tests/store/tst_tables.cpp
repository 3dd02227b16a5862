// The table files: what the first log-on creates, what later log-ons leave alone, the
// stop-at-first-failure rule, errors on damaged files, the one connection and its transactions.
#include "OpenStore.h"
#include "TestFolder.h"

#include "inventory/OrderQueries.h"
#include "maintenance/ProfileQueries.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/Transaction.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace brl;
using brl::test::OpenStore;
using brl::test::TestFolder;

namespace {

// "name TYPE" per column, "*" after the key, then " | index:field" per index in creation order.
QString describeFile(const QString& path, const QString& table) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    QStringList parts;
    SQLite::Statement columns(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)
                                      .toStdString());
    while (columns.executeStep())
        parts << columnText(columns.getColumn(1)) + QLatin1Char(' ') +
                     columnText(columns.getColumn(2)) +
                     (columns.getColumn(5).getInt() ? QStringLiteral("*") : QString());
    // index_list lists the newest first; sqlite_master keeps creation order.
    SQLite::Statement indexes(db, QStringLiteral("SELECT name FROM sqlite_master WHERE "
                                                 "type = 'index' AND tbl_name = '%1' "
                                                 "ORDER BY rowid").arg(table).toStdString());
    while (indexes.executeStep()) {
        const QString name = columnText(indexes.getColumn(0));
        SQLite::Statement info(db, QStringLiteral("PRAGMA index_info(%1)").arg(name)
                                       .toStdString());
        QStringList fields;
        while (info.executeStep())
            fields << columnText(info.getColumn(2));
        parts << QStringLiteral("| ") + name + QLatin1Char(':') + fields.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char(' '));
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
}

QString scalarText(SQLite::Database& db, const char* sql) {
    SQLite::Statement q(db, sql);
    return q.executeStep() ? columnText(q.getColumn(0)) : QString();
}

int scalarInt(SQLite::Database& db, const char* sql) {
    SQLite::Statement q(db, sql);
    return q.executeStep() ? q.getColumn(0).getInt() : -1;
}

} // namespace

class TestTables : public QObject {
    Q_OBJECT

private slots:
    void firstLogOnCreatesElevenFiles_data();
    void firstLogOnCreatesElevenFiles();
    void laterLogOnCreatesNothing();
    void missingMasterIsRecreatedAlone();
    void failedCreationSkipsTheRest();
    void damagedFilesRaiseAndCloseWhatWasOpened_data();
    void damagedFilesRaiseAndCloseWhatWasOpened();
    void oneConnectionWithEveryFileAttached();
    void closingLeavesNothingOpen();
    void transactionSpansFiles();
    void agencyTableTakesSeveralNumberedRows();
    void valuesAreBoundAndCutToFieldSize();
    void queriesReuseTheirStatementAndNest();
};

void TestTables::firstLogOnCreatesElevenFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("layout");
    QTest::newRow("agency") << "BRAgency.db"
        << "AgencyIdCode INTEGER Type CHAR(1) QelCode CHAR(8) DMVLicense CHAR(11) County INTEGER "
           "Name CHAR(35) Address1 CHAR(30) Address2 CHAR(30) City CHAR(20) State CHAR(2) "
           "Zip CHAR(10) Contact CHAR(25) Phone CHAR(15) FaxPhone CHAR(15) EMail CHAR(40)";
    QTest::newRow("dealer") << "BRDealer.db"
        << "DealerIdCode INTEGER* QelCode CHAR(8) DMVLicense CHAR(11) VaultID INTEGER "
           "InstallDate DATE Name CHAR(35) Address1 CHAR(30) Address2 CHAR(30) City CHAR(20) "
           "County CHAR(25) State CHAR(2) Zip CHAR(10) MailAddress1 CHAR(30) "
           "MailAddress2 CHAR(30) MailCity CHAR(20) MailState CHAR(2) MailZip CHAR(10) "
           "Phone CHAR(15) PhoneFax CHAR(15) AgencyId CHAR(5) Route CHAR(5) SchedCode CHAR(5) "
           "| byName:Name";
    QTest::newRow("contact") << "BRContct.db"
        << "ContactIdCode INTEGER* DealerID INTEGER Name CHAR(25) Title CHAR(20) Phone CHAR(15) "
           "Ext CHAR(4) FAX CHAR(15) EMail CHAR(40) | byDealerID:DealerID";
    QTest::newRow("dmv") << "BRDMV.db"
        << "DMVIdCode INTEGER* Name CHAR(35) Address1 CHAR(30) Address2 CHAR(30) City CHAR(20) "
           "County CHAR(25) State CHAR(2) Zip CHAR(10)";
    QTest::newRow("template") << "TABLES/IvTplate.db"
        << "TemplateIdCode INTEGER* IvDescription CHAR(35) IvType CHAR(1) IvTagType CHAR(2) "
           "IvTagCode CHAR(5) IvCounty INTEGER IvBeginTemplate CHAR(10) IvEndTemplate CHAR(10) "
           "| byIvDescription:IvDescription | byIvTagType:IvTagType";
    QTest::newRow("range") << "TABLES/IvMaster.db"
        << "MasterIdCode INTEGER* TemplateID INTEGER AgencyID INTEGER IvSerialBeg CHAR(10) "
           "IvSerialEnd CHAR(10) IvCount INTEGER IvAvailable INTEGER IvRcvdDate DATE "
           "IvModDate DATE IvClerk CHAR(8) IvCounty INTEGER Ver101 CHAR(1) "
           "| byTemplateID:TemplateID";
    QTest::newRow("group") << "TABLES/IvGroups.db"
        << "GroupIdCode INTEGER* IvMasterID INTEGER IvDealerID INTEGER IvStat CHAR(1) "
           "IvDescription CHAR(35) IvCounty INTEGER IvSerialBeg CHAR(10) IvSerialEnd CHAR(10) "
           "IvCount INTEGER IvAvailable INTEGER IvRcvdDate DATE IvModDate DATE "
           "IvPrint BOOLEAN IvPrintDate DATE IvClerk CHAR(8) IvPoNum CHAR(12) "
           "| byMasterID:IvMasterID | byDealerID:IvDealerID";
    QTest::newRow("item") << "TABLES/IvDetail.db"
        << "DetailIdCode INTEGER* IvMasterID INTEGER IvGroupID INTEGER IvDealerID INTEGER "
           "IvSerial CHAR(10) IvStat CHAR(1) IvControlID CHAR(10) IvPoliceID CHAR(12) "
           "IvReasonCode CHAR(1) IvRcvdDate DATE IvAssignDate DATE IvIssueDate DATE "
           "IvModDate DATE IvClerk CHAR(8) "
           "| byMasterID:IvMasterID | byGroupID:IvGroupID | bySerial:IvSerial";
    QTest::newRow("shipping detail") << "TABLES/SpDetail.db"
        << "DetailIdCode INTEGER* BatchNumber CHAR(14) Description CHAR(35) "
           "IvDetailIdCode INTEGER IvBegSerial CHAR(10) IvEndSerial CHAR(10) ShipQTY INTEGER "
           "ProcessDate DATE";
    QTest::newRow("history") << "TABLES/IvHistry.db"
        << "HistoryIdCode INTEGER* IvDetailID INTEGER IvDealerID INTEGER IvOldStat CHAR(1) "
           "IvNewStat CHAR(1) IvAction CHAR(1) IvModDate TIMESTAMP IvClerk CHAR(8) "
           "| byDetailID:IvDetailID";
    QTest::newRow("orders") << "TABLES/IvOrders.db"
        << "IdCode INTEGER* DealerID INTEGER POnum CHAR(7) CMF CHAR(8) IvMasterID INTEGER "
           "IvGroupID INTEGER IvTemplateID INTEGER IvDescription CHAR(35) IvTagCode CHAR(5) "
           "IvSerialBeg CHAR(10) IvSerialEnd CHAR(10) OrderQty INTEGER ShipQty INTEGER "
           "BackOrderQty INTEGER OrderDate DATE ShipDate DATE OrderChangeFlag CHAR(1) "
           "MVSDealerID CHAR(10) ClerkID CHAR(10)";
}

void TestTables::firstLogOnCreatesElevenFiles() {
    QFETCH(QString, file);
    QFETCH(QString, layout);
    TestFolder folder;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables());
    QCOMPARE(dm.createdFiles(), QStringList({"BRAgency.db", "BRDealer.db", "BRContct.db",
                                             "BRDMV.db"}));
    QVERIFY(dm.OpenInventoryTables());
    QCOMPARE(dm.createdFiles().size(), 7);
    QVERIFY(dm.profileTablesOpen() && dm.inventoryTablesOpen());
    QCOMPARE(filesIn(folder.dirs().AppDir).size(), 4);
    QCOMPARE(filesIn(folder.dirs().TablesDir).size(), 7);
    const QString table = QFileInfo(file).completeBaseName();
    QCOMPARE(describeFile(folder.dirs().AppDir + file, table), layout);
}

void TestTables::laterLogOnCreatesNothing() {
    TestFolder folder;
    const QString master = folder.dirs().TablesDir + QStringLiteral("IvMaster.db");
    {
        TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
        QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    }
    const QByteArray before = folder.readFile(QStringLiteral("app/TABLES/IvMaster.db"));
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables());
    QVERIFY(dm.createdFiles().isEmpty());
    QVERIFY(dm.OpenInventoryTables());
    QVERIFY(dm.createdFiles().isEmpty());
    QCOMPARE(folder.readFile(QStringLiteral("app/TABLES/IvMaster.db")), before);
    QVERIFY(QFileInfo::exists(master));
}

void TestTables::missingMasterIsRecreatedAlone() {
    TestFolder folder;
    {
        TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
        QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    }
    QVERIFY(QFile::remove(folder.dirs().TablesDir + QStringLiteral("IvMaster.db")));
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables());
    QVERIFY(dm.OpenInventoryTables());
    QCOMPARE(dm.createdFiles(), QStringList{QStringLiteral("IvMaster.db")});
    QCOMPARE(scalarText(dm.db(), "SELECT name FROM IvMaster.sqlite_master WHERE type = 'index'"),
             QStringLiteral("byTemplateID"));
}

void TestTables::failedCreationSkipsTheRest() {
    TestFolder folder;
    // A folder where SQLite wants the new file's journal makes the creation fail.
    QVERIFY(QDir().mkpath(folder.dirs().AppDir + QStringLiteral("BRDealer.db-journal")));
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(!dm.OpenProfileTables());
    QVERIFY(dm.creationError().startsWith(QStringLiteral("BRDealer.db: ")));
    QCOMPARE(filesIn(folder.dirs().AppDir), QStringList{QStringLiteral("BRAgency.db")});
    QVERIFY(filesIn(folder.dirs().TablesDir).isEmpty());
    QVERIFY(dm.isOpen(QStringLiteral("BRAgency")));
    QVERIFY(!dm.isOpen(QStringLiteral("BRDealer")));

    // Once the obstacle is gone the next log-on creates the rest.
    dm.CloseProfileTables();
    QVERIFY(QDir(folder.dirs().AppDir + QStringLiteral("BRDealer.db-journal")).removeRecursively());
    QVERIFY(dm.OpenProfileTables());
    QCOMPARE(dm.createdFiles(), QStringList({"BRDealer.db", "BRContct.db", "BRDMV.db"}));
}

void TestTables::damagedFilesRaiseAndCloseWhatWasOpened_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sql"); // run on a fresh file; empty: write garbage instead
    QTest::addColumn<QString>("message");
    QTest::newRow("not a table file") << "BRContct.db" << "" << "Error opening table BRContct.db";
    QTest::newRow("index missing") << "BRDealer.db"
                                   << "CREATE TABLE BRDealer (DealerIdCode INTEGER PRIMARY KEY)"
                                   << "Index byName not found on BRDealer.db";
    QTest::newRow("table missing") << "BRDMV.db" << "CREATE TABLE Other (x INTEGER)"
                                   << "Table BRDMV not found in BRDMV.db";
}

void TestTables::damagedFilesRaiseAndCloseWhatWasOpened() {
    QFETCH(QString, file);
    QFETCH(QString, sql);
    QFETCH(QString, message);
    TestFolder folder;
    const QString path = folder.dirs().AppDir + file;
    if (sql.isEmpty()) {
        folder.writeFile(QStringLiteral("app/") + file, QByteArray(4096, 'x'));
    } else {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(sql.toStdString());
    }
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    try {
        dm.OpenProfileTables();
        QFAIL("no error raised");
    } catch (const Error& e) {
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
    }
    for (const TableDef& t : tableDefs())
        QVERIFY(!dm.isOpen(t.tableName()));
    QVERIFY_THROWS_EXCEPTION(Error, dm.db());
}

void TestTables::oneConnectionWithEveryFileAttached() {
    TestFolder folder;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    QCOMPARE(scalarInt(dm.db(), "SELECT count(*) FROM pragma_database_list"), 11);
    SQLite::Statement modes(dm.db(), "SELECT name FROM pragma_database_list");
    while (modes.executeStep()) {
        const QString schema = columnText(modes.getColumn(0));
        QCOMPARE(scalarText(dm.db(), QStringLiteral("PRAGMA \"%1\".journal_mode").arg(schema)
                                         .toUtf8().constData()),
                 QStringLiteral("delete"));
    }
    // Plain table names reach every file, profile and inventory alike.
    QCOMPARE(scalarInt(dm.db(), "SELECT count(*) FROM BRDealer d, IvGroups g "
                                "WHERE g.IvDealerID = d.DealerIdCode"),
             0);
}

void TestTables::closingLeavesNothingOpen() {
    TestFolder folder;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    dm.CloseProfileTables();
    QVERIFY(!dm.profileTablesOpen());
    QVERIFY(dm.inventoryTablesOpen());
    dm.CloseInventoryTables();
    QVERIFY_THROWS_EXCEPTION(Error, dm.db());
    // The files can be replaced now (as restore does) and opened again.
    QVERIFY(QFile::remove(folder.dirs().AppDir + QStringLiteral("BRDMV.db")));
    QVERIFY(dm.OpenProfileTables());
    QCOMPARE(dm.createdFiles(), QStringList{QStringLiteral("BRDMV.db")});
    QVERIFY(dm.OpenInventoryTables());
}

void TestTables::transactionSpansFiles() {
    TestFolder folder;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    auto count = [&](const char* sql) { return scalarInt(dm.db(), sql); };
    try {
        Transaction transaction(dm.db());
        dm.db().exec("INSERT INTO BRDealer (Name) VALUES ('A')");
        dm.db().exec("INSERT INTO IvTplate (IvDescription) VALUES ('B')");
        throw Error(QStringLiteral("stop"));
    } catch (const Error&) {
    }
    QCOMPARE(count("SELECT count(*) FROM BRDealer"), 0);
    QCOMPARE(count("SELECT count(*) FROM IvTplate"), 0);

    {
        Transaction outer(dm.db());
        dm.db().exec("INSERT INTO BRDealer (Name) VALUES ('KEPT')");
        {
            Transaction inner(dm.db()); // a savepoint: undone alone
            dm.db().exec("INSERT INTO IvTplate (IvDescription) VALUES ('DROPPED')");
        }
        {
            Transaction inner(dm.db());
            dm.db().exec("INSERT INTO IvOrders (POnum) VALUES ('1')");
            inner.commit();
        }
        outer.commit();
    }
    QCOMPARE(count("SELECT count(*) FROM BRDealer"), 1);
    QCOMPARE(count("SELECT count(*) FROM IvTplate"), 0);
    QCOMPARE(count("SELECT count(*) FROM IvOrders"), 1);
}

void TestTables::agencyTableTakesSeveralNumberedRows() {
    TestFolder folder;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables());
    QVERIFY(!ProfileQueries(dm.connection()).agency());
    AgencyRow first;
    first.Name = QStringLiteral("FIRST VAULT");
    AgencyRow second;
    second.Name = QStringLiteral("SECOND");
    QCOMPARE(ProfileQueries(dm.connection()).postAgency(first), 1);
    QCOMPARE(ProfileQueries(dm.connection()).postAgency(second), 2);
    QCOMPARE(ProfileQueries(dm.connection()).agency()->Name, QStringLiteral("FIRST VAULT"));
    first.County = 42;
    ProfileQueries(dm.connection()).postAgency(first);
    QCOMPARE(ProfileQueries(dm.connection()).agency()->County, std::optional<int>(42));
    QCOMPARE(scalarInt(dm.db(), "SELECT count(*) FROM BRAgency"), 2);
}

void TestTables::valuesAreBoundAndCutToFieldSize() {
    TestFolder folder;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    DealerRow d;
    d.Name = QStringLiteral("O\"BRIEN'S MOTORS AND SONS OF THE WEST COAST"); // 43 characters
    d.QelCode = QStringLiteral("Q1");
    d.InstallDate = QDate(2005, 3, 15);
    const int id = ProfileQueries(dm.connection()).postDealer(d);
    const DealerRow back = *ProfileQueries(dm.connection()).dealer(id);
    QCOMPARE(back.Name, d.Name.left(35));
    QCOMPARE(back.InstallDate, QDate(2005, 3, 15));
    QCOMPARE(back.Address1, QString());
    QCOMPARE(ProfileQueries(dm.connection()).dealerByQelCode(QStringLiteral("Q1"))->DealerIdCode,
             id);
    QVERIFY(!ProfileQueries(dm.connection()).dealerByQelCode(QStringLiteral("q1")));
    // Stored as ISO text; empty text as NULL; no reference as NULL.
    QCOMPARE(scalarText(dm.db(), "SELECT InstallDate FROM BRDealer"), QStringLiteral("2005-03-15"));
    QCOMPARE(scalarInt(dm.db(), "SELECT count(*) FROM BRDealer WHERE Address1 IS NULL "
                                "AND VaultID IS NULL"),
             1);

    OrderRow o;
    o.POnum = QStringLiteral("12345678"); // CHAR(7)
    o.ShipQty = 0;
    OrderQueries(dm.connection()).postOrder(o);
    const OrderRow order = OrderQueries(dm.connection()).orders().front();
    QCOMPARE(order.POnum, QStringLiteral("1234567"));
    QCOMPARE(order.ShipQty, std::optional<int>(0));
    QCOMPARE(order.OrderQty, std::optional<int>());
}

void TestTables::queriesReuseTheirStatementAndNest() {
    OpenStore store;
    Connection& connection = store.dm.connection();
    const QString insert = QStringLiteral("INSERT INTO IvTplate (IvDescription) VALUES (?)");
    for (const QString& name : {QStringLiteral("JOHN'S \"SPECIAL\""), QStringLiteral("B")})
        Query(connection, insert).bind(1, name).exec();
    const QString all = QStringLiteral("SELECT IvDescription FROM IvTplate ORDER BY TemplateIdCode");
    SQLite::Statement* first = nullptr;
    {
        Query outer(connection, all);
        first = &outer.statement();
        QVERIFY(outer.next());
        QCOMPARE(outer.text(0), QStringLiteral("JOHN'S \"SPECIAL\""));
        // The same text while the first is still stepping gets a statement of its own.
        Query inner(connection, all);
        QVERIFY(&inner.statement() != first);
        QVERIFY(inner.next());
        QCOMPARE(inner.text(0), outer.text(0));
        QVERIFY(outer.next());
        QCOMPARE(outer.text(0), QStringLiteral("B"));
    }
    // Handed back reset: the next borrower starts at the first row of the same statement.
    Query again(connection, all);
    QCOMPARE(&again.statement(), first);
    QVERIFY(again.next());
    QCOMPARE(again.columnName(0), QStringLiteral("IvDescription"));
    QCOMPARE(again.value(0).toString(), QStringLiteral("JOHN'S \"SPECIAL\""));
}

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
