// The table files: what the first log-on creates, what later log-ons leave alone, the
// stop-at-first-failure rule, errors on damaged files, the one connection and its transactions.
#include "OpenStore.h"
#include "TestFolder.h"

#include "StoreReads.h"
#include "maintenance/core/ProfileQueries.h"
#include "store/Backend.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/SqlValues.h"
#include "store/TableFiles.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cerrno>
#include <sys/stat.h>

using namespace brl;
using brl::test::OpenStore;
using brl::test::TestFolder;

namespace {

// "name TYPE" per column, "*" after the key, then " | index:field" per index in creation order.
QString describeFile(const QString& path, const QString& table) {
    // The file is opened read-only on its own, apart from the store's connection, so what is
    // described is the file on disk.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    QStringList parts;
    // In table_info, column 1 is the field name, column 2 its declared type and column 5 is
    // non-zero for the key.
    SQLite::Statement columns(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)
                                      .toStdString());
    // For example, the dealer key comes out as "DealerIdCode INTEGER*".
    while (columns.executeStep())
        parts << columnText(columns.getColumn(1)) + QLatin1Char(' ') +
                     columnText(columns.getColumn(2)) +
                     (columns.getColumn(5).getInt() ? QStringLiteral("*") : QString());
    // index_list lists the newest first; sqlite_master keeps creation order.
    SQLite::Statement indexes(db, QStringLiteral("SELECT name FROM sqlite_master WHERE "
                                                 "type = 'index' AND tbl_name = '%1' "
                                                 "ORDER BY rowid").arg(table).toStdString());
    // In index_info, column 2 names each indexed field, so a two-field index comes out as "|
    // byReturned:IvMasterID,IvSerial".
    while (indexes.executeStep()) {
        const QString name = columnText(indexes.getColumn(0));
        SQLite::Statement info(db, QStringLiteral("PRAGMA index_info(%1)").arg(name)
                                       .toStdString());
        QStringList fields;
        while (info.executeStep())
            fields << columnText(info.getColumn(2));
        parts << QStringLiteral("| ") + name + QLatin1Char(':') + fields.join(QLatin1Char(','));
    }
    // Every part is joined by single spaces into the layout string that
    // firstLogOnCreatesElevenFiles compares.
    return parts.join(QLatin1Char(' '));
}

// Only *.db files are counted, sorted by name; journals and renamed copies are not included.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
}

// Returns an empty QString when the statement yields no row.
QString scalarText(SQLite::Database& db, const char* sql) {
    SQLite::Statement q(db, sql);
    return q.executeStep() ? columnText(q.getColumn(0)) : QString();
}

// Returns -1 when there is no row, which cannot be mistaken for a count of 0.
int scalarInt(SQLite::Database& db, const char* sql) {
    SQLite::Statement q(db, sql);
    return q.executeStep() ? q.getColumn(0).getInt() : -1;
}

// The real calls are kept in a static the first time this is called. initTestCase calls it before
// any replacement is installed, so the fakes below can pass through to the real calls instead of
// calling themselves.
const FileCalls& realCalls() {
    static const FileCalls calls = fileCalls();
    return calls;
}

// Every table file made and open, a clerk's work on them, then closed again.
void makeTables(const TestFolder& folder, const std::function<void(TDM1&)>& work = {}) {
    // The profile files live in AppDir and the inventory files in TablesDir; paths such as
    // "app/TABLES/IvMaster.db" show that TablesDir sits inside AppDir.
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    // The work runs while every file is open; dm closes them when it leaves scope at the end of
    // this helper.
    if (work)
        work(dm);
}

// A single transaction and a single reused statement keep large fills such as 20000 rows quick.
// reset() after each exec lets the statement run again with the next bound serial.
void fillItems(TDM1& dm, int count) {
    Transaction transaction = dm.connection().transaction();
    SQLite::Statement item(dm.connection().database(), "INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat, "
                                    "IvClerk) VALUES (1, ?, 'A', 'ANNA')");
    for (int i = 0; i < count; ++i) {
        // Serials are padded to eight digits: S00000000, S00000001, and so on.
        item.bind(1, QStringLiteral("S%1").arg(i, 8, 10, QLatin1Char('0')).toStdString());
        item.exec();
        item.reset();
    }
    transaction.commit();
}

// Writes 64 KiB of garbage over a file from its page 200 on.
void damagePages(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The garbage runs from page 200 to page 216 (64 KiB is 16 pages of 4096 bytes), so the file
    // must already be longer than that. Otherwise the write would extend the file instead of
    // overwriting it.
    QVERIFY(file.size() > 216 * 4096);
    QVERIFY(file.seek(200 * 4096));
    QByteArray garbage(64 * 1024, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919) >> 3);
    // The whole 64 KiB must be written.
    QCOMPARE(file.write(garbage), garbage.size());
}

// The page check already made today: only a journal left behind brings it on.
void checkedToday(const TestFolder& folder, bool today) {
    // Writes the INI state file in AppDir that records, for each group, the day of its last page
    // check.
    QSettings state(folder.dirs().AppDir + QLatin1String(TableFiles::CheckStateFile),
                    QSettings::IniFormat);
    // today = false writes yesterday's ISO date, so the next open counts as the first log-on of
    // the day.
    const QString day = QDate::currentDate().addDays(today ? 0 : -1).toString(Qt::ISODate);
    state.setValue(QStringLiteral("LastCheck/Profiles"), day);
    state.setValue(QStringLiteral("LastCheck/Inventory"), day);
}

} // namespace

