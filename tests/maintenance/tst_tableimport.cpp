// The import of an agency's Paradox tables against Paradox files this test writes itself with
// pxlib's writer: the eleven tables with a few hundred rows (quotes and accented letters in code
// page 1252, empty dates, a bad date, a text too wide), compared row by row after the import;
// damaged, missing and mislaid files; cancel, replace with its backup, declined refusals; the
// cross-checks; mangled files; the window and its report.
#include "KillHarness.h"
#include "../store/OpenStore.h"
#include "ParadoxWriter.h"
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"
#include "WindowDriving.h"
#include "WindowShots.h"

#include "maintenance/ImportTablesDlg.h"
#include "maintenance/core/ParadoxTable.h"
#include "maintenance/core/ServerBackup.h"
#include "maintenance/core/TableImport.h"
#include "maintenance/rptTableImport.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/ReportCsv.h"
#include "toolkit/ReportPreview.h"
#include "toolkit/core/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <map>

using namespace brl;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;

namespace {

// The rows of one table in the program's own terms, one value per field of its TableDef.
using Rows = std::vector<QVariantList>;

// A fixture: every table's rows as the import should write them, and the records (by table,
// 1-based) the import should refuse, with a word of their reason.
struct Fixture {
    std::map<QString, Rows> rows;                      // by file name
    std::map<QString, QMap<QString, int>> wider;       // alpha fields wider in the file
    std::map<QString, std::map<int, QVariantList>> raw; // records written as they are
    std::map<QString, std::map<int, QString>> refused;  // record -> reason word
};

QVariant none() { return {}; }
QVariant n(int v) { return QVariant(static_cast<qlonglong>(v)); }

// The agency's tables: 5 dealers, 3 templates, 4 batches of 50 items, 3 groups, one history row
// per item and a few more, orders and shipping detail.
Fixture agencyFixture() {
    Fixture f;
    const QDate day(2004, 3, 15);
    f.rows["BRAgency.db"] = {{n(1), none(), "00042", none(), n(7), "Brastia Plates & Tags",
                              "1 Main St", none(), "Lumbra", "BR", "12345", "Ana Ruiz",
                              "555-0100", none(), "plates@example.org"}};
    Rows dealers;
    const QStringList names{QStringLiteral("O\"Brien Motors"), QStringLiteral("Müller's Autohaus"),
                            QStringLiteral("Café Cars"), QStringLiteral("Peña & Søn"),
                            QStringLiteral("Zoë's \"Best\" Rides")};
    for (int i = 1; i <= 5; ++i)
        dealers.push_back({n(i), QStringLiteral("CMF%1").arg(i), QStringLiteral("L-%1").arg(i),
                           n(1), i % 2 ? QVariant(day.addDays(i)) : none(), names[i - 1],
                           QStringLiteral("%1 Dealer Rd").arg(i), none(), "Lumbra", "Norte",
                           "BR", "12345", none(), none(), none(), none(), none(), "555-0199",
                           none(), "AG1", "R1", "S1"});
    f.rows["BRDealer.db"] = dealers;
    // The file's name field is wider than the program's: one dealer's name does not fit.
    f.wider["BRDealer.db"] = {{QStringLiteral("Name"), 40}};
    f.raw["BRDealer.db"][6] = {n(6), "CMF6", none(), n(1), none(),
                               QStringLiteral("A Name Of Thirty-Eight Characters, Too"), none(),
                               none(), none(), none(), none(), none(), none(), none(), none(),
                               none(), none(), none(), none(), none(), none(), none()};
    f.refused["BRDealer.db"][6] = QStringLiteral("wide");
    Rows contacts;
    for (int i = 1; i <= 5; ++i)
        contacts.push_back({n(i), n(i), QStringLiteral("José D'Arcy %1").arg(i), "Manager",
                            "555-0101", "12", none(), none()});
    f.rows["BRContct.db"] = contacts;
    f.rows["BRDMV.db"] = {{n(1), "DMV Central", "9 State Plaza", none(), "Capital", "Alto", "BR",
                           "10001"},
                          {n(2), "DMV Sur", none(), none(), none(), none(), none(), none()}};
    f.rows["IvTplate.db"] = {{n(1), "Passenger Plate", "D", "PL", "PP", n(7), "AAA000", "ZZZ999"},
                             {n(2), "Sticker \"Year\"", "D", "ST", "SY", n(7), "0000000",
                              "9999999"},
                             {n(3), "Título Form", "Q", "TF", "TT", none(), none(), none()}};
    // Batches 1-4 of 50 items each; items 1-10 of every batch are at dealers in groups.
    Rows batches, groups, items, history, shipping, orders;
    int item = 0;
    for (int b = 1; b <= 4; ++b) {
        batches.push_back({n(b), n(b % 2 + 1), n(1), QStringLiteral("B%1000").arg(b),
                           QStringLiteral("B%1049").arg(b), n(50), n(b <= 3 ? 40 : 50),
                           day.addDays(b), none(), "CLERK1", n(7), none()});
        for (int k = 0; k < 50; ++k) {
            ++item;
            const bool atDealer = b <= 3 && k < 10;
            items.push_back({n(item), n(b), atDealer ? n(b) : none(), atDealer ? n(b) : none(),
                             QStringLiteral("B%1%2").arg(b).arg(k, 3, 10, QLatin1Char('0')),
                             atDealer ? "S" : "A", none(), none(), none(), day.addDays(b),
                             atDealer ? QVariant(day.addDays(30)) : none(), none(),
                             k % 3 ? QVariant(day.addDays(40)) : none(), "CLERK1"});
            history.push_back({n(item), n(item), atDealer ? n(b) : none(), none(), "A", "R",
                               QDateTime(day.addDays(b), QTime(9, 30, 15)), "CLERK1"});
        }
    }
    for (int g = 1; g <= 3; ++g)
        groups.push_back({n(g), n(g), n(g), "S", "Passenger Plate", n(7),
                          QStringLiteral("B%1000").arg(g), QStringLiteral("B%1009").arg(g), n(10),
                          n(10), day.addDays(30), none(), g != 2, g != 2 ? QVariant(day.addDays(31)) : none(),
                          "CLERK1", none()});
    for (int s = 1; s <= 5; ++s)
        shipping.push_back({n(s), QStringLiteral("20040415-%1").arg(s), "Passenger Plate",
                            n(190 + s), QStringLiteral("B4%1").arg(40 + s, 3, 10, QLatin1Char('0')),
                            QStringLiteral("B4%1").arg(40 + s, 3, 10, QLatin1Char('0')), n(1),
                            day.addDays(60)});
    for (int o = 1; o <= 10; ++o)
        orders.push_back({n(o), n(o % 5 + 1), QStringLiteral("P%1").arg(o), QStringLiteral("CMF%1").arg(o % 5 + 1),
                          none(), none(), n(1), "Passenger Plate", "PP", none(), none(), n(10),
                          none(), n(0), day.addDays(o), none(), "N", "L-1", "CLERK1"});
    // An order whose date is no date at all: its day number lies past the year 9999.
    f.raw["IvOrders.db"][11] = {n(11), n(1), "P11", "CMF1", none(), none(), n(1), "Passenger Plate",
                                "PP", none(), none(), n(5), none(), n(0), n(99999999), none(),
                                "N", none(), none()};
    f.refused["IvOrders.db"][11] = QStringLiteral("holds no date");
    f.rows["IvMaster.db"] = batches;
    f.rows["IvGroups.db"] = groups;
    f.rows["IvDetail.db"] = items;
    f.rows["SpDetail.db"] = shipping;
    f.rows["IvHistry.db"] = history;
    f.rows["IvOrders.db"] = orders;
    return f;
}

// Writes the fixture's eleven Paradox files: profile tables in `dir`, inventory tables in its
// TABLES folder, file names in upper case as old installations have them.
void writeFixture(const Fixture& f, const QString& dir) {
    QDir().mkpath(dir + QStringLiteral("/TABLES"));
    for (const TableDef& t : tableDefs()) {
        Rows rows = f.rows.count(t.fileName) ? f.rows.at(t.fileName) : Rows{};
        if (f.raw.count(t.fileName))
            for (const auto& [record, values] : f.raw.at(t.fileName))
                rows.insert(rows.begin() + (record - 1), values);
        const QString folder = t.folder == TableFolder::App ? dir : dir + QStringLiteral("/TABLES");
        const QMap<QString, int> wider = f.wider.count(t.fileName) ? f.wider.at(t.fileName) : QMap<QString, int>{};
        test::writeParadoxTable(folder + QLatin1Char('/') + t.fileName.toUpper(),
                                test::paradoxColumnsOf(t, wider), rows);
    }
}

// The value as the table file holds it.
QVariant stored(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().isEmpty() ? QVariant() : v;
    case QMetaType::QDate:
        return sqlDate(v.toDate());
    case QMetaType::QDateTime:
        return sqlTimestamp(v.toDateTime());
    case QMetaType::Bool:
        return QVariant(static_cast<qlonglong>(v.toBool() ? 1 : 0));
    default:
        return QVariant(v.toLongLong());
    }
}

