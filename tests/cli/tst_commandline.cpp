// The command line: each command run as its own process with no display, against real files:
// a loopback FTP host, real archives, damaged tables, Paradox tables.
#include "StoreReads.h"
#include "FileBytes.h"
#include "FtpServer.h"
#include "OpenStore.h"
#include "PgCluster.h"
#include "ParadoxWriter.h"
#include "ScriptedMessageBoxes.h"
#include "ShippedGroup.h"
#include "cli/CommandLine.h"
#include "host/core/CommSettings.h"
#include "host/core/DComm.h"
#include "reports/core/DealerAuditRuns.h"
#include "reports/core/DealerReportQueries.h"
#include "reports/RptDlrDtl.h"
#include "reports/VaultRpt.h"
#include "reports/VltQtrlRpt.h"
#include "reports/rptDealerAudit.h"
#include "reports/rptdlrlst.h"
#include "shell/BR_Main.h"
#include "shell/core/Clerk.h"
#include "shell/core/ClerkAccounts.h"
#include "shell/core/DataSession.h"
#include "shell/core/SupportCode.h"
#include "store/ExchangeLock.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"
#include "store/Schema.h"
#include "toolkit/ReportCsv.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUrl>
#include <QtTest>

using namespace brl;
using namespace brl::test;

namespace {

struct Ran {
    int status = -1;
    QString out, err;
};

// The installed program as a scheduler starts it: no display, no session bus.
Ran brlmb(const QStringList& arguments, QProcess* started = nullptr,
         const QList<QPair<QString, QString>>& extra = {}) {
    QProcess own;
    QProcess& process = started ? *started : own;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : extra)
        env.insert(name, value);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QLatin1String(name));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(BRLMB_PROGRAM), arguments);
    if (started)
        return {};
    Ran ran;
    if (!process.waitForFinished(240000))
        return ran;
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    ran.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    ran.err = QString::fromLocal8Bit(process.readAllStandardError());
    return ran;
}

// A file only its owner can read, as password files must be.
QString secretFile(const QString& path, const QByteArray& secret,
                   QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
    writeAll(path, secret + "\n");
    QFile::setPermissions(path, permissions);
    return path;
}

QStringList nightLog(const TestFolder& folder) {
    return QString::fromUtf8(readAll(folder.dirs().LogsDir + "OvrNight.Log"))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The log's lines without their stamps.
QStringList nightLogTexts(const TestFolder& folder) {
    QStringList texts;
    for (const QString& line : nightLog(folder))
        texts << line.section(QStringLiteral(": "), 1, -1);
    return texts;
}

int pdfPages(const QString& path) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return static_cast<int>(QString::fromLatin1(readAll(path)).count(page));
}

QByteArray orderRecord(const QString& cmf, const QString& tag, int qty, const QString& po) {
    QString r(OvraRecordSize, QLatin1Char(' '));
    WriteOvraField(r, 0, QStringLiteral("ORDER"));
    WriteOvraField(r, 2, cmf);
    WriteOvraField(r, 3, tag);
    WriteOvraField(r, 4, QString::number(qty));
    WriteOvraField(r, 11, po);
    WriteOvraField(r, 12, QStringLiteral("20260110"));
    return r.toLatin1() + "\r\n";
}

const QString Clerk = QStringLiteral("NIGHT");

// The description of the first series on file, by description.
QString firstSeries(TDM1& dm) {
    const QList<TemplateRow> series = dm.templates();
    return series.isEmpty() ? QString() : series.first().IvDescription;
}

// A dealer CMF1 with a group of two items on hand, series PL1; the tables closed again so
// that the command can open them.
struct Agency : OpenStore {
    QList<int> itemIds;
    Agency() {
        itemIds = test::postShippedGroup(dm, Clerk).itemIds;
        close();
    }
    void close() {
        dm.CloseProfileTables();
        dm.CloseInventoryTables();
    }
    void open() {
        if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
            qFatal("tables do not open");
    }
    QString reports() const { return folder.dirs().ReportsDir; }
    QString path(const QString& relative) const { return folder.path(relative); }
};

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void parsesArguments_data();
    void parsesArguments();
    void exchangeRunsTheWindowsOrder();
    void exchangeRefusals_data();
    void exchangeRefusals();
    void commandAndClerkNeverShareTheData();
    void clerkLogOnIsToldWhatRuns();
    void killedCommandLeavesNoLockBehind();
    void backupRestoreAndVerify();
    void importOrders();
    void databaseOption();
    void reportsMatchThePreview_data();
    void reportsMatchThePreview();
    void importTables();
    void sampleAgency();
    void tablesThroughADatabaseServer();