class TestTables : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { realCalls(); } // the system's calls, before any test replaces them
    void init();
    void firstLogOnCreatesElevenFiles_data();
    void firstLogOnCreatesElevenFiles();
    void laterLogOnCreatesNothing();
    void missingMasterIsRecreatedAlone();
    void failedCreationSkipsTheRest();
    void fileMadeMeanwhileIsNotReplaced();
    void failedLookStopsAndKeepsTheFile_data();
    void failedLookStopsAndKeepsTheFile();
    void missingFilesAreListed();
    void fileInAnotherCaseIsUsed();
    void recreatedTableNumbersAboveReferences_data();
    void recreatedTableNumbersAboveReferences();
    void damagedPagesFoundAndWritesRefused();
    void journalLeftBehindBringsTheCheck();
    void readOnlyFileIsNamed();
    void damagedFilesRaiseAndCloseWhatWasOpened_data();
    void damagedFilesRaiseAndCloseWhatWasOpened();
    void oneConnectionWithEveryFileAttached();
    void closingLeavesNothingOpen();
    void transactionSpansFiles();
    void agencyTableTakesSeveralNumberedRows();
    void valuesAreBoundAndCutToFieldSize();
    void queriesReuseTheirStatementAndNest();
    void emptyTextBindsAsEmptyOrNull();
    void speedIndexComesBackOnOpen();
};

// Most of these check the table files themselves; on a server only those of the store's
// statements and transactions run.
void TestTables::init() {
    // These five tests run against a server too; init skips every other test when serverForTests()
    // is set.
    static const QStringList onBoth{QStringLiteral("transactionSpansFiles"),
                                    QStringLiteral("agencyTableTakesSeveralNumberedRows"),
                                    QStringLiteral("valuesAreBoundAndCutToFieldSize"),
                                    QStringLiteral("queriesReuseTheirStatementAndNest"),
                                    QStringLiteral("emptyTextBindsAsEmptyOrNull")};
    if (brl::test::serverForTests() && !onBoth.contains(QLatin1String(QTest::currentTestFunction())))
        QSKIP("a check of the table files");
}

// Each row gives a path under the app folder and the layout describeFile must produce for it.
// Inventory paths start with TABLES/ because that folder sits inside the app folder. The agency
// layout has no key mark, unlike the others.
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
           "| byMasterID:IvMasterID | byGroupID:IvGroupID | bySerial:IvSerial "
           "| byReturned:IvMasterID,IvSerial";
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
    // The profile files are created in this order, and only they are created by this call.
    QVERIFY(dm.OpenProfileTables());
    QCOMPARE(dm.createdFiles(), QStringList({"BRAgency.db", "BRDealer.db", "BRContct.db",
                                             "BRDMV.db"}));
    QVERIFY(dm.OpenInventoryTables());
    // After the second open, createdFiles() lists only the seven inventory files, so it reports
    // the latest open, not every open so far.
    QCOMPARE(dm.createdFiles().size(), 7);
    QVERIFY(dm.profileTablesOpen() && dm.inventoryTablesOpen());
    QCOMPARE(filesIn(folder.dirs().AppDir).size(), 4);
    // 4 profile files and 7 inventory files make the eleven.
    QCOMPARE(filesIn(folder.dirs().TablesDir).size(), 7);
    // Each file holds a table named after its base name, for example "TABLES/IvDetail.db" gives
    // "IvDetail".
    const QString table = QFileInfo(file).completeBaseName();
    QCOMPARE(describeFile(folder.dirs().AppDir + file, table), layout);
    // Readable by the other clerks' accounts, as files made by SQLite itself are.
    QVERIFY(QFileInfo(folder.dirs().AppDir + file).permissions() & QFile::ReadOther);
}

void TestTables::laterLogOnCreatesNothing() {
    TestFolder folder;
    const QString master = folder.dirs().TablesDir + QStringLiteral("IvMaster.db");
    {
        TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
        QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    }
    // The first dm closed the files at its closing brace, so the bytes read here are the file at
    // rest.
    const QByteArray before = folder.readFile(QStringLiteral("app/TABLES/IvMaster.db"));
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables());
    QVERIFY(dm.createdFiles().isEmpty());
    QVERIFY(dm.OpenInventoryTables());
    QVERIFY(dm.createdFiles().isEmpty());
    // The file is byte for byte the same, so a later log-on does not write to an existing file at
    // all.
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
    // Only the missing file is made again; the ten present files are left as they are.
    QCOMPARE(dm.createdFiles(), QStringList{QStringLiteral("IvMaster.db")});
    // The file made again has its index; the attached schema name is the table name.
    QCOMPARE(scalarText(dm.connection().database(), "SELECT name FROM IvMaster.sqlite_master WHERE type = 'index'"),
             QStringLiteral("byTemplateID"));
}