QString show(const QVariant& v) { return v.isValid() ? v.toString() : QStringLiteral("NULL"); }

// Every row of a table, by key, in the order of its fields.
Rows tableRows(TDM1& dm, const TableDef& t) {
    QStringList names;
    for (const FieldDef& f : t.fields)
        names << f.name;
    Query q(dm.connection(), QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                 .arg(names.join(QStringLiteral(", ")), t.tableName(), t.keyField()));
    Rows rows;
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < q.columnCount(); ++c)
            row << q.value(c);
        rows.push_back(row);
    }
    return rows;
}

qint64 rowCount(TDM1& dm, const QString& table) {
    Query q(dm.connection(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    return q.next() ? q.integer64(0) : -1;
}

QByteArray folderDigest(const QString& dir) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString& path : files) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        hash.addData(path.toUtf8());
        hash.addData(file.readAll());
        hash.addData(QByteArray::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()));
    }
    return hash.result();
}

// A fresh data folder with its tables open (in its files, or on a database of the test
// program's server), and the agency's Paradox files beside it.
struct Setup {
    TestFolder folder;
    QString source = folder.path(QStringLiteral("agency"));
    TDM1 dm{folder.dirs().AppDir, folder.dirs().TablesDir};
    BackupPlaces places = BackupPlaces::of(folder.dirs(), folder.dirs().SharedDataDir +
                                                              QStringLiteral("Qel/Machine.ini"));
    QString serverUrl = test::putOnTestBackend(dm);
    QString archive = folder.dirs().ArchiveDir + QStringLiteral("BeforeImport.") +
                      (serverUrl.isEmpty() ? QStringLiteral("zip") : QLatin1String(ServerBackupSuffix));

