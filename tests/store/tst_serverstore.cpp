// The store on a database server: the server's dialect made from the one SQL of the query
// files, the tables made there from the same declarations, values read back as from the
// table files, savepoints, keys, the retry of a write that lost against another workstation,
// a password that appears in no message, and one host exchange at a time.
#include "OpenStore.h"
#include "PgCluster.h"
#include "StoreReads.h"

#include "TestFolder.h"

#include "host/core/HostExchange.h"
#include "host/core/HostFiles.h"
#include "host/core/StatusBatch.h"
#include "inventory/core/Assignment.h"
#include "inventory/core/Receiving.h"
#include "store/DM1.h"
#include "store/ExchangeLock.h"
#include "store/Ovra.h"
#include "store/PgBackend.h"
#include "store/PlainRows.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/ServerSql.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>

#include <memory>

using namespace brl;
using brl::test::PgCluster;

namespace {

int single(Connection& c, const QString& sql, const QVariantList& values = {}) {
    Query q(c, sql);
    q.bindAll(values);
    return q.next() ? q.integer(0) : -1;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestServerStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dialectOfTheServer_data();
    void dialectOfTheServer();
    void columnNamesKeepTheirSpelling();
    void tablesMadeFromTheDeclarations();
    void valuesReadBackAsFromTheFiles();
    void savepointsAndKeys();
    void lostWritesAreRunAgain();
    void passwordAppearsInNoMessage();
    void oneExchangeAtATime();
    void lostRoutineStartsAgainFromItsInputs();

private:
    std::unique_ptr<PgCluster> m_server;
    // A data module of a new database on the server, all tables open.
    std::unique_ptr<TDM1> openStore(QString* url = nullptr);
};

void TestServerStore::initTestCase() {
    if (!PgCluster::unavailable().isEmpty())
        return;
    m_server = std::make_unique<PgCluster>();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
}

std::unique_ptr<TDM1> TestServerStore::openStore(QString* url) {
    const QString address = m_server->newDatabase();
    if (url)
        *url = address;
    auto dm = std::make_unique<TDM1>(QStringLiteral("/nonexistent/app/"),
                                     QStringLiteral("/nonexistent/tables/"));
    dm->useServer(address);
    if (!dm->OpenProfileTables() || !dm->OpenInventoryTables())
        qFatal("tables do not open on the server");
    return dm;
}

void TestServerStore::dialectOfTheServer_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("parameters");
    QTest::newRow("marks in order") << "SELECT a FROM t WHERE b = ? AND c > ?"
                                    << "SELECT a FROM t WHERE b = $1 AND c > $2" << 2;
    QTest::newRow("numbered marks") << "VALUES (?1, ?2, CASE WHEN ?3 = 'A' THEN ?1 END, ?10)"
                                    << "VALUES ($1, $2, CASE WHEN $3 = 'A' THEN $1 END, $10)" << 10;
    QTest::newRow("bare mark after numbered") << "SELECT ?2, ?"
                                              << "SELECT $2, $3" << 3;
    QTest::newRow("marks and words in literals")
        << "SELECT 'is it? ifnull LIKE ''?''' || x FROM t WHERE y = ?"
        << "SELECT 'is it? ifnull LIKE ''?''' || x FROM t WHERE y = $1" << 1;
    QTest::newRow("comments kept") << "SELECT 1 -- why?\n, /* what? */ ?"
                                   << "SELECT 1 -- why?\n, /* what? */ $1" << 1;
    QTest::newRow("ifnull") << "SELECT IFNULL(MAX(a), 0), ifnull(b,1), myifnull(c)"
                            << "SELECT COALESCE(MAX(a), 0), COALESCE(b,1), myifnull(c)" << 0;
    QTest::newRow("like ignores case") << "WHERE Name LIKE ? AND x NOT like 'A%'"
                                       << "WHERE Name ILIKE $1 AND x NOT ILIKE 'A%'" << 1;
    QTest::newRow("yes/no literals")
        << "WHERE g.IvPrint = 0 OR IvPrint<>1 OR IvPrint = 10"
        << "WHERE g.IvPrint = FALSE OR IvPrint<>TRUE OR IvPrint = 10" << 0;
    QTest::newRow("yes/no bound") << "WHERE IvPrint = ?"
                                  << "WHERE IvPrint = $1" << 1;
    QTest::newRow("quoted names") << "SELECT a COLLATE \"C\" FROM \"IvDetail\""
                                  << "SELECT a COLLATE \"C\" FROM \"ivdetail\"" << 0;
    // An insert into a table with a key returns the key it made; others return nothing.
    QTest::newRow("insert returns its key")
        << "insert into IvDetail (IvSerial) VALUES (?);"
        << "insert into IvDetail (IvSerial) VALUES ($1) RETURNING DetailIdCode" << 1;
    QTest::newRow("insert elsewhere") << "INSERT INTO IvHostApplied (Kind) VALUES (?)"
                                      << "INSERT INTO IvHostApplied (Kind) VALUES ($1)" << 1;
}