void TestTables::failedCreationSkipsTheRest() {
    TestFolder folder;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    {
        // The new dealer file cannot be moved into its place (a disk error).
        const InstallFileCalls failing({{}, [](const QByteArray& from, const QByteArray& to) {
            // Moving the new dealer file into place fails with EIO; every other move uses the real
            // call. The replacement lasts until failing leaves scope.
            return to.endsWith("BRDealer.db") ? EIO : realCalls().moveNoReplace(from, to);
        }});
        // A failed creation makes the open return false instead of raising.
        QVERIFY(!dm.OpenProfileTables());
    }
    QVERIFY(dm.creationError().startsWith(QStringLiteral("BRDealer.db: ")));
    // Nothing the failed creation made is left behind, under any name.
    QCOMPARE(QDir(folder.dirs().AppDir).entryList(QDir::Files),
             QStringList{QStringLiteral("BRAgency.db")});
    QVERIFY(filesIn(folder.dirs().TablesDir).isEmpty());
    // The agency file, made before the failure, stays open.
    QVERIFY(dm.isOpen(QStringLiteral("BRAgency")));
    QVERIFY(!dm.isOpen(QStringLiteral("BRDealer")));

    // Once the obstacle is gone the next log-on creates the rest.
    dm.CloseProfileTables();
    QVERIFY(dm.OpenProfileTables());
    // Only the three files not made yet are created; the agency file is reused.
    QCOMPARE(dm.createdFiles(), QStringList({"BRDealer.db", "BRContct.db", "BRDMV.db"}));
}

void TestTables::fileMadeMeanwhileIsNotReplaced() {
    TestFolder folder;
    makeTables(folder, [](TDM1& dm) {
        // A row to recognise the other program's file by.
        dm.connection().database().exec("INSERT INTO IvMaster (IvSerialBeg) VALUES ('THEIRS')");
    });
    const QString master = folder.dirs().TablesDir + QStringLiteral("IvMaster.db");
    // Renamed away, the file is missing at the next log-on, so a new one is made.
    QVERIFY(QFile::rename(master, master + QStringLiteral(".theirs")));
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    // Another program puts its file in place while this one makes a new one.
    const InstallFileCalls racing({{}, [&](const QByteArray& from, const QByteArray& to) {
        // Just before the new IvMaster file is moved in, the other file is copied into its place,
        // so the move must find the name taken.
        if (to.endsWith("IvMaster.db"))
            QFile::copy(master + QStringLiteral(".theirs"), master);
        return realCalls().moveNoReplace(from, to);
    }});
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    // The new file was not installed, so nothing counts as created, and the row read next shows
    // that the other file is the one in use.
    QVERIFY(dm.createdFiles().isEmpty());
    QCOMPARE(scalarText(dm.connection().database(), "SELECT IvSerialBeg FROM IvMaster"), QStringLiteral("THEIRS"));
    // Seven table files plus the ".theirs" copy make eight; no temporary file from the failed
    // install is left.
    QCOMPARE(QDir(folder.dirs().TablesDir).entryList(QDir::Files).size(), 8);
}

void TestTables::failedLookStopsAndKeepsTheFile_data() {
    QTest::addColumn<int>("error");        // injected into the look at IvDetail.db; 0: none
    QTest::addColumn<QString>("obstacle"); // "link": a link to nowhere; "journal": only a journal
    QTest::addColumn<QString>("message");
    // The errno is returned by the replaced status call for IvDetail.db only.
    QTest::newRow("input/output error") << EIO << "" << "cannot be checked";
    QTest::newRow("folder without search permission") << EACCES << "" << "cannot be checked";
    // The link points into a folder that has no such file, standing for a drive that is not
    // connected.
    QTest::newRow("link to a drive not connected") << 0 << "link" << "cannot be reached";
    // IvDetail.db is renamed away, leaving only its journal at the usual name.
    QTest::newRow("journal without its file") << 0 << "journal" << "journal is still there";
}

void TestTables::failedLookStopsAndKeepsTheFile() {
    QFETCH(int, error);
    QFETCH(QString, obstacle);
    QFETCH(QString, message);
    TestFolder folder;
    // Twenty items put data in the file whose bytes are compared at the end.
    makeTables(folder, [](TDM1& dm) { fillItems(dm, 20); });
    const QString items = folder.dirs().TablesDir + QStringLiteral("IvDetail.db");
    if (obstacle == QLatin1String("link")) {
        QVERIFY(QFile::remove(items));
        // A symbolic link to a path under share/ that does not exist.
        QVERIFY(QFile::link(folder.path(QStringLiteral("share/TABLES/IvDetail.db")), items));
    } else if (obstacle == QLatin1String("journal")) {
        QVERIFY(QFile::rename(items, items + QStringLiteral(".away")));
        folder.writeFile(QStringLiteral("app/TABLES/IvDetail.db-journal"), QByteArray(512, 'j'));
    }
    const QByteArray before = folder.readFile(QStringLiteral("app/TABLES/IvDetail.db"));
    // The status call returns the injected errno for IvDetail.db and otherwise passes the path,
    // follow flag and mode on to the real call.
    const InstallFileCalls failing({[&](const QByteArray& path, bool follow, unsigned& mode) {
        if (error != 0 && path.endsWith("IvDetail.db"))
            return error;
        return realCalls().status(path, follow, mode);
    }, {}});
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    // Both listing the missing files and opening must raise an Error that names the file in native
    // separators and gives the reason.
    for (const auto& attempt : {std::function<void()>([&] { dm.missingTableFiles(); }),
                                std::function<void()>([&] { dm.OpenInventoryTables(); })}) {
        try {
            attempt();
            QFAIL("no error raised");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(items)) &&
                         e.message().contains(message),
                     qPrintable(e.message()));
        }
    }
    // No inventory file is left open after the failure.
    QVERIFY(!dm.isOpen(QStringLiteral("IvTplate")));
    QCOMPARE(folder.readFile(QStringLiteral("app/TABLES/IvDetail.db")), before);
    QCOMPARE(QFileInfo(items).isSymLink(), obstacle == QLatin1String("link"));
    // QDir::System makes the listing include the dangling link. In the journal case the count is 6
    // tables + ".away" + journal = 8; in the other cases it is 6 + IvDetail.db or its link = 7.
    QCOMPARE(QDir(folder.dirs().TablesDir).entryList(QDir::Files | QDir::System).size(),
             obstacle == QLatin1String("journal") ? 8 : 7);
}