    explicit Setup(const Fixture& fixture = agencyFixture()) {
        writeFixture(fixture, source);
        if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
            qFatal("tables do not open");
    }
    QString sourceFile(const QString& file) const {
        const TableDef& t = tableDef(file);
        return source + (t.folder == TableFolder::App ? QStringLiteral("/") : QStringLiteral("/TABLES/")) +
               file.toUpper();
    }
    ImportResult import(const ImportCalls& calls = {}) {
        return ImportTables(source, dm, ImportBackup{places, archive, serverUrl}, calls);
    }
    qint64 allRows() {
        qint64 total = 0;
        for (const TableDef& t : tableDefs())
            total += rowCount(dm, t.tableName());
        return total;
    }
};

QString errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestTableImport : public QObject {
    Q_OBJECT
private slots:
    void readerDecodesValues_data();
    void readerDecodesValues();
    void importsEveryRowAsWritten();
    void numberingContinuesAboveEveryNumber();
    void refusesBadFilesNamingThem_data();
    void refusesBadFilesNamingThem();
    void cancelLeavesTablesAsTheyWere();
    void replacingAsksAndBacksUpFirst();
    void declinedRefusalsLeaveTablesEmpty();
    void undoneReplaceKeepsNumbering();
    void crossChecksListMismatches();
    void mangledFilesAreRefusedNotCrashed();
    void killedImportLeavesOldOrNewTables();
    void windowImportsAndShowsReport();
};

// Values written by pxlib's writer come back as written, through the program's own decoding.
void TestTableImport::readerDecodesValues_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    QTest::newRow("long") << QVariant(-123456) << pxtype::Long << 4;
    QTest::newRow("short") << QVariant(-7) << pxtype::Short << 2;
    QTest::newRow("date") << QVariant(QDate(2001, 2, 3)) << pxtype::Date << 4;
    QTest::newRow("first day") << QVariant(QDate(1, 1, 1)) << pxtype::Date << 4;
    QTest::newRow("timestamp") << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)))
                               << pxtype::Timestamp << 8;
    QTest::newRow("true") << QVariant(true) << pxtype::Logical << 1;
    QTest::newRow("false") << QVariant(false) << pxtype::Logical << 1;
    QTest::newRow("text") << QVariant(QStringLiteral("Ñandú €5 \"x\"")) << pxtype::Alpha << 20;
    QTest::newRow("empty") << QVariant() << pxtype::Date << 4;
}