void TestServerStore::dialectOfTheServer() {
    QFETCH(QString, sql);
    QFETCH(QString, server);
    QFETCH(int, parameters);
    const ServerSql translated = serverSql(sql);
    QCOMPARE(translated.text, server);
    QCOMPARE(translated.parameters, parameters);
}

void TestServerStore::columnNamesKeepTheirSpelling() {
    QCOMPARE(
        serverSql(QStringLiteral("SELECT a.City AS AgencyCity, CAST(b AS INTEGER) AS n, "
                                 "COUNT(*) as Items FROM t"))
            .names,
        QStringList({QStringLiteral("AgencyCity"), QStringLiteral("n"), QStringLiteral("Items")}));
    if (!m_server)
        QSKIP("no PostgreSQL on this machine");
    std::unique_ptr<TDM1> dm = openStore();
    // Known before the statement runs, as on the table files.
    Query q(dm->connection(), QStringLiteral("SELECT Name AS DealerName, COUNT(*) AS Items, "
                                             "MAX(City) FROM BRDealer GROUP BY Name"));
    QCOMPARE(q.columnCount(), 3);
    QCOMPARE(q.columnName(0), QStringLiteral("DealerName"));
    QCOMPARE(q.columnName(1), QStringLiteral("Items"));
    QVERIFY(!q.next());
}