void TestTables::missingFilesAreListed() {
    TestFolder folder;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    // A new installation: every file is missing.
    QCOMPARE(dm.missingTableFiles().size(), 11);
    QVERIFY(dm.OpenProfileTables());
    DealerRow dealer;
    dealer.Name = QStringLiteral("KEPT MOTORS");
    // A dealer row gives the profile files data before the inventory folder is checked.
    ProfileQueries(dm.connection()).postDealer(dealer);
    dm.CloseProfileTables();
    // The inventory folder found empty beside profile data (a drive not connected).
    QStringList expected;
    // Only the inventory files are expected, in the order tablesIn gives them; the profile files
    // exist and are not listed.
    for (const TableDef* t : tablesIn(TableFolder::Tables))
        expected << QDir::toNativeSeparators(folder.dirs().TablesDir + t->fileName);
    QCOMPARE(dm.missingTableFiles(), expected);
    QVERIFY(filesIn(folder.dirs().TablesDir).isEmpty()); // looking makes nothing
}

void TestTables::fileInAnotherCaseIsUsed() {
    TestFolder folder;
    makeTables(folder, [](TDM1& dm) { fillItems(dm, 3); });
    const QString tables = folder.dirs().TablesDir;
    QVERIFY(QFile::rename(tables + QStringLiteral("IvDetail.db"),
                          tables + QStringLiteral("IVDETAIL.DB")));
    {
        TDM1 dm(folder.dirs().AppDir, tables);
        // A file whose name differs only in case is not counted as missing.
        QVERIFY(dm.missingTableFiles().isEmpty());
        QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
        QVERIFY(dm.createdFiles().isEmpty());
        // The three items show that the renamed file is the one opened, not a new empty one.
        QCOMPARE(scalarInt(dm.connection().database(), "SELECT count(*) FROM IvDetail"), 3);
    }
    // The file keeps its upper-case name; no second file is made.
    QCOMPARE(QDir(tables).entryList(QDir::Files).size(), 7);
    QVERIFY(QFileInfo::exists(tables + QStringLiteral("IVDETAIL.DB")));
    QVERIFY(!QFileInfo::exists(tables + QStringLiteral("IvDetail.db")));
    // Two files differing only in case: which one holds the items is not guessed.
    QVERIFY(QFile::copy(tables + QStringLiteral("IVDETAIL.DB"), tables + QStringLiteral("ivdetail.db")));
    TDM1 dm(folder.dirs().AppDir, tables);
    // With two candidates the open raises an Error instead of choosing one.
    QVERIFY_THROWS_EXCEPTION(Error, dm.OpenInventoryTables());
}

// The first number given after a file is made again is one above the largest reference to its
// table in the other files. For example, dealers are referred to as 40 (history), 41 (groups), 42
// (items), 43 (contacts) and 44 (orders), so 45. Items are referred to as 120 and 130, so 131.
void TestTables::recreatedTableNumbersAboveReferences_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("firstId");
    QTest::newRow("items") << "TABLES/IvDetail.db" << 131;  // shipping detail refers to 130
    QTest::newRow("ranges") << "TABLES/IvMaster.db" << 12;  // orders refer to 11
    QTest::newRow("groups") << "TABLES/IvGroups.db" << 9;   // orders refer to 8
    QTest::newRow("templates") << "TABLES/IvTplate.db" << 5; // orders refer to 4
    QTest::newRow("dealers") << "BRDealer.db" << 45;         // orders refer to 44
}

