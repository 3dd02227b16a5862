// The workstation's database setting: its checks, its URL both ways, the password file's
// rules, saving and reading it, the Database window, and what Test finds on a real server
// (when the program runs on one: BRL_TEST_BACKEND=server).
#include "PgCluster.h"
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"

#include "shell/DatabaseDlg.h"
#include "shell/core/DatabaseSetting.h"
#include "shell/core/QelRegistry.h"
#include "shell/core/ServerLook.h"
#include "store/DM1.h"
#include "toolkit/core/Error.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

using namespace brl;
using brl::test::PgCluster;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;
using brl::test::serverForTests;

namespace {

// A server setting that passes every check, used as the baseline that most tests alter one field
// of. Its port, 5433, is not PostgreSQL's default.
DatabaseSetting server() {
    DatabaseSetting s;
    s.kind = DatabaseKind::Server;
    s.host = QStringLiteral("db.agency.lan");
    s.port = 5433;
    s.database = QStringLiteral("brl");
    s.user = QStringLiteral("clerk1");
    s.tls = TlsMode::Require;
    return s;
}

// A file that exists, for the certificate fields.
QString someFile(const TestFolder& folder, const QString& name) {
    // The file only has to exist; one header line is written, and the open's result goes
    // unchecked.
    const QString path = folder.path(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("-----BEGIN CERTIFICATE-----\n");
    return path;
}

// The cluster's URL without its password, as a workstation's setting names it.
DatabaseSetting settingOf(const QString& clusterUrl) {
    // The password is taken out first because DatabaseSettingFromUrl refuses any URL that carries
    // one. qFatal stops the run if the cluster's URL is refused, since no later step could run
    // without a setting.
    QUrl url(clusterUrl);
    url.setPassword(QString());
    QString error;
    const std::optional<DatabaseSetting> s = DatabaseSettingFromUrl(url.toString(), error);
    if (!s)
        qFatal("%s", qPrintable(error));
    return *s;
}

QString passwordOf(const QString& clusterUrl) { return QUrl(clusterUrl).password(); }

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void settingIsChecked_data();
    void settingIsChecked();
    void urlBothWays();
    void urlsTheProgramRefuses_data();
    void urlsTheProgramRefuses();
    void passwordFileRules_data();
    void passwordFileRules();
    void savedAndReadBack();
    void windowRefusesBadInputAndSaves();
    void testTellsWhatTheServerHolds();
};

void TestDatabase::settingIsChecked_data() {
    // Each row changes the one field that "field" names on server(). "refusal" is a part of the
    // expected message, checked with contains, so a row need not give the whole text.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal"); // a part of the message; empty: accepted
    QTest::newRow("as given") << "" << "" << "";
    QTest::newRow("empty host") << "host" << "" << "The server's name is empty.";
    QTest::newRow("blank in host") << "host" << "db agency" << "holds the character \" \"";
    QTest::newRow("quote in database") << "database" << "brl\"; DROP" << "character \"\"\"";
    QTest::newRow("apostrophe in user") << "user" << "o'brien" << "character \"'\"";
    QTest::newRow("at in user") << "user" << "a@b" << "character \"@\"";
    QTest::newRow("slash in database") << "database" << "a/b" << "character \"/\"";
    // Both ends of the port range are checked: 0 and 65536 are refused, while 65535 is accepted.
    QTest::newRow("port 0") << "port" << "0" << "The port is a number from 1 to 65535.";
    QTest::newRow("port 65536") << "port" << "65536" << "The port is a number from 1 to 65535.";
    QTest::newRow("port 65535") << "port" << "65535" << "";
    // "cert" sets both the certificate and the key to the same path, so the refusal comes from the
    // path check itself: a relative path, or a file that is not there.
    QTest::newRow("relative certificate") << "cert" << "client.crt" << "full path";
    QTest::newRow("missing certificate") << "cert" << "/nowhere/client.crt" << "is not there";
    // "certonly" gives an existing certificate with no key, which is refused; "certandkey" gives
    // both, which is accepted.
    QTest::newRow("certificate without key") << "certonly" << "" << "needs its key";
    QTest::newRow("certificate with key") << "certandkey" << "" << "";
}

void TestDatabase::settingIsChecked() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    TestFolder folder;
    DatabaseSetting s = server();
    if (field == QLatin1String("host"))
        s.host = value;
    else if (field == QLatin1String("database"))
        s.database = value;
    else if (field == QLatin1String("user"))
        s.user = value;
    else if (field == QLatin1String("port"))
        s.port = value.toInt();
    else if (field == QLatin1String("cert"))
        s.clientCertificate = s.clientKey = value;
    else if (field == QLatin1String("certonly"))
        s.clientCertificate = someFile(folder, QStringLiteral("client.crt"));
    else if (field == QLatin1String("certandkey")) {
        s.clientCertificate = someFile(folder, QStringLiteral("client.crt"));
        s.clientKey = someFile(folder, QStringLiteral("client.key"));
    }
    const QString problem = CheckDatabaseSetting(s);
    // An empty refusal means the setting must be accepted with no message at all. Otherwise the
    // actual message is printed when it lacks the expected part.
    if (refusal.isEmpty())
        QCOMPARE(problem, QString());
    else
        QVERIFY2(problem.contains(refusal), qPrintable(problem));
    // A local setting needs nothing.
    QCOMPARE(CheckDatabaseSetting(DatabaseSetting{}), QString());
}