private:
    // One sample agency built by the command, for the reports and the sample's own checks.
    QTemporaryDir m_root;
    QString m_sample, m_trainerPassword;
    Ran m_built;
};

void TestCommandLine::initTestCase() {
    QVERIFY(m_root.isValid());
    m_sample = m_root.filePath(QStringLiteral("sample"));
    m_trainerPassword = secretFile(m_root.filePath(QStringLiteral("trainer.pw")), "Trainer-pw-7");
    m_built = brlmb({"sample", m_sample, "--seed", "5", "--scale", "0.03", "--password-file",
                     m_trainerPassword});
}

void TestCommandLine::parsesArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("positional");
    QTest::addColumn<QString>("option"); // "name=value" of one option to look at
    QTest::addColumn<QString>("error");  // a part of the error; empty when it parses

    QTest::newRow("exchange with options")
        << QStringList{"exchange", "--entry", "Night line", "--replace=always"} << "exchange"
        << QStringList{} << "entry=Night line" << "";
    QTest::newRow("help anywhere") << QStringList{"backup", "x.zip", "--help"} << "help"
                                   << QStringList{"backup"} << "" << "";
    QTest::newRow("report lists") << QStringList{"report", "dealer-detail", "--series", "A,B", "--csv", "o.csv"}
                                  << "report" << QStringList{"dealer-detail"} << "series=A,B" << "";
    QTest::newRow("argument after --") << QStringList{"backup", "--", "--odd.zip"} << "backup"
                                       << QStringList{"--odd.zip"} << "" << "";
    QTest::newRow("import-tables switch") << QStringList{"import-tables", "src", "--replace"}
                                          << "import-tables" << QStringList{"src"} << "replace=" << "";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "" << QStringList{} << ""
                                     << "Unknown command";
    QTest::newRow("unknown option") << QStringList{"verify", "--pdf", "x"} << "" << QStringList{}
                                    << "" << "has no option --pdf";
    QTest::newRow("value missing") << QStringList{"backup", "--data"} << "" << QStringList{} << ""
                                   << "needs a value";
    QTest::newRow("switch with a value") << QStringList{"import-tables", "s", "--replace=yes"} << ""
                                         << QStringList{} << "" << "takes no value";
    QTest::newRow("too many arguments") << QStringList{"restore", "a.zip", "b.zip"} << ""
                                        << QStringList{} << "" << "Usage: brlmb restore";
    QTest::newRow("argument missing") << QStringList{"report"} << "" << QStringList{} << ""
                                      << "Usage: brlmb report";
    QTest::newRow("a server for the run")
        << QStringList{"verify", "--database", "postgresql://clerk@db:5432/brl?sslmode=require"}
        << "verify" << QStringList{} << "database=postgresql://clerk@db:5432/brl?sslmode=require" << "";
    QTest::newRow("sample takes no data folder") << QStringList{"sample", "d", "--data", "x"} << ""
                                                 << QStringList{} << "" << "has no option --data";
}

void TestCommandLine::parsesArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(QStringList, positional);
    QFETCH(QString, option);
    QFETCH(QString, error);
    QString why;
    const std::optional<CommandLine> line = parseCommandLine(arguments, why);
    if (!error.isEmpty()) {
        QVERIFY(!line);
        QVERIFY2(why.contains(error), qPrintable(why));
        return;
    }
    QVERIFY2(line, qPrintable(why));
    QCOMPARE(line->command, command);
    QCOMPARE(line->arguments, positional);
    if (!option.isEmpty()) {
        const QString name = option.section(QLatin1Char('='), 0, 0);
        QVERIFY(line->has(name));
        QCOMPARE(line->value(name), option.section(QLatin1Char('='), 1));
    }
}