void TestTables::recreatedTableNumbersAboveReferences() {
    QFETCH(QString, file);
    QFETCH(int, firstId);
    TestFolder folder;
    makeTables(folder, [](TDM1& dm) {
        // One row in each referring table, carrying the numbers that the data rows work from.
        for (const char* sql : {
                 "INSERT INTO IvHistry (IvDetailID, IvDealerID) VALUES (120, 40)",
                 "INSERT INTO SpDetail (IvDetailIdCode) VALUES (130)",
                 "INSERT INTO IvGroups (IvMasterID, IvDealerID) VALUES (7, 41)",
                 "INSERT INTO IvDetail (IvMasterID, IvGroupID, IvDealerID) VALUES (9, 5, 42)",
                 "INSERT INTO IvOrders (IvMasterID, IvGroupID, IvTemplateID, DealerID) "
                 "VALUES (11, 8, 4, 44)",
                 "INSERT INTO IvMaster (TemplateID) VALUES (3)",
                 "INSERT INTO BRContct (DealerID) VALUES (43)"})
            dm.connection().database().exec(sql);
    });
    // The files are closed by then, so the chosen file can be deleted and made again at the next
    // open.
    QVERIFY(QFile::remove(folder.path(QStringLiteral("app/") + file)));
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    const TableDef& table = tableDef(QFileInfo(file).fileName());
    // A row with default values takes the next number the table gives, which is read back as the
    // last rowid.
    dm.connection().database().exec(QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(table.tableName())
                     .toStdString());
    QCOMPARE(static_cast<int>(dm.connection().database().getLastInsertRowid()), firstId);
}

void TestTables::damagedPagesFoundAndWritesRefused() {
    TestFolder folder;
    // 20000 items make the file long enough for damagePages, which needs more than 216 pages.
    makeTables(folder, [](TDM1& dm) { fillItems(dm, 20000); });
    const QString items = folder.dirs().TablesDir + QStringLiteral("IvDetail.db");
    damagePages(items);
    const QByteArray damaged = folder.readFile(QStringLiteral("app/TABLES/IvDetail.db"));
    checkedToday(folder, false); // the first log-on of the day
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    // The page check names the damaged file in native separators.
    QCOMPARE(dm.damagedFiles(), QStringList{QDir::toNativeSeparators(items)});
    QList<DetailRow> more(100);
    for (DetailRow& row : more)
        row.IvStat = QStringLiteral("A");
    try {
        // Writing into the damaged file raises an error naming the file and the menu path where it
        // can be repaired.
        dm.postItems(more, QStringLiteral("ANNA"));
        QFAIL("items written into a damaged file");
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        QVERIFY2(text.contains(QDir::toNativeSeparators(items)) &&
                     text.contains(QStringLiteral("Maintenance > Table Maintenance")),
                 qPrintable(text));
    }
    // Even a plain statement on the connection is refused for the damaged table.
    QVERIFY_THROWS_EXCEPTION(std::exception, dm.connection().database().exec("DELETE FROM IvDetail"));
    // The refused writes left the damaged bytes as they were.
    QCOMPARE(folder.readFile(QStringLiteral("app/TABLES/IvDetail.db")), damaged);
    // The refused post left no history rows behind.
    QCOMPARE(scalarInt(dm.connection().database(), "SELECT count(*) FROM IvHistry"), 0); // all or nothing
    // The sound tables take changes as before.
    dm.connection().database().exec("INSERT INTO IvTplate (IvDescription) VALUES ('PLATES')");
    // Until the file is repaired, every log-on checks it again.
    dm.CloseInventoryTables();
    QVERIFY(dm.OpenInventoryTables());
    QCOMPARE(dm.damagedFiles().size(), 1);
}

void TestTables::journalLeftBehindBringsTheCheck() {
    TestFolder folder;
    makeTables(folder, [](TDM1& dm) { fillItems(dm, 20000); });
    const QString items = folder.dirs().TablesDir + QStringLiteral("IvDetail.db");
    const QString journal = items + QStringLiteral("-journal");
    {
        // A session that ended in the middle of a change leaves its journal behind.
        SQLite::Database db(items.toStdString(), SQLite::OPEN_READWRITE);
        // With synchronous off, the journal on disk is complete as soon as it is written.
        db.exec("PRAGMA synchronous = OFF"); // the journal is complete as soon as written
        db.exec("BEGIN");
        // Changing one row makes SQLite write that row's original page to the journal.
        db.exec("UPDATE IvDetail SET IvClerk = 'BOB' WHERE DetailIdCode = 1");
        // The journal exists only while the transaction is open, so it is copied now.
        QVERIFY(QFile::copy(journal, journal + QStringLiteral(".kept")));
        db.exec("ROLLBACK");
    }
    // The copy goes back under the journal's name after the rollback removed the journal, leaving
    // a journal behind as after an interrupted session.
    QVERIFY(QFile::rename(journal + QStringLiteral(".kept"), journal));
    damagePages(items);
    // Today's check is already marked as done, so only the journal can bring the check on.
    checkedToday(folder, true);
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables());
    // The profile files have no journal, so opening them finds no damage.
    QVERIFY2(dm.damagedFiles().isEmpty(), qPrintable(dm.damagedFiles().join(',')));
    QVERIFY(dm.OpenInventoryTables());
    QCOMPARE(dm.damagedFiles(), QStringList{QDir::toNativeSeparators(items)});
    QCOMPARE(scalarText(dm.connection().database(), "SELECT IvClerk FROM IvDetail WHERE DetailIdCode = 1"),
             QStringLiteral("ANNA"));
    QVERIFY(!QFileInfo::exists(journal)); // the unfinished change was rolled back
    // Without a journal the same day needs no check: a damaged page goes unseen until
    // tomorrow's first log-on.
    dm.CloseInventoryTables();
    // The state is marked as checked today again, and the journal is gone, so nothing brings the
    // check on at the next open.
    checkedToday(folder, true);
    QVERIFY(dm.OpenInventoryTables());
    QVERIFY(dm.damagedFiles().isEmpty());
}