void TestServerStore::tablesMadeFromTheDeclarations() {
    if (!m_server)
        QSKIP("no PostgreSQL on this machine");
    QString url;
    std::unique_ptr<TDM1> dm = openStore(&url);
    Connection& c = dm->connection();
    QVERIFY(c.onServer());
    QCOMPARE(dm->createdFiles().size(), 7); // the inventory tables, made by the second open
    for (const TableDef& t : tableDefs()) {
        // Every field, in order, with its type.
        Query columns(c, QStringLiteral("SELECT column_name, data_type, is_identity FROM "
                                        "information_schema.columns WHERE table_name = ? "
                                        "ORDER BY ordinal_position"));
        columns.bind(1, t.tableName().toLower());
        for (const FieldDef& f : t.fields) {
            QVERIFY2(columns.next(), qPrintable(t.tableName() + QLatin1Char(' ') + f.name));
            QCOMPARE(columns.text(0), f.name.toLower());
            const QString type = columns.text(1);
            switch (f.type) {
            case FieldType::AutoInc:
                QCOMPARE(type, QStringLiteral("integer"));
                QCOMPARE(columns.text(2), QStringLiteral("YES"));
                break;
            case FieldType::Integer:
                QCOMPARE(type, QStringLiteral("integer"));
                break;
            case FieldType::Char:
                QCOMPARE(type, QStringLiteral("text"));
                break;
            case FieldType::Date:
                QCOMPARE(type, QStringLiteral("date"));
                break;
            case FieldType::Timestamp:
                QCOMPARE(type, QStringLiteral("timestamp without time zone"));
                break;
            case FieldType::Boolean:
                QCOMPARE(type, QStringLiteral("boolean"));
                break;
            }
        }
        QVERIFY(!columns.next());
        // The declared indexes on their fields, then the key (as an index of the table files
        // ends in the row's key).
        for (const IndexDef& index : t.indexes) {
            const QString key = t.keyField().toLower();
            const QString field = index.field.toLower();
            const QString columns = field == key ? field : field + QStringLiteral(", ") + key;
            QCOMPARE(single(c,
                            QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE tablename = "
                                           "? AND indexname = ? AND indexdef LIKE ?"),
                            {t.tableName().toLower(), serverIndexName(t, index.name).toLower(),
                             QStringLiteral("%(") + columns + QLatin1Char(')')}),
                     1);
        }
    }
    QCOMPARE(serverIndexName(tableDef(QStringLiteral("IvDetail")), QStringLiteral("bySerial")),
             QStringLiteral("bySerial"));
    QCOMPARE(serverIndexName(tableDef(QStringLiteral("IvDetail")), QStringLiteral("byMasterID")),
             QStringLiteral("IvDetail_byMasterID"));
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = "
                                      "'byreturned'")),
             1);

    // A text longer than its field is refused by the table itself.
    QVERIFY_THROWS_EXCEPTION(Error, Query(c, QStringLiteral("INSERT INTO IvDetail (IvStat) "
                                                            "VALUES (?)"))
                                        .bind(1, QStringLiteral("AB"))
                                        .exec());

    // A second workstation opening the same database makes nothing and finds every table.
    TDM1 second(QStringLiteral("/nonexistent/app/"), QStringLiteral("/nonexistent/tables/"));
    second.useServer(url);
    QVERIFY(second.OpenProfileTables());
    QVERIFY(second.createdFiles().isEmpty());
    QVERIFY(second.OpenInventoryTables());
    QVERIFY(second.createdFiles().isEmpty());
    QVERIFY(second.inventoryTablesOpen());
    QVERIFY(second.isOpen(QStringLiteral("IvDetail.db")));
    second.CloseInventoryTables();
    QVERIFY(!second.inventoryTablesOpen());
    QVERIFY(second.profileTablesOpen());
}

void TestServerStore::valuesReadBackAsFromTheFiles() {
    if (!m_server)
        QSKIP("no PostgreSQL on this machine");
    std::unique_ptr<TDM1> dm = openStore();
    Connection& c = dm->connection();
    GroupRow group;
    group.IvDescription = QStringLiteral("ÄRGER'S \"PLATES\"");
    group.IvRcvdDate = QDate(2005, 3, 15);
    group.IvPrint = true;
    group.IvCount = 12;
    dm->postGroupWithoutRules(group);
    GroupRow unprinted;
    dm->postGroupWithoutRules(unprinted);

    Query q(c, QStringLiteral("SELECT IvRcvdDate, IvPrint, IvCount, IvDescription, IvPrintDate, "
                              "GroupIdCode FROM IvGroups WHERE IvPrint = 1"));
    QVERIFY(q.next());
    QCOMPARE(q.text(0), QStringLiteral("2005-03-15"));
    QCOMPARE(q.value(0), QVariant(QStringLiteral("2005-03-15")));
    QCOMPARE(q.value(1), QVariant(qlonglong(1)));
    QCOMPARE(q.integer(1), 1);
    QCOMPARE(q.value(2), QVariant(qlonglong(12)));
    QCOMPARE(q.text(3), group.IvDescription);
    QVERIFY(q.isNull(4));
    QCOMPARE(q.value(4), QVariant());
    QCOMPARE(q.columnName(3), QStringLiteral("IvDescription"));
    QVERIFY(!q.next());
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvGroups WHERE IvPrint = 0")), 1);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvGroups WHERE IvPrint = ?"), {true}),
             1);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvGroups WHERE IvRcvdDate >= ?"),
                    {QDate(2005, 3, 15)}),
             1);
    // Sums of whole numbers read as integers; LIKE ignores letter case as in the files.
    Query sum(c, QStringLiteral("SELECT SUM(IvCount), COUNT(*) FROM IvGroups WHERE "
                                "IvDescription LIKE ?"));
    sum.bind(1, QStringLiteral("%plates%"));
    QVERIFY(sum.next());
    QCOMPARE(sum.value(0), QVariant(qlonglong(12)));
    QCOMPARE(sum.value(1), QVariant(qlonglong(1)));

    // An item and its history row through the rules: the moment reads back to the second.
    DetailRow item;
    item.IvSerial = QStringLiteral("1AA001");
    item.IvStat = QStringLiteral("A");
    item.IvRcvdDate = QDate(2005, 3, 15);
    dm->postItem(item, QStringLiteral("ANNA"));
    QCOMPARE(dm->item(item.DetailIdCode)->IvRcvdDate, QDate(2005, 3, 15));
    const QList<HistoryEntry> history = HistoryOfItem(*dm, item.DetailIdCode);
    QCOMPARE(history.size(), 1);
    QVERIFY(history.front().row.IvModDate.isValid());
    QCOMPARE(history.front().row.IvModDate.time().msec(), 0);
    QCOMPARE(history.front().row.IvClerk, QStringLiteral("ANNA"));
}