void TestCommandLine::exchangeRunsTheWindowsOrder() {
    if (ftpPython().isEmpty())
        QSKIP("python3 with pyftpdlib is not installed");
    Agency a;
    const QString host = a.path("host");
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    writeAll(a.reports() + "BRINVOrder", "OLD ORDER\r\n");
    writeAll(a.reports() + "BRINVShip", test::dealerRecord("S", "X001"));
    writeAll(a.reports() + "INVBatch.BR", test::dealerRecord("I", "X001"));
    writeAll(host + "/BRINVOrder", "NEW ORDER\r\n");
    writeAll(host + "/INVBatch.BR", test::dealerRecord("D", "X002"));
    writeAll(host + "/brinvaddress", "CMF1|LIC9|Alpha Motors Renamed||||||||5551234567\r\n");
    writeAll(host + "/BRINVDisc", "REPORT ONE\r\n");
    const FtpServer server(host, QStringLiteral("brhost"), QStringLiteral("Pw-ex4mple"));
    QVERIFY(server.port());
    TCommSettings s;
    s.protocol = CommProtocol::Ftp;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port();
    s.user = QStringLiteral("brhost");
    s.connectTimeout = 5;
    s.responseTimeout = 5;
    TCommPhonebook(commSettingsFile()).saveEntry(QStringLiteral("Night line"), s);

    const Ran ran = brlmb({"exchange", "--entry", "Night line", "--password-file",
                           secretFile(a.path("host.pw"), "Pw-ex4mple")});
    QVERIFY2(ran.status == 0, qPrintable(ran.err + ran.out));
    // Nothing of ours on standard error (Qt may note a missing runtime folder).
    QVERIFY2(!ran.err.contains(QLatin1String("brlmb")), qPrintable(ran.err));
    // The same files and tables as the window's exchange leaves.
    QCOMPARE(readAll(host + "/Shipped/BRINVShip"), test::dealerRecord("S", "X001"));
    QVERIFY(!QFileInfo::exists(a.reports() + "BRINVShip"));
    QCOMPARE(readAll(a.reports() + "BRINVOrder"), QByteArray("OLD ORDER\r\nNEW ORDER\r\n"));
    QCOMPARE(readAll(a.reports() + "INVBatch.BR"), test::dealerRecord("D", "X002"));
    QCOMPARE(readAll(a.reports() + "BRINVDisc." + today), QByteArray("REPORT ONE\r\n"));
    a.open();
    QCOMPARE(a.dm.item(a.itemIds[0])->IvStat, QStringLiteral("T"));
    QCOMPARE(a.dm.item(a.itemIds[1])->IvStat, QStringLiteral("S"));
    QCOMPARE(a.count("SELECT COUNT(*) FROM BRDealer WHERE Name = 'Alpha Motors Renamed'"), 1);
    // Stamped by the command's own clerk.
    QCOMPARE(a.count("SELECT COUNT(*) FROM IvHistry WHERE IvClerk = 'BRLMB'"), 1);

    const QStringList log = nightLogTexts(a.folder);
    QVERIFY(log.first().startsWith(QLatin1String("exchange: started: brlmb exchange --entry Night line")));
    QVERIFY(log.contains(QStringLiteral("exchange: BRINVOrder: received as BRINVOrder")));
    QCOMPARE(log.last(), QStringLiteral("exchange: ended: exit status 0 (done)"));
    QVERIFY(!readAll(a.folder.dirs().LogsDir + "OvrNight.Log").contains("Pw-ex4mple"));
}

void TestCommandLine::exchangeRefusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QFile::Permissions>("permissions");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
    QTest::newRow("password file others can read")
        << QStringList{"--password-file", "PW"} << (own | QFile::ReadOther) << 2
        << "readable by its owner only";
    QTest::newRow("no such entry") << QStringList{"--entry", "Nowhere"} << own << 2
                                   << "no connection entry \"Nowhere\"";
    QTest::newRow("bad replace") << QStringList{"--replace", "sometimes"} << own << 2
                                 << "--replace takes never or always";
    QTest::newRow("clerk without password") << QStringList{"--clerk", "ANNA"} << own << 2
                                            << "--clerk-password-file";
    QTest::newRow("wrong clerk password")
        << QStringList{"--clerk", "ANNA", "--clerk-password-file", "PW"} << own << 2
        << "password is not right";
    // No secret store answers and no file gives the password: the exchange cannot start.
    QTest::newRow("no password anywhere") << QStringList{} << own << 1 << "";
}