void TestTableImport::readerDecodesValues() {
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QFETCH(int, length);
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("ONE.DB"));
    test::writeParadoxTable(path, {{QStringLiteral("ID"), pxtype::AutoInc, 4},
                                   {QStringLiteral("V"), type, length}},
                            {{QVariant(1), value}});
    ParadoxTable table(path);
    QCOMPARE(table.recordCount(), 1);
    QCOMPARE(table.codePage(), 1252);
    QCOMPARE(table.fields().size(), size_t(2));
    const char* bytes = table.record(0) + table.fields()[1].offset;
    QCOMPARE(paradox::longValue(table.record(0)).value_or(0), 1);
    QVariant read;
    switch (type) {
    case pxtype::Long:
        read = paradox::longValue(bytes) ? QVariant(*paradox::longValue(bytes)) : QVariant();
        break;
    case pxtype::Short:
        read = QVariant(static_cast<int>(*paradox::shortValue(bytes)));
        break;
    case pxtype::Date:
        read = paradox::longValue(bytes) ? QVariant(paradox::dateOfDay(*paradox::longValue(bytes)))
                                         : QVariant();
        break;
    case pxtype::Timestamp:
        read = paradox::momentOf(*paradox::timestampValue(bytes));
        break;
    case pxtype::Logical:
        read = QVariant(*paradox::logicalValue(bytes) == 1);
        break;
    case pxtype::Alpha: {
        QString text;
        QVERIFY(CodePage(1252).decode(bytes, length, text));
        read = text;
        break;
    }
    }
    QCOMPARE(read, value);
}

void TestTableImport::importsEveryRowAsWritten() {
    const Fixture fixture = agencyFixture();
    Setup s(fixture);
    const QByteArray before = folderDigest(s.source);
    const ImportResult result = s.import();

    QVERIFY(result.committed);
    QVERIFY(result.backupArchive.isEmpty()); // nothing to replace, nothing backed up
    QCOMPARE(folderDigest(s.source), before); // the source is only read
    for (const TableDef& t : tableDefs()) {
        const Rows expected = fixture.rows.at(t.fileName);
        const Rows actual = tableRows(s.dm, t);
        QVERIFY2(actual.size() == expected.size(), qPrintable(t.fileName));
        for (size_t r = 0; r < expected.size(); ++r)
            for (size_t c = 0; c < t.fields.size(); ++c) {
                const QVariant want = stored(expected[r][static_cast<qsizetype>(c)]);
                const QVariant got = actual[r][static_cast<qsizetype>(c)];
                QVERIFY2(show(got) == show(want),
                         qPrintable(QStringLiteral("%1 row %2 %3: %4, not %5")
                                        .arg(t.fileName).arg(r + 1)
                                        .arg(t.fields[c].name, show(got), show(want))));
            }
        const auto counted = std::find_if(result.tables.begin(), result.tables.end(),
                                          [&](const ImportTableCount& c) { return c.file == t.fileName; });
        const qint64 refused = fixture.refused.count(t.fileName) ? qint64(fixture.refused.at(t.fileName).size()) : 0;
        QCOMPARE(counted->written, qint64(expected.size()));
        QCOMPARE(counted->refused, refused);
        QCOMPARE(counted->read, qint64(expected.size()) + refused);
    }
    // Each refused record is listed with its reason, nothing of it written.
    QCOMPARE(result.refused.size(), 2);
    for (const ImportRefusal& x : result.refused) {
        const QString word = fixture.refused.at(x.file).at(static_cast<int>(x.record));
        QVERIFY2(x.reason.contains(word), qPrintable(x.reason));
    }
    QVERIFY(result.refused[0].reason.contains(QStringLiteral("38 characters wide, more than its 35")));
    QVERIFY(result.notes.join(QLatin1Char('\n')).contains(QStringLiteral("field Name is A(40)")));
    // The fixture is consistent: every check agrees.
    QCOMPARE(result.checks.size(), 5);
    for (const ImportCheck& c : result.checks)
        QVERIFY2(c.mismatches == 0, qPrintable(c.name + QStringLiteral(": ") + c.listed.join(QLatin1Char(';'))));

    // The report lists it all; its PDF and CSV are written.
    const TrptTableImport report;
    const ReportJob job = report.job(result);
    QVERIFY(writeReportPdf(job, s.folder.path(QStringLiteral("import.pdf"))) >= 1);
    test::keepFile(s.folder.path(QStringLiteral("import.pdf")), QStringLiteral("tableimport-report.pdf"));
    QCOMPARE(writeReportCsv(job, s.folder.path(QStringLiteral("import.csv"))),
             qint64(importReportLines(result).size()));
    const QString csv = QString::fromUtf8(s.folder.readFile(QStringLiteral("import.csv")));
    QVERIFY(csv.startsWith(QStringLiteral("Section,Subject,Read,Written,Refused,Detail")));
    QVERIFY(csv.contains(QStringLiteral("Tables,IvDetail.db,200,200,0,")));
    QVERIFY(csv.contains(QStringLiteral("Refused records,IvOrders.db,,,,Record 11 (id 11): OrderDate holds no date")));
    QVERIFY(csv.contains(QStringLiteral("Checks,Every history row's item exists,,,,Agrees")));
}