void TestServerStore::savepointsAndKeys() {
    if (!m_server)
        QSKIP("no PostgreSQL on this machine");
    std::unique_ptr<TDM1> dm = openStore();
    Connection& c = dm->connection();
    const auto addDmv = [&](const QString& name) {
        DMVRow row;
        row.Name = name;
        return postRow(c, row);
    };
    {
        Transaction outer = c.transaction();
        QVERIFY(c.inTransaction());
        addDmv(QStringLiteral("KEPT"));
        {
            Transaction inner = c.transaction();
            addDmv(QStringLiteral("UNDONE"));
        }
        {
            // A statement that fails inside a savepoint spoils only the savepoint.
            Transaction inner = c.transaction();
            QVERIFY_THROWS_EXCEPTION(Error, Query(c, QStringLiteral("INSERT INTO BRDMV (State) "
                                                                    "VALUES ('TOO LONG')"))
                                                .exec());
        }
        {
            Transaction inner = c.transaction();
            addDmv(QStringLiteral("ALSO KEPT"));
            inner.commit();
        }
        outer.commit();
    }
    QVERIFY(!c.inTransaction());
    QCOMPARE(selectRows<DMVRow>(c).size(), 2);
    QCOMPARE(selectRows<DMVRow>(c, QStringLiteral("Name = ?"), {QStringLiteral("UNDONE")}).size(),
             0);

    // Keys are handed out rising, never twice; the agency table numbers its rows as well.
    const int first = addDmv(QStringLiteral("A"));
    deleteRow<DMVRow>(c, first);
    QVERIFY(addDmv(QStringLiteral("B")) > first);
    AgencyRow one, two;
    QCOMPARE(postRow(c, one), 1);
    QCOMPARE(postRow(c, two), 2);
    QCOMPARE(findRow<AgencyRow>(c, 2)->AgencyIdCode, 2);
}

void TestServerStore::lostWritesAreRunAgain() {
    if (!m_server)
        QSKIP("no PostgreSQL on this machine");
    QString url;
    std::unique_ptr<TDM1> dm = openStore(&url);
    TDM1 other(QStringLiteral("/nonexistent/app/"), QStringLiteral("/nonexistent/tables/"));
    other.useServer(url);
    QVERIFY(other.OpenInventoryTables());
    MasterRow batch;
    batch.IvAvailable = 40;
    dm->postBatch(batch, QStringLiteral("ANNA"));

    // The other workstation takes one after this routine read the count and before it writes.
    const auto routine = [&](int interferences, int& attempts) {
        attempts = 0;
        return retryingWrites(dm->connection(), [&] {
            ++attempts;
            Transaction transaction = dm->connection().transaction();
            const int available =
                single(dm->connection(), QStringLiteral("SELECT IvAvailable FROM IvMaster"));
            if (attempts <= interferences)
                QVERIFY(other.takeFromBatch(batch.MasterIdCode, 1, QStringLiteral("BOB")));
            Query take(
                dm->connection(),
                QStringLiteral("UPDATE IvMaster SET IvAvailable = ? WHERE MasterIdCode = ?"));
            take.bindAll({available - 1, batch.MasterIdCode});
            take.exec();
            transaction.commit();
        });
    };
    int attempts = 0;
    routine(2, attempts);
    QCOMPARE(attempts, 3);
    // Both takes counted: the lost one saw the other's when it ran again.
    QCOMPARE(dm->batch(batch.MasterIdCode)->IvAvailable, OptInt(37));

    // Losing every time ends with a message for the clerk, nothing of it written.
    try {
        routine(writeAttempts(), attempts);
        QFAIL("no error");
    } catch (const WriteConflict&) {
        QFAIL("the conflict itself reached the caller");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("nothing was changed")),
                 qPrintable(e.message()));
    }
    QCOMPARE(attempts, writeAttempts());
    QCOMPARE(dm->batch(batch.MasterIdCode)->IvAvailable, OptInt(37 - writeAttempts()));
    QVERIFY(!dm->connection().inTransaction());
}