void TestCommandLine::exchangeRefusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QFile::Permissions, permissions);
    QFETCH(int, status);
    QFETCH(QString, said);
    Agency a;
    TClerkAccounts(TClerkAccounts::defaultFile()).addClerk(QStringLiteral("ANNA"), QStringLiteral("anna-secret-1"));
    TCommSettings s;
    s.protocol = CommProtocol::Ftp;
    s.host = QStringLiteral("127.0.0.1");
    s.port = 9; // never reached
    s.user = QStringLiteral("brhost");
    TCommPhonebook(commSettingsFile()).saveEntry(QStringLiteral("Day line"), s);
    TCommPhonebook(commSettingsFile()).setCurrentEntry(QStringLiteral("Day line"));
    writeAll(a.reports() + "BRINVShip", test::dealerRecord("S", "X001"));
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^PW$")),
                               secretFile(a.path("pw"), "wrong-password", permissions));
    const Ran ran = brlmb(QStringList{"exchange"} + arguments);
    QCOMPARE(ran.status, status);
    QVERIFY2(ran.err.contains(said), qPrintable(ran.err));
    QVERIFY(!ran.err.contains(QLatin1String("wrong-password")));
    // Nothing was sent or changed.
    QCOMPARE(readAll(a.reports() + "BRINVShip"), test::dealerRecord("S", "X001"));
    QCOMPARE(nightLogTexts(a.folder).last(),
             QStringLiteral("exchange: ended: exit status %1 (%2)")
                 .arg(status)
                 .arg(status == 2 ? QStringLiteral("refused") : QStringLiteral("failed")));
}

void TestCommandLine::commandAndClerkNeverShareTheData() {
    Agency a;
    auto clerk = std::make_unique<DataSession>(a.folder.dirs().AppDir,
                                               QStringLiteral("a clerk's session of the program"));
    QVERIFY(clerk->held());
    const Ran refused = brlmb({"verify"});
    QCOMPARE(refused.status, 3);
    QVERIFY2(refused.err.contains(QLatin1String("in use by a clerk's session of the program")),
             qPrintable(refused.err));
    QCOMPARE(nightLogTexts(a.folder).last(), QStringLiteral("verify: ended: exit status 3 (data in use)"));

    // With --wait the command starts as soon as the clerk logs off.
    QProcess waiting;
    brlmb({"verify", "--wait", "60"}, &waiting);
    QVERIFY(waiting.waitForStarted());
    QTest::qWait(1500);
    QCOMPARE(waiting.state(), QProcess::Running);
    clerk.reset();
    QVERIFY(waiting.waitForFinished(60000));
    QCOMPARE(waiting.exitCode(), 0);
    // The command let go of the data when it ended.
    QCOMPARE(dataSessionHolder(a.folder.dirs().AppDir), QString());
}

void TestCommandLine::clerkLogOnIsToldWhatRuns() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TMain main;
    QVERIFY(main.initialise());
    {
        const DataSession command(folder.dirs().AppDir,
                                  QStringLiteral("the command \"brlmb exchange\" (process 42)"));
        main.LogOn();
        QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information),
                 QStringList{"The data are in use by the command \"brlmb exchange\" (process 42).\n\n"
                             "Log on when it has finished."});
        QCOMPARE(ClerkId(), QString());
    }
    // Once the command has ended the folder is free again.
    QCOMPARE(dataSessionHolder(folder.dirs().AppDir), QString());
}

void TestCommandLine::killedCommandLeavesNoLockBehind() {
    Agency a;
    // A host that takes the connection and never says a word: the exchange waits on it.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    TCommSettings s;
    s.protocol = CommProtocol::Ftp;
    s.host = QStringLiteral("127.0.0.1");
    s.port = silent.serverPort();
    s.user = QStringLiteral("brhost");
    s.connectTimeout = 120;
    s.responseTimeout = 120;
    TCommPhonebook(commSettingsFile()).saveEntry(QStringLiteral("Silent"), s);
    QProcess exchange;
    brlmb({"exchange", "--entry", "Silent", "--password-file", secretFile(a.path("pw"), "x-secret")},
          &exchange);
    QTRY_VERIFY2_WITH_TIMEOUT(dataSessionHolder(a.folder.dirs().AppDir).contains(QLatin1String("brlmb exchange")),
                              qPrintable(exchange.readAllStandardError() + exchange.readAllStandardOutput()),
                              30000);
    exchange.kill(); // as a power cut or an administrator would end it
    QVERIFY(exchange.waitForFinished(10000));

    const Ran next = brlmb({"verify"});
    QVERIFY2(next.status == 0, qPrintable(next.err));
    QCOMPARE(dataSessionHolder(a.folder.dirs().AppDir), QString());
}