void TestTables::readOnlyFileIsNamed() {
    TestFolder folder;
    makeTables(folder);
    const QString orders = folder.dirs().TablesDir + QStringLiteral("IvOrders.db");
    // Marked read-only: the mode bits count even where the system would let the write pass.
    QVERIFY(QFile::setPermissions(orders, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The profile files are opened first so that a failure with the inventory files can be seen to
    // leave them alone.
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables());
    try {
        dm.OpenInventoryTables();
        QFAIL("a read-only table file was opened for work");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(orders)) &&
                     e.message().contains(QStringLiteral("read-only")),
                 qPrintable(e.message()));
    }
    // No inventory file is left open, while the profile files opened before stay open.
    QVERIFY(!dm.isOpen(QStringLiteral("IvTplate")));
    QVERIFY(dm.profileTablesOpen());
}

void TestTables::damagedFilesRaiseAndCloseWhatWasOpened_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sql"); // run on a fresh file; empty: write garbage instead
    QTest::addColumn<QString>("message");
    // An empty sql column makes the test write 4096 bytes of 'x' instead of building a file.
    QTest::newRow("not a table file") << "BRContct.db" << "" << "Error opening table BRContct.db";
    QTest::newRow("index missing") << "BRDealer.db"
                                   << "CREATE TABLE BRDealer (DealerIdCode INTEGER PRIMARY KEY)"
                                   << "Index byName not found on BRDealer.db";
    QTest::newRow("table missing") << "BRDMV.db" << "CREATE TABLE Other (x INTEGER)"
                                   << "Table BRDMV not found in BRDMV.db";
    // The log-on and a restore share this check: a file without the declared fields, types and
    // key is not the table, whatever its indexes.
    QTest::newRow("field missing") << "BRContct.db"
                                   << "CREATE TABLE BRContct (ContactIdCode INTEGER PRIMARY KEY, "
                                      "DealerID INTEGER); CREATE INDEX byDealerID ON BRContct (DealerID)"
                                   << "Field Name not found in BRContct.db";
    QTest::newRow("index on another field") << "BRContct.db"
                                   << "CREATE TABLE BRContct (ContactIdCode INTEGER PRIMARY KEY, "
                                      "DealerID INTEGER, Name CHAR(25)); CREATE INDEX byDealerID ON BRContct (Name)"
                                   << "Index byDealerID on BRContct.db is not on the field DealerID";
    QTest::newRow("field of another type") << "BRDMV.db"
                                   << "CREATE TABLE BRDMV (DMVIdCode INTEGER PRIMARY KEY, Name INTEGER, "
                                      "Address1 CHAR(30), Address2 CHAR(30), City CHAR(20), County CHAR(25), "
                                      "State CHAR(2), Zip CHAR(10))"
                                   << "Field Name of BRDMV.db is INTEGER instead of CHAR(35)";
}

void TestTables::damagedFilesRaiseAndCloseWhatWasOpened() {
    QFETCH(QString, file);
    QFETCH(QString, sql);
    QFETCH(QString, message);
    TestFolder folder;
    const QString path = folder.dirs().AppDir + file;
    // The damaged file is put in place of the contact, dealer or DMV file before any file exists,
    // so the open reaches it only after making the files that come before it.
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
    // No table is left open, including those opened before the damaged one, such as the agency
    // file.
    for (const TableDef& t : tableDefs())
        QVERIFY(!dm.isOpen(t.tableName()));
    // With every file closed there is no connection, and asking for one raises an Error.
    QVERIFY_THROWS_EXCEPTION(Error, dm.connection().database());
}

void TestTables::oneConnectionWithEveryFileAttached() {
    TestFolder folder;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    // One entry for each of the eleven files, all on the single connection.
    QCOMPARE(scalarInt(dm.connection().database(), "SELECT count(*) FROM pragma_database_list"), 11);
    SQLite::Statement modes(dm.connection().database(), "SELECT name FROM pragma_database_list");
    while (modes.executeStep()) {
        const QString schema = columnText(modes.getColumn(0));
        // Every file uses the delete journal mode, in which the journal file is removed at commit;
        // the journal test relies on this.
        QCOMPARE(scalarText(dm.connection().database(), QStringLiteral("PRAGMA \"%1\".journal_mode").arg(schema)
                                         .toUtf8().constData()),
                 QStringLiteral("delete"));
    }
    // Plain table names reach every file, profile and inventory alike.
    QCOMPARE(scalarInt(dm.connection().database(), "SELECT count(*) FROM BRDealer d, IvGroups g "
                                "WHERE g.IvDealerID = d.DealerIdCode"),
             0);
}