void TestServerStore::passwordAppearsInNoMessage() {
    if (!m_server)
        QSKIP("no PostgreSQL on this machine");
    const QString secret = QStringLiteral("s3cret-Word");
    const QString wrong = QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/postgres?sslmode=disable")
                              .arg(m_server->user(), secret)
                              .arg(m_server->port());
    const QStringList urls{
        wrong,
        QStringLiteral("postgresql://%1@127.0.0.1:%2/postgres?password=%3&sslmode=disable")
            .arg(m_server->user())
            .arg(m_server->port())
            .arg(secret),
        QStringLiteral("host=127.0.0.1 password=%1").arg(secret)};
    for (const QString& url : urls) {
        TDM1 dm(QStringLiteral("/nonexistent/app/"), QStringLiteral("/nonexistent/tables/"));
        dm.useServer(url);
        try {
            dm.OpenProfileTables();
            QFAIL("a wrong password logged on");
        } catch (const Error& e) {
            QVERIFY2(!e.message().contains(secret), qPrintable(e.message()));
            QVERIFY(!e.message().isEmpty());
        }
        QVERIFY(!dm.profileTablesOpen());
        QVERIFY(!backend::urlWithoutPassword(url).contains(secret));
    }
    QCOMPARE(backend::urlWithoutPassword(wrong),
             QStringLiteral("postgresql://brl:****@127.0.0.1:%1/postgres?sslmode=disable")
                 .arg(m_server->port()));
}

void TestServerStore::oneExchangeAtATime() {
    if (!m_server)
        QSKIP("no PostgreSQL on this machine");
    QString url;
    std::unique_ptr<TDM1> dm = openStore(&url);
    TDM1 other(QStringLiteral("/nonexistent/app/"), QStringLiteral("/nonexistent/tables/"));
    other.useServer(url);
    QVERIFY(other.OpenProfileTables());
    QVERIFY(other.OpenInventoryTables());
    const QString machine = QSysInfo::machineHostName();
    QCOMPARE(ExchangeLock::holder(other.connection()).clerk, QString());

    {
        const ExchangeLock held(dm->connection(), QStringLiteral("ANNA"));
        const ExchangeLock::Holder holder = ExchangeLock::holder(other.connection());
        QCOMPARE(holder.clerk, QStringLiteral("ANNA"));
        QCOMPARE(holder.workstation, machine);
        try {
            const ExchangeLock second(other.connection(), QStringLiteral("BOB"));
            QFAIL("two exchanges at once");
        } catch (const ExchangeBusy& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Clerk ANNA is exchanging with the host on %1.\n\nTransfer "
                                    "again when that exchange has finished; nothing was sent or "
                                    "received.")
                         .arg(machine));
        }

        // The exchange itself stops before anything starts, and says who and where.
        const test::TestFolder folder;
        writeFile(folder.dirs().ReportsDir + QStringLiteral("BRINVShip"), "waiting\r\n");
        HostExchange exchange(other, QStringLiteral("BOB"), folder.dirs());
        ExchangeCallbacks callbacks;
        QStringList errors, statuses;
        callbacks.error = [&](const QString& text) { errors << text; };
        callbacks.status = [&](const QString& text) { statuses << text; };
        QCOMPARE(exchange.run(callbacks), HostExchange::Result::Busy);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("Clerk ANNA is exchanging with the host on ")),
                 qPrintable(errors[0]));
        QCOMPARE(statuses, errors);
        QVERIFY(QFile::exists(folder.dirs().ReportsDir + QStringLiteral("BRINVShip")));
    }

    // Released: the other takes it.
    const ExchangeLock taken(other.connection(), QStringLiteral("BOB"));
    QCOMPARE(ExchangeLock::holder(dm->connection()).clerk, QStringLiteral("BOB"));
}