void TestCommandLine::backupRestoreAndVerify() {
    Agency a;
    const QString archive = a.path("nightly.zip");
    const Ran backup = brlmb({"backup", archive});
    QVERIFY2(backup.status == 0, qPrintable(backup.err));
    QVERIFY(QFileInfo(archive).size() > 0);
    QVERIFY(readAll(a.folder.dirs().LogsDir + "Restore.Log").contains("Backup Completed Successfully to"));

    // The day's work after the backup, undone by the restore.
    a.open();
    DeleteItem(a.dm, a.itemIds[1]);
    a.close();
    const QString kelp = QString::number(DailySupportCode(QDate::currentDate(), "KELP", SupportConstants()));
    const QString wrong = QString::number((kelp.toInt() + 1) % 10000);
    struct Case {
        QStringList arguments;
        int status;
        const char* said;
    };
    const QList<Case> refusals = {
        {{"restore", archive}, 2, "--support-code-file"},
        {{"restore", archive, "--support-code-file", secretFile(a.path("w"), "KELP " + wrong.toLatin1())}, 2,
         "support code is not right"},
        {{"restore", archive, "--support-code-file", secretFile(a.path("c"), kelp.toLatin1())}, 2,
         "support id and the code"},
    };
    for (const Case& c : refusals) {
        const Ran ran = brlmb(c.arguments);
        QCOMPARE(ran.status, c.status);
        QVERIFY2(ran.err.contains(QLatin1String(c.said)), qPrintable(ran.err));
    }
    a.open();
    QVERIFY(!a.dm.item(a.itemIds[1]));
    a.close();

    const Ran restore = brlmb({"restore", archive, "--support-code-file",
                               secretFile(a.path("k"), "kelp " + kelp.toLatin1())});
    QVERIFY2(restore.status == 0, qPrintable(restore.err));
    a.open();
    QVERIFY(a.dm.item(a.itemIds[1]));
    a.close();

    const Ran sound = brlmb({"verify"});
    QVERIFY2(sound.status == 0, qPrintable(sound.err));
    QVERIFY(sound.out.contains(QLatin1String("All tables are sound.")));

    // A page of the items table overwritten: verify names it and fails.
    const QString items = a.folder.dirs().TablesDir + "IvDetail.db";
    {
        QFile file(items);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() >= 8192);
        file.seek(file.size() - 4096);
        file.write(QByteArray(4096, '\xA5'));
    }
    const Ran damaged = brlmb({"verify"});
    QCOMPARE(damaged.status, 1);
    QVERIFY2(damaged.err.contains(QLatin1String("IvDetail.db: damaged")), qPrintable(damaged.err));
    QVERIFY(!damaged.err.contains(QLatin1String("IvMaster.db")));
    QVERIFY(nightLogTexts(a.folder).contains(QStringLiteral("verify: ended: exit status 1 (failed)")));
}

void TestCommandLine::importOrders() {
    Agency a;
    writeAll(a.reports() + "BRINVOrder", orderRecord("CMF1", "PL1", 5, "PO1") + orderRecord("CMF1", "PL1", 2, "PO2"));
    const Ran ran = brlmb({"import-orders"});
    QVERIFY2(ran.status == 0, qPrintable(ran.err));
    QVERIFY(ran.out.contains(QLatin1String("2 order lines imported.")));
    QVERIFY(!QFileInfo::exists(a.reports() + "BRINVOrder"));
    a.open();
    QCOMPARE(a.count("SELECT COUNT(*) FROM IvOrders"), 2);
    a.close();

    // A dealer code no dealer has stops the import at that record, as in the window.
    writeAll(a.reports() + "BRINVOrder", orderRecord("CMF1", "PL1", 1, "PO3") + orderRecord("CMF9", "PL1", 1, "PO4"));
    const Ran stopped = brlmb({"import-orders"});
    QCOMPARE(stopped.status, 1);
    QVERIFY2(stopped.err.contains(QLatin1String("Invalid CMF:CMF9")), qPrintable(stopped.err));
    QVERIFY(readAll(a.folder.dirs().LogsDir + "Error.log").contains("Invalid CMF:CMF9"));
    QCOMPARE(readAll(a.reports() + "BRINVOrder"), orderRecord("CMF9", "PL1", 1, "PO4"));
    a.open();
    QCOMPARE(a.count("SELECT COUNT(*) FROM IvOrders"), 3);
}