void TestTables::closingLeavesNothingOpen() {
    TestFolder folder;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    // Closing one group of files leaves the other group open.
    dm.CloseProfileTables();
    QVERIFY(!dm.profileTablesOpen());
    QVERIFY(dm.inventoryTablesOpen());
    dm.CloseInventoryTables();
    QVERIFY_THROWS_EXCEPTION(Error, dm.connection().database());
    // The files can be replaced now (as restore does) and opened again.
    QVERIFY(QFile::remove(folder.dirs().AppDir + QStringLiteral("BRDMV.db")));
    QVERIFY(dm.OpenProfileTables());
    QCOMPARE(dm.createdFiles(), QStringList{QStringLiteral("BRDMV.db")});
    QVERIFY(dm.OpenInventoryTables());
}

void TestTables::transactionSpansFiles() {
    OpenStore store;
    const auto exec = [&](const char* sql) { store.execute(QString::fromLatin1(sql)); };
    try {
        // The exception leaves the scope before commit, so the transaction is undone in both
        // files, not only in the first.
        Transaction transaction = store.dm.connection().transaction();
        exec("INSERT INTO BRDealer (Name) VALUES ('A')");
        exec("INSERT INTO IvTplate (IvDescription) VALUES ('B')");
        throw Error(QStringLiteral("stop"));
    } catch (const Error&) {
    }
    QCOMPARE(store.count("SELECT count(*) FROM BRDealer"), 0);
    QCOMPARE(store.count("SELECT count(*) FROM IvTplate"), 0);

    {
        Transaction outer = store.dm.connection().transaction();
        exec("INSERT INTO BRDealer (Name) VALUES ('KEPT')");
        {
            // This inner transaction is never committed, so leaving its scope undoes only the
            // DROPPED insert.
            Transaction inner = store.dm.connection().transaction(); // a savepoint: undone alone
            exec("INSERT INTO IvTplate (IvDescription) VALUES ('DROPPED')");
        }
        {
            Transaction inner = store.dm.connection().transaction();
            exec("INSERT INTO IvOrders (POnum) VALUES ('1')");
            // A committed inner transaction keeps its row once the outer one commits too.
            inner.commit();
        }
        outer.commit();
    }
    QCOMPARE(store.count("SELECT count(*) FROM BRDealer"), 1);
    QCOMPARE(store.count("SELECT count(*) FROM IvTplate"), 0);
    QCOMPARE(store.count("SELECT count(*) FROM IvOrders"), 1);
}

void TestTables::agencyTableTakesSeveralNumberedRows() {
    TestFolder folder;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    // On the test backend only.
    brl::test::putOnTestBackend(dm);
    QVERIFY(dm.OpenProfileTables());
    // Before any row is posted, agency() is empty.
    QVERIFY(!ProfileQueries(dm.connection()).agency());
    AgencyRow first;
    first.Name = QStringLiteral("FIRST VAULT");
    AgencyRow second;
    second.Name = QStringLiteral("SECOND");
    // Each new agency row gets the next number, 1 then 2.
    QCOMPARE(ProfileQueries(dm.connection()).postAgency(first), 1);
    QCOMPARE(ProfileQueries(dm.connection()).postAgency(second), 2);
    // agency() returns the first row posted, not the latest.
    QCOMPARE(ProfileQueries(dm.connection()).agency()->Name, QStringLiteral("FIRST VAULT"));
    first.County = 42;
    // Posting the first row again updates it; the count below stays at 2.
    ProfileQueries(dm.connection()).postAgency(first);
    QCOMPARE(ProfileQueries(dm.connection()).agency()->County, std::optional<int>(42));
    QCOMPARE(brl::test::firstColumn(dm.connection(), QStringLiteral("SELECT count(*) FROM BRAgency")),
             QStringList{QStringLiteral("2")});
}