// New rows are numbered above every id the files held, handed out or still carry: a history
// row of an item deleted before the import never attaches to a new item.
void TestTableImport::numberingContinuesAboveEveryNumber() {
    Fixture fixture = agencyFixture();
    fixture.rows["IvHistry.db"].push_back({n(201), n(950), none(), "A", "D", "D",
                                           QDateTime(QDate(2004, 5, 1), QTime(10, 0)), "CLERK1"});
    Setup s(fixture);
    const ImportResult result = s.import();
    QVERIFY(result.committed);
    QCOMPARE(result.checks[3].mismatches, 1); // the history row of item 950

    TemplateRow t;
    t.IvDescription = QStringLiteral("New Series");
    QCOMPARE(s.dm.postTemplate(t), 4);
    DetailRow item;
    item.IvMasterID = 1;
    item.IvSerial = QStringLiteral("NEW1");
    item.IvStat = QStringLiteral("A");
    QCOMPARE(s.dm.postItem(item, QStringLiteral("CLERK1")), 951);
    // Above the item's own history too (the post wrote one).
    QCOMPARE(rowCount(s.dm, QStringLiteral("IvHistry")), 202);
}

void TestTableImport::refusesBadFilesNamingThem_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("cut short") << "IvDetail.db" << "cut" << "IVDETAIL.DB: the file is cut short";
    QTest::newRow("missing") << "IvHistry.db" << "remove" << "TABLES/IvHistry.db is missing";
    QTest::newRow("not paradox") << "BRDMV.db" << "garbage" << "BRDMV.DB";
    QTest::newRow("wrong type") << "IvGroups.db" << "type" << "field IvCount is A(4) in the file, INTEGER here";
    QTest::newRow("extra field") << "BRContct.db" << "extra" << "field NOTE of the file has no place here";
}

// A missing, damaged or differently laid out table stops the import before anything changes.
void TestTableImport::refusesBadFilesNamingThem() {
    QFETCH(QString, file);
    QFETCH(QString, damage);
    QFETCH(QString, message);
    Setup s;
    const QString path = s.sourceFile(file);
    if (damage == QLatin1String("cut")) {
        QFile f(path);
        QVERIFY(f.resize(f.size() - 700));
    } else if (damage == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    } else if (damage == QLatin1String("garbage")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
    } else {
        auto columns = test::paradoxColumnsOf(tableDef(file));
        if (damage == QLatin1String("type"))
            columns[8] = {QStringLiteral("IVCOUNT"), pxtype::Alpha, 4};
        else
            columns.push_back({QStringLiteral("NOTE"), pxtype::Alpha, 10});
        test::writeParadoxTable(path, columns, {});
    }
    const QString error = errorOf([&] { s.import(); });
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(s.allRows(), 0);
}

void TestTableImport::cancelLeavesTablesAsTheyWere() {
    Setup s;
    qint64 calls = 0;
    ImportCalls calls2;
    calls2.progress = [&](qint64 done, qint64) { return ++calls < 3 || done == 0; };
    bool cancelled = false;
    try {
        s.import(calls2);
    } catch (const Cancelled&) {
        cancelled = true;
    }
    QVERIFY(cancelled);
    QCOMPARE(s.allRows(), 0);
    // Then the same import runs to its end.
    QVERIFY(s.import().committed);
    QCOMPARE(rowCount(s.dm, QStringLiteral("IvDetail")), 200);
}