void TestCommandLine::databaseOption() {
    TestFolder folder;
    // A password on the command line is refused before anything is done, and kept out of
    // the log.
    const Ran withPassword = brlmb({"import-orders", "--database",
                                    "postgresql://clerk:Pw-on-line-9@127.0.0.1:1/brl"});
    QCOMPARE(withPassword.status, 2);
    QVERIFY2(withPassword.err.contains(QLatin1String("must not carry the password")),
             qPrintable(withPassword.err));
    QVERIFY(!readAll(folder.dirs().LogsDir + "OvrNight.Log").contains("Pw-on-line-9"));
    // Verify checks table files: not while the tables are on a server.
    const Ran verify = brlmb({"verify", "--database", "postgresql://clerk@127.0.0.1:1/brl"});
    QCOMPARE(verify.status, 2);
    QVERIFY2(verify.err.contains(QLatin1String("The tables are on the database server "
                                               "clerk@127.0.0.1:1/brl")),
             qPrintable(verify.err));
    // A backup of a server that does not answer fails and leaves no file.
    const QString dump = folder.dirs().ArchiveDir + "night.pgdump";
    const Ran backup = brlmb({"backup", dump, "--database", "postgresql://clerk@127.0.0.1:1/brl"});
    QCOMPARE(backup.status, 1);
    QVERIFY(!QFileInfo::exists(dump));
    // A server that does not answer fails the run; the data folder's tables are not used.
    const Ran unreachable = brlmb({"import-orders", "--database", "postgresql://clerk@127.0.0.1:1/brl"});
    QCOMPARE(unreachable.status, 1);
    QVERIFY2(unreachable.err.contains(QLatin1String("Cannot connect to the database server")),
             qPrintable(unreachable.err));
    QVERIFY(!QFileInfo::exists(folder.dirs().TablesDir + "IvOrders.db"));

    if (!PgCluster::unavailable().isEmpty())
        QSKIP("no database server can be started here");
    PgCluster cluster;
    QVERIFY2(cluster.problem().isEmpty(), qPrintable(cluster.problem()));
    const QString url = cluster.newDatabase();
    {
        TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
        dm.useServer(url);
        QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
        test::postShippedGroup(dm, Clerk);
    }
    QUrl named(url);
    named.setPassword(QString());
    // The password the way a script gives it.
    qputenv("PGPASSWORD", cluster.password().toUtf8());
    const QString csv = folder.path(QStringLiteral("dealers.csv"));
    const Ran ran = brlmb({"report", "dealer-list", "--csv", csv, "--database", named.toString()});
    qunsetenv("PGPASSWORD");
    QVERIFY2(ran.status == 0, qPrintable(ran.err));
    // The dealer on the server, not a table file made in the data folder.
    QVERIFY(readAll(csv).contains("Alpha Motors"));
    QVERIFY(!QFileInfo::exists(folder.dirs().AppDir + "BRDealer.db"));
    // The log names the server the run worked on, without its password.
    const QByteArray log = readAll(folder.dirs().LogsDir + "OvrNight.Log");
    QVERIFY(log.contains("Server: brl@127.0.0.1:"));
    QVERIFY(!log.contains(cluster.password().toUtf8()));
}

void TestCommandLine::reportsMatchThePreview_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("dealer list") << "dealer-list" << QStringList{};
    QTest::newRow("dealer detail, two statuses") << "dealer-detail" << QStringList{"--statuses", "SA"};
    QTest::newRow("vault levels") << "vault-levels" << QStringList{};
    QTest::newRow("vault audit") << "vault-audit" << QStringList{};
    QTest::newRow("vault quarterly over a year, one series")
        << "vault-quarterly" << QStringList{"--from", "2025-12-01", "--to", "12/31/2026", "--series", "SERIES"};
}