void TestServerStore::lostRoutineStartsAgainFromItsInputs() {
    if (!m_server)
        QSKIP("no PostgreSQL on this machine");
    QString url;
    std::unique_ptr<TDM1> dm = openStore(&url);
    TDM1 other(QStringLiteral("/nonexistent/app/"), QStringLiteral("/nonexistent/tables/"));
    other.useServer(url);
    QVERIFY(other.OpenProfileTables());
    QVERIFY(other.OpenInventoryTables());
    Connection& c = dm->connection();
    TemplateRow series;
    series.IvDescription = QStringLiteral("PLATES");
    series.IvTagCode = QStringLiteral("PL1");
    series.IvType = QStringLiteral("D");
    series.IvTagType = QStringLiteral("A");
    series.IvBeginTemplate = QStringLiteral("1aa999");
    series.IvEndTemplate = QStringLiteral("1zz999");
    dm->postTemplate(series);
    DealerRow dealer;
    dealer.Name = QStringLiteral("A MOTORS");
    dealer.QelCode = QStringLiteral("A1");
    postRow(c, dealer);
    QVERIFY(!ReceiveBatch(*dm, series, QStringLiteral("1AA000"), QStringLiteral("1AA002"), 3,
                          QStringLiteral("ANNA"), 1)
                 .refusal);
    const AssignmentOutcome out =
        AssignToDealer(*dm, {series, dealer, QStringLiteral("ANNA")}, true, 3, nullptr);
    QCOMPARE(out.moved, 3);
    const int groupId = out.group.GroupIdCode;

    // The host issued two of them; a third record matches nothing.
    const test::TestFolder folder;
    QByteArray batch;
    for (const auto& [serial, quantity] : {std::pair{"1AA000", "2"}, std::pair{"9ZZ999", "1"}}) {
        QString record(OvraRecordSize, QLatin1Char(' '));
        WriteOvraField(record, 4, QLatin1String(quantity));
        WriteOvraField(record, 6, QLatin1String(serial));
        WriteOvraField(record, 8, QStringLiteral("I"));
        batch += record.toLatin1() + "\r\n";
    }
    writeFile(folder.dirs().ReportsDir + QLatin1String(HostStatusUpdateFile), batch);

    // While the first run is under way, another workstation writes the group: the run loses
    // when it comes to write the group's count, and runs again.
    int calls = 0, interfered = 0;
    const StatusBatchOutcome outcome =
        ApplyStatusBatch(*dm, QStringLiteral("ANNA"), folder.dirs().ReportsDir,
                         folder.dirs().LogsDir, {}, [&](qint64 done, qint64) {
                             ++calls;
                             if (done == 1 && interfered == 0) {
                                 ++interfered;
                                 other.changeGroup(groupId, 0, std::nullopt, QStringLiteral("BOB"));
                             }
                             return true;
                         });
    QCOMPARE(interfered, 1);
    QVERIFY2(calls > 2, "the batch did not run again");
    // Counted once, as if it had run once.
    QCOMPARE(outcome.records, 2);
    QCOMPARE(outcome.applied, 1);
    QCOMPARE(outcome.itemsChanged, 2);
    QCOMPARE(outcome.exceptions, 1);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvHistry WHERE IvNewStat = 'T'")), 2);
    QCOMPARE(dm->group(groupId)->IvAvailable, OptInt(1));
    QVERIFY(!QFile::exists(folder.dirs().ReportsDir + QLatin1String(HostStatusUpdateFile)));
    QFile log(folder.dirs().LogsDir + QLatin1String(UpdateExceptionsLog));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count("9ZZ999"), 1);
}

QTEST_GUILESS_MAIN(TestServerStore)
#include "tst_serverstore.moc"