// Tables that hold rows are replaced only when the clerk agrees, after a backup of them.
void TestTableImport::replacingAsksAndBacksUpFirst() {
    Setup s;
    TemplateRow typed;
    typed.IvDescription = QStringLiteral("Typed By Hand");
    s.dm.postTemplate(typed);

    QList<TableRows> asked;
    ImportCalls no;
    no.confirmReplace = [&](const QList<TableRows>& holding) { asked = holding; return false; };
    QVERIFY_THROWS_EXCEPTION(Cancelled, s.import(no));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].file, QStringLiteral("IvTplate.db"));
    QCOMPARE(asked[0].rows, 1);
    QCOMPARE(rowCount(s.dm, QStringLiteral("IvTplate")), 1);
    QVERIFY(!QFile::exists(s.archive));

    // Without a place for the backup (a file stands where its folder would be made) nothing is
    // replaced.
    const QString keep = s.archive;
    s.folder.writeFile(QStringLiteral("taken"), "not a folder");
    s.archive = s.folder.path(QStringLiteral("taken/folder/backup.zip"));
    ImportCalls yes;
    yes.confirmReplace = [](const QList<TableRows>&) { return true; };
    QVERIFY(errorOf([&] { s.import(yes); }).contains(QStringLiteral("the backup")));
    QCOMPARE(rowCount(s.dm, QStringLiteral("IvTplate")), 1);
    QCOMPARE(rowCount(s.dm, QStringLiteral("IvDetail")), 0);

    s.archive = keep;
    const ImportResult result = s.import(yes);
    QVERIFY(result.committed);
    QVERIFY(QFile::exists(s.archive));
    QCOMPARE(result.backupArchive, QDir::toNativeSeparators(s.archive));
    QCOMPARE(rowCount(s.dm, QStringLiteral("IvTplate")), 3);
    if (s.dm.onServer()) {
        // The server's dump of the tables as they were: restored, the typed template is back.
        s.dm.CloseInventoryTables();
        s.dm.CloseProfileTables();
        const ZipResult restored = ServerRestoreFrom(s.serverUrl, s.archive);
        QVERIFY2(restored, qPrintable(restored.detail));
        QVERIFY(s.dm.OpenProfileTables() && s.dm.OpenInventoryTables());
        QCOMPARE(test::firstColumn(s.dm.connection(), QStringLiteral("SELECT IvDescription FROM IvTplate")),
                 QStringList{typed.IvDescription});
        return;
    }
    QList<ArchiveEntry> entries;
    QCOMPARE(ListArchive(s.archive, entries), ZipStatus::Success);
    QVERIFY(std::any_of(entries.begin(), entries.end(), [](const ArchiveEntry& e) {
        return e.name == QLatin1String("TABLES/IvTplate.db");
    }));
}

void TestTableImport::declinedRefusalsLeaveTablesEmpty() {
    Setup s;
    ImportCalls calls;
    qint64 refusedAsked = 0;
    calls.keepWithRefusals = [&](const ImportResult& r) { refusedAsked = r.refusedRows(); return false; };
    const ImportResult result = s.import(calls);
    QCOMPARE(refusedAsked, 2);
    QVERIFY(!result.committed);
    QCOMPARE(result.refused.size(), 2);
    QCOMPARE(s.allRows(), 0);
}

// A replace undone at the refusals question leaves the tables as they were, numbering on above
// their own rows: the import's lower numbering goes with it.
void TestTableImport::undoneReplaceKeepsNumbering() {
    Setup s;
    for (int i = 1; i <= 10; ++i) {
        TemplateRow typed;
        typed.IvDescription = QStringLiteral("Typed %1").arg(i);
        s.dm.postTemplate(typed);
    }
    ImportCalls calls;
    calls.confirmReplace = [](const QList<TableRows>&) { return true; };
    calls.keepWithRefusals = [](const ImportResult&) { return false; };
    QVERIFY(!s.import(calls).committed);
    QCOMPARE(rowCount(s.dm, QStringLiteral("IvTplate")), 10);
    TemplateRow next;
    next.IvDescription = QStringLiteral("Next");
    QCOMPARE(s.dm.postTemplate(next), 11);
}