void TestCommandLine::reportsMatchThePreview() {
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QVERIFY2(m_built.status == 0, qPrintable(m_built.err));
    {
        TDM1 dm(m_sample + "/", m_sample + "/TABLES/");
        QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
        options.replaceInStrings(QRegularExpression(QStringLiteral("^SERIES$")), firstSeries(dm));
    }
    const QTemporaryDir out;
    const QString pdf = out.filePath("out.pdf"), csv = out.filePath("out.csv");
    const Ran ran = brlmb(QStringList{"report", name, "--pdf", pdf, "--csv", csv, "--data", m_sample} + options);
    QVERIFY2(ran.status == 0, qPrintable(ran.err));

    // The same report as its window previews it.
    TDM1 dm(m_sample + "/", m_sample + "/TABLES/");
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    std::unique_ptr<TVaultReport> vault;
    ReportJob job;
    if (name == "dealer-list") {
        job = TrptDlrList().job(dealerListRows(dm));
    } else if (name == "dealer-detail") {
        job = TrptDlrDetail().job(dealerDetailRows(dm, DealerReportSelection{{}, {}, "SA"}));
    } else if (name == "vault-levels") {
        vault = std::make_unique<TrptStock>(dm);
        job = vault->job();
    } else if (name == "vault-audit") {
        job = TqrDealerAudit().job(dealerAuditRows(dm));
    } else {
        auto quarterly = std::make_unique<TrptVaultQtrl>(dm);
        quarterly->setDates(QDate(2025, 12, 1), QDate(2026, 12, 31));
        quarterly->setSeries({firstSeries(dm)});
        vault = std::move(quarterly);
        job = vault->job();
    }
    const int pages = writeReportPdf(job, out.filePath("preview.pdf"));
    const qint64 rows = writeReportCsv(job, out.filePath("preview.csv"));
    QVERIFY(pages > 0);
    QVERIFY(rows > 0);
    QCOMPARE(pdfPages(pdf), pages);
    QCOMPARE(readAll(csv), readAll(out.filePath("preview.csv")));
    QVERIFY(ran.out.contains(QStringLiteral("%1 pages written").arg(pages)));
    QVERIFY(ran.out.contains(QStringLiteral("%1 rows written").arg(rows)));
}

void TestCommandLine::importTables() {
    TestFolder folder;
    const QString source = folder.path("agency");
    // Eleven Paradox files with one dealer; a second source whose dealer name is too wide.
    const auto writeSource = [](const QString& dir, const QString& dealerName) {
        QDir().mkpath(dir + "/TABLES");
        for (const TableDef& t : tableDefs()) {
            std::vector<QVariantList> rows;
            if (t.fileName == "BRDealer.db") {
                QVariantList row(static_cast<int>(t.fields.size()));
                row[0] = 1;
                row[1] = QStringLiteral("CMF1");
                row[5] = dealerName;
                rows.push_back(row);
            }
            const QString at = t.folder == TableFolder::App ? dir : dir + "/TABLES";
            writeParadoxTable(at + '/' + t.fileName.toUpper(),
                              paradoxColumnsOf(t, {{QStringLiteral("Name"), 60}}), rows);
        }
    };
    writeSource(source, QStringLiteral("O\"Brien Motors"));
    const Ran first = brlmb({"import-tables", source, "--csv", folder.path("import.csv")});
    QVERIFY2(first.status == 0, qPrintable(first.err + first.out));
    QVERIFY(readAll(folder.path("import.csv")).contains("BRDealer.db"));

    // The tables hold rows now: replaced only when asked, after a backup.
    const Ran again = brlmb({"import-tables", source});
    QCOMPARE(again.status, 2);
    QVERIFY2(again.err.contains(QLatin1String("BRDealer.db (1 rows)")), qPrintable(again.err));
    QVERIFY(QDir(folder.dirs().ArchiveDir).isEmpty());

    const QString wide = folder.path("wide");
    writeSource(wide, QString(50, QLatin1Char('W')));
    const Ran refused = brlmb({"import-tables", wide, "--replace", "--pdf", folder.path("import.pdf")});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(QLatin1String("nothing was kept")), qPrintable(refused.err));
    QVERIFY(pdfPages(folder.path("import.pdf")) >= 1);
    QCOMPARE(QDir(folder.dirs().ArchiveDir).entryList(QDir::Files).size(), 1);
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    QCOMPARE(dm.GetDealerName(QStringLiteral("1")), QStringLiteral("O\"Brien Motors"));
}