void TestTables::valuesAreBoundAndCutToFieldSize() {
    OpenStore store;
    TDM1& dm = store.dm;
    DealerRow d;
    // The name has both quote characters, so it only survives if bound; its 43 characters are cut
    // to the field's 35.
    d.Name = QStringLiteral("O\"BRIEN'S MOTORS AND SONS OF THE WEST COAST"); // 43 characters
    d.QelCode = QStringLiteral("Q1");
    d.InstallDate = QDate(2005, 3, 15);
    const int id = ProfileQueries(dm.connection()).postDealer(d);
    const DealerRow back = *ProfileQueries(dm.connection()).dealer(id);
    QCOMPARE(back.Name, d.Name.left(35));
    QCOMPARE(back.InstallDate, QDate(2005, 3, 15));
    // A field never set reads back as an empty QString.
    QCOMPARE(back.Address1, QString());
    QCOMPARE(ProfileQueries(dm.connection()).dealerByQelCode(QStringLiteral("Q1"))->DealerIdCode,
             id);
    // The QelCode lookup is case-sensitive: "q1" does not find "Q1".
    QVERIFY(!ProfileQueries(dm.connection()).dealerByQelCode(QStringLiteral("q1")));
    // Stored as a date (ISO text in the files); empty text as NULL; no reference as NULL.
    QCOMPARE(brl::test::firstColumn(dm.connection(), QStringLiteral("SELECT InstallDate FROM BRDealer")),
             QStringList{QStringLiteral("2005-03-15")});
    // Address1, never set, and VaultID, with no reference, are both stored as NULL.
    QCOMPARE(store.count("SELECT count(*) FROM BRDealer WHERE Address1 IS NULL AND VaultID IS NULL"), 1);

    OrderRow o;
    // Eight characters into a CHAR(7) field are cut to "1234567".
    o.POnum = QStringLiteral("12345678"); // CHAR(7)
    o.ShipQty = 0;
    OrderQueries(dm.connection()).postOrder(o);
    const OrderRow order = OrderQueries(dm.connection()).orders().front();
    QCOMPARE(order.POnum, QStringLiteral("1234567"));
    // A zero is stored as 0, not NULL, while an unset quantity comes back as an empty optional.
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
    backend::Statement* first = nullptr;
    {
        Query outer(connection, all);
        // The backend statement is kept so that later queries can be checked for reusing it.
        first = &statementOf(outer);
        QVERIFY(outer.next());
        QCOMPARE(outer.text(0), QStringLiteral("JOHN'S \"SPECIAL\""));
        // The same text while the first is still stepping gets a statement of its own.
        Query inner(connection, all);
        QVERIFY(&statementOf(inner) != first);
        QVERIFY(inner.next());
        QCOMPARE(inner.text(0), outer.text(0));
        QVERIFY(outer.next());
        QCOMPARE(outer.text(0), QStringLiteral("B"));
    }
    // Handed back reset: the next borrower starts at the first row of the same statement.
    Query again(connection, all);
    // Once outer and inner are gone, the same text gets the first statement again, and next()
    // starts from the first row.
    QCOMPARE(&statementOf(again), first);
    QVERIFY(again.next());
    QCOMPARE(again.columnName(0), QStringLiteral("IvDescription"));
    QCOMPARE(again.value(0).toString(), QStringLiteral("JOHN'S \"SPECIAL\""));
}

void TestTables::emptyTextBindsAsEmptyOrNull() {
    // bind() stores an empty text as NULL (the tables' rule); bindText() keeps it empty, so a
    // value read back as '' finds its row again.
    OpenStore store;
    Connection& connection = store.dm.connection();
    // An empty text given to bind() is stored as NULL; the tag column tells the two rows apart.
    Query(connection, QStringLiteral("INSERT INTO IvTplate (IvDescription, IvTagCode) "
                                     "VALUES (?, 'NULL')"))
        .bind(1, QString())
        .exec();
    Query(connection, QStringLiteral("INSERT INTO IvTplate (IvDescription, IvTagCode) "
                                     "VALUES (?, 'EMPTY')"))
        .bindText(1, QString())
        .exec();
    const QString equal = QStringLiteral("SELECT IvTagCode FROM IvTplate WHERE IvDescription = ?");
    Query empty(connection, equal);
    // bindText compares with '', so only the EMPTY row matches, and only once.
    empty.bindText(1, QString());
    QVERIFY(empty.next());
    QCOMPARE(empty.text(0), QStringLiteral("EMPTY"));
    QVERIFY(!empty.next());
    Query asNull(connection, QStringLiteral("SELECT COUNT(*) FROM IvTplate WHERE IvDescription = ?"));
    // bind() turns the empty text into NULL here as well.
    asNull.bind(1, QString());
    QVERIFY(asNull.next());
    QCOMPARE(asNull.integer(0), 0); // NULL equals nothing
    // The NULL row written through bind() is the only one with no description.
    QCOMPARE(store.count("SELECT COUNT(*) FROM IvTplate WHERE IvDescription IS NULL"), 1);
}

// Runs every slot declared in the class, including speedIndexComesBackOnOpen, whose body comes
// after this line.
QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"

// An item file made before the returned-items index, or rebuilt without it, gets it at the
// next log-on, and the reads of returned items use it rather than scanning every item.
void TestTables::speedIndexComesBackOnOpen() {
    TestFolder folder;
    // A hundred items give the index something to cover.
    makeTables(folder, [](TDM1& dm) { fillItems(dm, 100); });
    const QString items = folder.dirs().TablesDir + QStringLiteral("IvDetail.db");
    {
        // The file is opened on its own, without the store, to drop the index as an older or
        // rebuilt file would lack it.
        SQLite::Database db(items.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DROP INDEX byReturned");
        QCOMPARE(scalarInt(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'byReturned'"), 0);
    }
    // The next log-on through the store must put the index back before the work runs.
    makeTables(folder, [](TDM1& dm) {
        SQLite::Database& db = dm.connection().database();
        QCOMPARE(scalarInt(db, "SELECT COUNT(*) FROM IvDetail.sqlite_master WHERE name = 'byReturned'"), 1);
        // Counts the returned items (status 'B') per template description, the read that the index
        // is for.
        SQLite::Statement plan(db, "EXPLAIN QUERY PLAN SELECT T.IvDescription, COUNT(*) FROM "
                                   "IvTplate T, IvMaster M, IvDetail D WHERE T.TemplateIdCode = "
                                   "M.TemplateID AND D.IvMasterID = M.MasterIdCode AND "
                                   "D.IvStat = 'B' GROUP BY T.IvDescription");
        QString steps;
        while (plan.executeStep())
            steps += columnText(plan.getColumn(3)) + QLatin1Char('\n');
        QVERIFY2(steps.contains(QStringLiteral("byReturned")), qPrintable(steps));
    });
}