// Mismatches in the agency's own data are listed, not hidden.
void TestTableImport::crossChecksListMismatches() {
    Fixture fixture = agencyFixture();
    Rows& items = fixture.rows["IvDetail.db"];
    items[0][1] = n(77);          // item 1: batch 77 does not exist
    items[5][2] = n(9);           // item 6: group 9 does not exist (and group 1 loses an item)
    items[60][5] = QStringLiteral("V"); // item 61 of batch 2 no longer in "A"
    fixture.rows["IvHistry.db"].push_back({n(201), n(5000), none(), "A", "R", "R",
                                           QDateTime(QDate(2004, 5, 1), QTime(10, 0)), "CLERK1"});
    Setup s(fixture);
    const ImportResult result = s.import();
    QVERIFY(result.committed);
    QCOMPARE(result.checks[0].listed, QStringList{QStringLiteral("Item 1 (serial B1000): batch 77 does not exist")});
    QCOMPARE(result.checks[1].listed, QStringList{QStringLiteral("Item 6 (serial B1005): group 9 does not exist")});
    QCOMPARE(result.checks[2].listed,
             QStringList{QStringLiteral("Group 1: count 10 and available 10, but 9 items of which 9 in \"S\"")});
    QCOMPARE(result.checks[3].listed, QStringList{QStringLiteral("History row 201: item 5000 does not exist")});
    QCOMPARE(result.checks[4].listed,
             QStringList{QStringLiteral("Batch 2: IvAvailable 40, but 39 items in \"A\"")});
}

// Paradox files from outside may be anything: a few hundred mangled copies of a table are each
// refused with a message or read, never crash the program or leave a half import.
void TestTableImport::mangledFilesAreRefusedNotCrashed() {
    Setup s;
    const QString path = s.sourceFile(QStringLiteral("IvMaster.db"));
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray sound = original.readAll();
    original.close();
    QRandomGenerator random(20040315);
    int refused = 0, imported = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = sound;
        const int changes = 1 + random.bounded(8);
        for (int c = 0; c < changes; ++c) {
            // Mostly the header and the field list, where a reader trusts what it is told.
            const int at = random.bounded(4) ? random.bounded(std::min<int>(0x200, bytes.size()))
                                             : random.bounded(bytes.size());
            bytes[at] = static_cast<char>(random.bounded(256));
        }
        if (round % 10 == 0)
            bytes.truncate(random.bounded(bytes.size()));
        QFile mangled(path);
        QVERIFY(mangled.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mangled.write(bytes);
        mangled.close();
        try {
            const ImportResult r = s.import({});
            QVERIFY(r.committed);
            ++imported;
            // Start the next round on empty tables.
            for (const TableDef& t : tableDefs())
                Query(s.dm.connection(), QStringLiteral("DELETE FROM %1").arg(t.tableName())).exec();
        } catch (const Error& e) {
            QVERIFY(e.message().contains(QStringLiteral("IVMASTER.DB")) ||
                    e.message().contains(QStringLiteral("IvMaster")));
            QCOMPARE(s.allRows(), 0);
            ++refused;
        }
    }
    QVERIFY(refused > 0);
    qInfo("mangled IvMaster.db: %d refused, %d read", refused, imported);
}

// Killed at any file step (the backup's files, the journals of the table files), the import
// leaves the tables either as they were or wholly imported once the next start has run, and
// the Paradox files untouched.
void TestTableImport::killedImportLeavesOldOrNewTables() {
    if (test::serverForTests())
        QSKIP("the kills fall between the table files' own steps; the server's transaction is "
              "all or nothing by itself");
    const auto prepare = [](Setup& s) {
        TemplateRow typed;
        typed.IvDescription = QStringLiteral("Typed By Hand");
        s.dm.postTemplate(typed);
        s.dm.CloseInventoryTables();
        s.dm.CloseProfileTables();
    };
    qint64 importedRows = 0;
    for (const auto& [file, rows] : agencyFixture().rows)
        importedRows += qint64(rows.size());
    QStringList calls;
    {
        Setup s;
        prepare(s);
        calls = test::traceJob({QStringLiteral("import-tables"), s.source, s.archive});
        QVERIFY(s.dm.OpenProfileTables() && s.dm.OpenInventoryTables());
        QCOMPARE(s.allRows(), importedRows);
    }
    QVERIFY(!calls.isEmpty());
    for (int at = 1; at <= calls.size(); ++at) {
        Setup s;
        prepare(s);
        const QByteArray source = folderDigest(s.source);
        const test::JobRun run =
            test::runJob({QStringLiteral("import-tables"), s.source, s.archive}, at);
        QVERIFY2(run.killed, qPrintable(run.output));
        QCOMPARE(test::runJob({QStringLiteral("start")}).exitCode, 0);
        QVERIFY(s.dm.OpenProfileTables() && s.dm.OpenInventoryTables());
        const qint64 rows = s.allRows();
        const bool asTheyWere = rows == 1 && rowCount(s.dm, QStringLiteral("IvTplate")) == 1;
        const bool imported = rows == importedRows && rowCount(s.dm, QStringLiteral("IvDetail")) == 200;
        QVERIFY2(asTheyWere || imported,
                 qPrintable(QStringLiteral("killed at %1 (%2): %3 rows").arg(at).arg(calls[at - 1]).arg(rows)));
        QCOMPARE(folderDigest(s.source), source);
    }
}