void TestDatabase::urlBothWays() {
    TestFolder folder;
    DatabaseSetting s = server();
    // Folder names with characters that mean something in a URL stay whole.
    const QString odd = folder.path(QStringLiteral("a&b #c"));
    QVERIFY(QDir().mkpath(odd));
    s.rootCertificate = someFile(folder, QStringLiteral("a&b #c/root.crt"));
    s.clientCertificate = someFile(folder, QStringLiteral("a&b #c/me.crt"));
    s.clientKey = someFile(folder, QStringLiteral("a&b #c/me.key"));
    // address() is the short form shown to clerks: user, host, port and database, with no scheme
    // or TLS mode.
    QCOMPARE(s.address(), QStringLiteral("clerk1@db.agency.lan:5433/brl"));
    // sslmode is the first query setting, and the certificate settings follow after '&'.
    QVERIFY(s.url().startsWith(QStringLiteral("postgresql://clerk1@db.agency.lan:5433/brl?sslmode=require&")));
    QString error;
    const std::optional<DatabaseSetting> back = DatabaseSettingFromUrl(s.url(), error);
    QVERIFY2(back, qPrintable(error));
    // The round trip must give back every field unchanged, including the three certificate paths
    // with their odd characters.
    QCOMPARE(*back, s);

    // The password goes into the URL to connect with only, escaped; never into url().
    const QString withPassword = s.connectionUrl(QStringLiteral("p@ss:w/rd"));
    QCOMPARE(QUrl(withPassword).password(), QStringLiteral("p@ss:w/rd"));
    QCOMPARE(QUrl(withPassword).userName(), QStringLiteral("clerk1"));
    // The escaped form "p%40ss" must not leak into url(), which is the form that gets saved and
    // copied.
    QVERIFY(!s.url().contains(QLatin1String("p%40ss")));
    // With an empty password, the connection URL is just url().
    QCOMPARE(s.connectionUrl(QString()), s.url());
}

void TestDatabase::urlsTheProgramRefuses_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("password after the user") << "postgresql://clerk:Pw-xyz-9@db/brl" << "must not carry the password";
    QTest::newRow("password as a setting") << "postgresql://clerk@db/brl?password=Pw-xyz-9" << "must not carry the password";
    QTest::newRow("another scheme") << "mysql://clerk@db/brl" << "postgresql://user@host:port/database";
    QTest::newRow("no user") << "postgresql://db/brl" << "names the user";
    QTest::newRow("unknown setting") << "postgresql://clerk@db/brl?options=-c%20x" << "not \"options\"";
    QTest::newRow("bad mode") << "postgresql://clerk@db/brl?sslmode=allow" << "sslmode is one of";
    QTest::newRow("no database") << "postgresql://clerk@db" << "database's name is empty";
}

void TestDatabase::urlsTheProgramRefuses() {
    QFETCH(QString, url);
    QFETCH(QString, refusal);
    QString error;
    QVERIFY(!DatabaseSettingFromUrl(url, error));
    QVERIFY2(error.contains(refusal), qPrintable(error));
    // Each refusal message must leave out the password the URL carried, so showing the error never
    // reveals it.
    QVERIFY(!error.contains(QLatin1String("Pw-xyz-9")));
}

void TestDatabase::passwordFileRules_data() {
    QTest::addColumn<QByteArray>("text");
    // "-" stands for no matching line, because passwordFileRules turns an empty optional into "-"
    // with value_or.
    QTest::addColumn<QString>("found"); // "-": none fits
    // Each line is host:port:database:user:password and is matched against server(), with '*'
    // matching any value.
    QTest::newRow("exact") << QByteArray("db.agency.lan:5433:brl:clerk1:pw1\n") << "pw1";
    QTest::newRow("wildcards") << QByteArray("*:*:*:clerk1:pw2") << "pw2";
    // The comment line is skipped and "other" does not match the host, so "*:5433:*:*:yes" is the
    // first line that fits. The later catch-all line is never reached.
    QTest::newRow("first that fits wins")
        << QByteArray("# comment\nother:5433:brl:clerk1:no\n*:5433:*:*:yes\n*:*:*:*:later")
        << "yes";
    QTest::newRow("another port") << QByteArray("db.agency.lan:5432:brl:clerk1:pw") << "-";
    // A backslash-colon reads as ':' and a double backslash as a single '\'. The trailing "\r\n"
    // does not become part of the password.
    QTest::newRow("escaped colon in the password")
        << QByteArray("*:*:*:*:a\\:b\\\\c\r\n") << "a:b\\c";
    QTest::newRow("too few fields") << QByteArray("*:*:*:pw") << "-";
}