void TestCommandLine::sampleAgency() {
    QVERIFY2(m_built.status == 0, qPrintable(m_built.err));
    QVERIFY(m_built.out.contains(QLatin1String("Clerk id: TRAINER")));
    QVERIFY(m_built.out.contains(QLatin1String("Password: Trainer-pw-7")));
    const QByteArray log = readAll(m_sample + "/LOGS/OvrNight.Log");
    QVERIFY(log.contains("clerk TRAINER"));
    QVERIFY(!log.contains("Trainer-pw-7"));

    // Never into a folder that holds anything.
    const Ran refused = brlmb({"sample", m_sample});
    QCOMPARE(refused.status, 2);
    QVERIFY(refused.err.contains(QLatin1String("is not empty")));

    // The trainer works on it at once, from the command line too; a wrong password is refused.
    const QTemporaryDir out;
    const Ran report = brlmb({"report", "dealer-list", "--csv", out.filePath("dealers.csv"), "--data",
                              m_sample, "--clerk", "trainer", "--password-file", m_trainerPassword});
    QVERIFY2(report.status == 0, qPrintable(report.err));
    QVERIFY(readAll(out.filePath("dealers.csv")).count('\n') > 5);
    const Ran wrong = brlmb({"verify", "--data", m_sample, "--clerk", "TRAINER", "--password-file",
                             secretFile(out.filePath("wrong.pw"), "not-the-password")});
    QCOMPARE(wrong.status, 2);
}

void TestCommandLine::tablesThroughADatabaseServer() {
    if (!PgCluster::unavailable().isEmpty())
        QSKIP("no PostgreSQL on this machine");
    QVERIFY2(m_built.status == 0, qPrintable(m_built.err));
    PgCluster server;
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    const QString withPassword = server.newDatabase();
    const QString url = QStringLiteral("postgresql://%1@127.0.0.1:%2/brl1?sslmode=disable")
                            .arg(server.user())
                            .arg(server.port());
    const QList<QPair<QString, QString>> password{{QStringLiteral("PGPASSWORD"), server.password()}};

    // Never a password on the command line, where every user of the machine sees it.
    const Ran refused = brlmb({"copy-to-server", "--data", m_sample, "--database", withPassword});
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.err.contains(QLatin1String("PGPASSWORD")), qPrintable(refused.err));
    QVERIFY(!refused.err.contains(server.password()));

    const Ran to = brlmb({"copy-to-server", "--data", m_sample, "--database", url}, nullptr, password);
    QVERIFY2(to.status == 0, qPrintable(to.err));
    QVERIFY2(to.out.contains(QLatin1String("compared equal")), qPrintable(to.out));
    // Another workstation exchanging with the host: the exchange touches nothing and ends
    // with 3, for a script to run it again later.
    {
        TDM1 other(m_root.filePath(QStringLiteral("nowhere/")), m_root.filePath(QStringLiteral("nowhere/")));
        other.useServer(withPassword);
        QVERIFY(other.OpenProfileTables() && other.OpenInventoryTables());
        const ExchangeLock exchanging(other.connection(), QStringLiteral("ANNA"));
        const Ran busy = brlmb({"exchange", "--data", m_sample, "--database", url}, nullptr, password);
        QCOMPARE(busy.status, 3);
        QVERIFY2(busy.err.contains(QLatin1String("Clerk ANNA is exchanging with the host")), qPrintable(busy.err));
    }
    const QString back = m_root.filePath(QStringLiteral("from-server"));
    const Ran from = brlmb({"copy-from-server", "--database", url, back}, nullptr, password);
    QVERIFY2(from.status == 0, qPrintable(from.err));
    QCOMPARE(brlmb({"verify", "--data", back}).status, 0);
    // Into a folder that holds something: refused, nothing written.
    QCOMPARE(brlmb({"copy-from-server", "--database", url, back}, nullptr, password).status, 2);

    const Ran dumped = brlmb({"backup", "--data", back, "--database", url}, nullptr, password);
    QVERIFY2(dumped.status == 0, qPrintable(dumped.err));
    QCOMPARE(QDir(back + QStringLiteral("/ARCHIVE")).entryList({QStringLiteral("Backup-*.pgdump")}).size(), 1);
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