// The window as a clerk uses it: the folder typed, Import pressed, the replace question
// answered, the report previewed.
void TestTableImport::windowImportsAndShowsReport() {
    Setup s;
    TemplateRow typed;
    typed.IvDescription = QStringLiteral("Typed By Hand");
    s.dm.postTemplate(typed);
    ScriptedMessageBoxes boxes;
    TImportTablesDlg dialog(s.dm, s.places, s.serverUrl, s.folder.dirs().ArchiveDir);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // An empty folder name is refused with a word.
    QTest::mouseClick(test::button(&dialog, "ImportButton"), Qt::LeftButton);
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Warning),
             QStringList{QStringLiteral("Enter the folder of the Paradox tables.")});

    // A folder without the tables names the first missing file.
    test::type(&dialog, "SourceFolder", s.folder.path(QStringLiteral("nothing")));
    QDir().mkpath(s.folder.path(QStringLiteral("nothing")));
    QTest::mouseClick(test::button(&dialog, "ImportButton"), Qt::LeftButton);
    QVERIFY(boxes.texts(ScriptedMessageBoxes::Kind::Error).last().contains(QStringLiteral("BRAgency.db is missing")));

    // The real folder: No to replacing keeps the typed template.
    dialog.folderEdit()->setText(s.source);
    boxes.answer(Answer::No);
    QTest::mouseClick(test::button(&dialog, "ImportButton"), Qt::LeftButton);
    QVERIFY(boxes.shown().last().text.startsWith(QStringLiteral("These tables already hold rows:\n    IvTplate.db: 1 rows")));
    QVERIFY(boxes.shown().last().noPreselected);
    QCOMPARE(rowCount(s.dm, QStringLiteral("IvTplate")), 1);
    QVERIFY(!dialog.lastResult());

    // Yes replaces after a backup; Yes keeps the import without the refused records; the
    // report shows at once.
    boxes.answer(Answer::Yes);
    boxes.answer(Answer::Yes);
    QString previewTitle;
    QTimer::singleShot(0, [&] {
        QTimer* poll = new QTimer(&dialog);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget())) {
                previewTitle = preview->windowTitle();
                test::keepShot(preview, QStringLiteral("tableimport-report"));
                preview->reject();
                poll->stop();
            }
        });
        poll->start(20);
    });
    QTest::mouseClick(test::button(&dialog, "ImportButton"), Qt::LeftButton);
    QCOMPARE(previewTitle, QStringLiteral("Print Preview - Import of Paradox Tables"));
    QVERIFY(boxes.shown().last().text.startsWith(QStringLiteral("2 records were refused")));
    QVERIFY(dialog.lastResult() && dialog.lastResult()->committed);
    QCOMPARE(rowCount(s.dm, QStringLiteral("IvDetail")), 200);
    QCOMPARE(rowCount(s.dm, QStringLiteral("IvTplate")), 3);
    QVERIFY(test::child<QLabel>(&dialog, "State")->text().startsWith(QStringLiteral("Imported: ")));
    QVERIFY(test::button(&dialog, "ReportButton")->isEnabled());
    test::keepShot(&dialog, QStringLiteral("tableimport-window"));
    QCOMPARE(boxes.unansweredQuestions(), 0);
}

QTEST_MAIN(TestTableImport)
#include "tst_tableimport.moc"