void TestDatabase::passwordFileRules() {
    QFETCH(QByteArray, text);
    QFETCH(QString, found);
    const std::optional<QString> password = PasswordFileEntry(text, server());
    QCOMPARE(password.value_or(QStringLiteral("-")), found);
}

void TestDatabase::savedAndReadBack() {
    TestFolder folder;
    // ReadDatabaseSetting and WriteDatabaseSetting work through this registry object, which is
    // built on machineSettingsFile().
    const TQelRegistry registry(machineSettingsFile());
    // With nothing written yet, the setting reads as DatabaseSetting{}, the local data folder.
    QCOMPARE(ReadDatabaseSetting(registry), DatabaseSetting{}); // nothing set: local
    WriteDatabaseSetting(registry, server());
    QCOMPARE(ReadDatabaseSetting(registry), server());
    // A refused setting writes nothing.
    DatabaseSetting bad = server();
    bad.host = QStringLiteral("db'x");
    // The setting is checked before anything is written, so the throw leaves the previously saved
    // server intact.
    QVERIFY_THROWS_EXCEPTION(Error, WriteDatabaseSetting(registry, bad));
    QCOMPARE(ReadDatabaseSetting(registry), server());
    // A hand-edited setting the program would refuse reads as the data folder, not as half a
    // server.
    registry.WriteSetting(QStringLiteral("Port"), 99999, registry.KeyPath() + QStringLiteral("\\Database"),
                          SettingKind::Integer);
    QCOMPARE(ReadDatabaseSetting(registry), DatabaseSetting{});
    // Writing the default local setting reads back as local too.
    WriteDatabaseSetting(registry, DatabaseSetting{});
    QCOMPARE(ReadDatabaseSetting(registry), DatabaseSetting{});
}

void TestDatabase::windowRefusesBadInputAndSaves() {
    TestFolder folder;
    // Message boxes are captured as text instead of being shown, so boxes.texts() holds what a
    // clerk would have seen.
    ScriptedMessageBoxes boxes;
    const TQelRegistry registry(machineSettingsFile());
    TfrmDatabase window(registry);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The window opens on Local, with the server fields and the Test button disabled.
    QVERIFY(window.findChild<QRadioButton*>(QStringLiteral("Local"))->isChecked());
    auto* host = window.findChild<QLineEdit*>(QStringLiteral("Host"));
    QVERIFY(!host->isEnabled());
    QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("Test"))->isEnabled());
    // The copy buttons wait for their work to be given.
    QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("CopyToServer"))->isEnabled());

    window.findChild<QRadioButton*>(QStringLiteral("Server"))->setChecked(true);
    QVERIFY(host->isEnabled());
    QString copiedTo;
    // The copy actions are callbacks. Once both are set, updateCopyButtons enables the buttons;
    // this one records the URL it is handed.
    window.copyToServer = [&](QWidget*, const QString& url) { copiedTo = url; };
    window.copyFromServer = [](QWidget*, const QString&) {};
    window.updateCopyButtons();
    auto* copyTo = window.findChild<QPushButton*>(QStringLiteral("CopyToServer"));
    QVERIFY(copyTo->isEnabled());

    // Keyboard only: Enter moves from field to field.
    host->setFocus();
    QTest::keyClicks(host, QStringLiteral("db.agency.lan"));
    // Return moves the focus to Port instead of accepting the dialog.
    QTest::keyClick(host, Qt::Key_Return);
    auto* port = window.findChild<QLineEdit*>(QStringLiteral("Port"));
    QVERIFY(port->hasFocus());
    // The existing port text is selected so the typed 70000 replaces it rather than being added to
    // it.
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("70000"));
    window.findChild<QLineEdit*>(QStringLiteral("DatabaseName"))->setText(QStringLiteral("brl"));
    auto* user = window.findChild<QLineEdit*>(QStringLiteral("User"));
    user->setText(QStringLiteral("clerk1"));
    // accept() refuses the setting: it shows exactly one message, puts the focus back on the field
    // at fault and keeps the window open.
    window.accept();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The port is a number from 1 to 65535.")});
    QVERIFY(port->hasFocus());
    QVERIFY(window.isVisible());
    port->setText(QStringLiteral("5433"));
    // A double quote in the user name is refused with the name quoted in the message, and the
    // focus goes to User.
    user->setText(QStringLiteral("o\"brien"));
    window.accept();
    QVERIFY(user->hasFocus());
    QVERIFY(boxes.texts().last().contains(QLatin1String("user name \"o\"brien\"")));
    QCOMPARE(ReadDatabaseSetting(registry), DatabaseSetting{}); // nothing saved so far
    QVERIFY(copiedTo.isEmpty());
    // Copying uses the same check, so the callback is never called while the setting is refused.
    QTest::mouseClick(copyTo, Qt::LeftButton);
    QVERIFY(copiedTo.isEmpty()); // refused as well

    window.findChild<QLineEdit*>(QStringLiteral("User"))->setText(QStringLiteral("clerk1"));
    auto* tls = window.findChild<QComboBox*>(QStringLiteral("Tls"));
    // With TLS set to "require", the window's setting is exactly server().
    tls->setCurrentIndex(tls->findText(QStringLiteral("require")));
    auto* password = window.findChild<QLineEdit*>(QStringLiteral("ServerPassword"));
    // The password field echoes as a password.
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QTest::mouseClick(copyTo, Qt::LeftButton);
    // The copy gets url(), which carries no password.
    QCOMPARE(copiedTo, server().url());
    boxes.clear();
    window.accept();
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QVERIFY(window.changed());
    QCOMPARE(ReadDatabaseSetting(registry), server());
    // No password anywhere in the settings file.
    QFile settings(machineSettingsFile());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    QVERIFY(text.contains("db.agency.lan"));
    // "assword" matches both "Password" and "password", so neither a key nor a value with that
    // word may appear in the settings file.
    QVERIFY(!text.contains("assword"));
}

void TestDatabase::testTellsWhatTheServerHolds() {
    PgCluster* cluster = serverForTests();
    // Without a test server the whole test is skipped.
    if (!cluster)
        QSKIP("runs on a server only (BRL_TEST_BACKEND=server)");
    TestFolder folder;
    const QString url = cluster->newDatabase();
    const DatabaseSetting s = settingOf(url);
    const QString password = passwordOf(url);

    ServerFindings found = LookAtServer(s, s.connectionUrl(password));
    QVERIFY(found.version.startsWith(QLatin1String("PostgreSQL")));
    QVERIFY(!found.databaseMissing);
    // A fresh database holds none of the agency's tables, while allTables is 11.
    QCOMPARE(found.agencyTables, 0);
    QCOMPARE(found.allTables, 11);
    QVERIFY(DescribeFindings(s, found).contains(QLatin1String("holds none of the agency's tables")));

    {
        TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
        dm.useServer(url);
        QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    }
    found = LookAtServer(s, s.connectionUrl(password));
    QCOMPARE(found.agencyTables, 11);
    QVERIFY(!found.holdsRows);
    QVERIFY(DescribeFindings(s, found).contains(QLatin1String("all 11 of the agency's tables, all of them empty")));

    // A database name that does not exist is reported as missing, yet the server still answers
    // with its version.
    DatabaseSetting missing = s;
    missing.database = QStringLiteral("nosuchdb");
    found = LookAtServer(missing, missing.connectionUrl(password));
    QVERIFY(found.databaseMissing);
    QVERIFY(found.version.startsWith(QLatin1String("PostgreSQL")));
    QVERIFY(DescribeFindings(missing, found).contains(QLatin1String("no database named \"nosuchdb\"")));

    // A wrong password is an error that does not repeat it.
    try {
        LookAtServer(s, s.connectionUrl(QStringLiteral("wrong-pw-123")));
        QFAIL("a wrong password was accepted");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QLatin1String("password authentication failed")),
                 qPrintable(e.message()));
        QVERIFY(!e.message().contains(QLatin1String("wrong-pw-123")));
    }

    // The window's Test with the password typed tells the same.
    ScriptedMessageBoxes boxes;
    const TQelRegistry registry(machineSettingsFile());
    // The setting is saved so the window opens with it. The password exists only as typed into the
    // field.
    WriteDatabaseSetting(registry, s);
    TfrmDatabase window(registry);
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("ServerPassword"))->setText(password);
    // Test writes what it finds into the findings label and shows no message box.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Test")), Qt::LeftButton);
    QVERIFY2(window.findings()->text().contains(QLatin1String("all 11 of the agency's tables")),
             qPrintable(window.findings()->text()));
    QVERIFY(boxes.texts().isEmpty());
}

QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
