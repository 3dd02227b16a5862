// The communication library against a real FTP server on loopback: listing (MLSD and the NLST
// fallback), fetch and send with their temporary names, a refused log-on, a dead and a silent
// host, Cancel, hostile names from the host, explicit FTPS; and its windows as a clerk sees
// them, with the password never in a file or the log.
#include "host/CommDesktop.h"
#include "host/core/CommLog.h"
#include "host/CommSetupDlg.h"
#include "host/core/CommTransfer.h"
#include "host/core/DComm.h"
#include "maintenance/Logview.h"
#include "toolkit/LongWork.h"

#include "FileBytes.h"
#include "FtpServer.h"
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"
#include "WindowDriving.h"
#include "WindowShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QStorageInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <optional>

using namespace brl;
using namespace brl::test;

namespace {

const QString User = QStringLiteral("brhost");
const QString Secret = QStringLiteral("Pw-7b1e!x9q");

bool hasPythonOpenSsl() {
    QProcess probe;
    probe.start(ftpPython(), {QStringLiteral("-c"), QStringLiteral("import OpenSSL")});
    return probe.waitForFinished(20000) && probe.exitCode() == 0;
}

// The host's loopback server with this test's account.
class LoopbackHost : public test::FtpServer {
public:
    explicit LoopbackHost(const QString& root, const QStringList& options = {})
        : test::FtpServer(root, User, Secret, options) {}
};

class GivenPassword final : public TCommUi {
public:
    explicit GivenPassword(QString password) : m_password(std::move(password)), m_installed(*this) {}
    QString editEntry(QWidget*, const QString&) override { return {}; }
    void viewLog(QWidget*) override {}
    std::optional<QString> password(const TCommSettings&) override {
        ++asked;
        return m_password;
    }
    int asked = 0;

private:
    QString m_password;
    InstallCommUi m_installed;
};

void writeFile(const QString& fileName, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestComm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsWithMlsd();
    void listsWithNlstWhenMlsdIsRefused();
    void fetchesThroughTemporaryName();
    void fetchKeepsExistingFileUnlessAskedToReplace();
    void sendsThroughTemporaryName();
    void refusedLogOnIsFalseAndLoggedWithoutPassword();
    void deadHostFailsAtOnce();
    void silentHostTimesOut();
    void cancelStopsFetchAndSend();
    void hostileNamesChooseNoLocalPath();
    void explicitFtps();
    void fetchRefusesWhatIsTooBigOrNotWhole();
    void fetchKeepsRoomOnTheDataDisk();
    void trickleAndSlowHostEndWithinLimits();
    void sendCheckedAgainstWhatTheHostKept();
    void exchangeAsksOnceAndRunsOnWorker();

    void phonebookKeepsNamedEntries();
    void setupDialogSavesEntryWithoutPassword();
    void passwordAskedEachExchangeWithoutSecretStore();
    void viewLogShowsTransferLog();

private:
    TCommSettings settingsFor(int port, CommProtocol protocol = CommProtocol::Ftp) const;
    void useEntry(const TCommSettings& settings) const;
    QString root() const { return m_folder->path(QStringLiteral("host")); }
    QString reports() const { return m_folder->dirs().ReportsDir; }
    QString log() const { return QString::fromLocal8Bit(readAll(commLogFile())); }
    void noSecretAnywhere() const;

    std::optional<TestFolder> m_folder;
};

void TestComm::initTestCase() {
    if (ftpPython().isEmpty())
        QSKIP("python3 with pyftpdlib is not installed");
    // No desktop secret store in the tests: the password is asked and kept in memory.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void TestComm::init() {
    m_folder.emplace();
    QDir().mkpath(root());
    DCommInit();
}

void TestComm::cleanup() {
    if (m_folder)
        noSecretAnywhere();
    m_folder.reset();
}

TCommSettings TestComm::settingsFor(int port, CommProtocol protocol) const {
    TCommSettings settings;
    settings.protocol = protocol;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.user = User;
    settings.connectTimeout = 5;
    settings.responseTimeout = 5;
    return settings;
}

void TestComm::useEntry(const TCommSettings& settings) const {
    const TCommPhonebook phonebook = DCommPhonebook();
    phonebook.saveEntry(QStringLiteral("Test host"), settings);
    phonebook.setCurrentEntry(QStringLiteral("Test host"));
}

// Nothing the program wrote (settings, logs, received files) holds the password.
void TestComm::noSecretAnywhere() const {
    for (const QString& name : filesUnder(m_folder->path())) {
        if (name.startsWith(QLatin1String("host/")))
            continue; // the server's own folder
        const QByteArray bytes = readAll(m_folder->path(name));
        QVERIFY2(!bytes.contains(Secret.toUtf8()), qPrintable(name + " holds the password"));
    }
}

void TestComm::listsWithMlsd() {
    writeFile(root() + "/BRINVOrder", "order\r\n");
    writeFile(root() + "/INVBatch.BR", "batch\r\n");
    QDir(root()).mkdir(QStringLiteral("Shipped"));
    const LoopbackHost server(root());
    QVERIFY(server.port());
    useEntry(settingsFor(server.port()));
    const GivenPassword ui(Secret);

    const QString listing = DCommGetFTPDirectory(QLatin1String(HostIdentity), {});
    QStringList lines = listing.split(QLatin1Char('\n'));
    QCOMPARE(lines.takeLast(), QString()); // every line ends in a line feed
    lines.sort();
    // Files carry the size the host gave, for the fetch to check what arrives against.
    QCOMPARE(lines, (QStringList{"BRINVOrder|f|7", "INVBatch.BR|f|7", "Shipped|d"}));
    QVERIFY(DCommLastError().isEmpty());
    QVERIFY2(log().contains(QLatin1String("Connect ftp://127.0.0.1:") + QString::number(server.port())
                            + QLatin1String("/ as brhost: ok")), qPrintable(log()));
    QVERIFY(log().contains(QLatin1String(": ok, 3 entries (MLSD)")));
}

void TestComm::listsWithNlstWhenMlsdIsRefused() {
    writeFile(root() + "/BRINVDisc", "disc\r\n");
    const LoopbackHost server(root(), {QStringLiteral("--no-mlsd")});
    QVERIFY(server.port());
    useEntry(settingsFor(server.port()));
    const GivenPassword ui(Secret);

    QCOMPARE(DCommGetFTPDirectory(QLatin1String(HostIdentity), {}), QStringLiteral("BRINVDisc|f\n"));
    QVERIFY(log().contains(QLatin1String("MLSD refused")));
    QVERIFY(log().contains(QLatin1String(": ok, 1 entries (NLST)")));
}

void TestComm::fetchesThroughTemporaryName() {
    QByteArray content;
    for (int i = 0; i < 2000; ++i)
        content += QByteArray::number(i).rightJustified(143, '0') + "\r\n";
    writeFile(root() + "/BRINVOrder", content);
    const LoopbackHost server(root());
    QVERIFY(server.port());
    useEntry(settingsFor(server.port()));
    const GivenPassword ui(Secret);

    // What lands in the reports folder meanwhile: never the target name before the end.
    const QString target = reports() + "BRINVOrder";
    bool targetSeenEarly = false;
    const Progress watch = [&](qint64 done, qint64 total) {
        if (total > 0 && done < total && QFile::exists(target))
            targetSeenEarly = true;
        return true;
    };
    QVERIFY(DCommGetFTPFile(QLatin1String(HostIdentity), target, QStringLiteral("BRINVOrder"), 1, watch));
    QVERIFY(!targetSeenEarly);
    QCOMPARE(readAll(target), content); // binary: CR LF kept
    QCOMPARE(filesUnder(reports()), QStringList{"BRINVOrder"});
    QVERIFY(log().contains(QStringLiteral("Get BRINVOrder to %1: ok, %2 bytes").arg(target).arg(content.size())));

    // A file the host does not have: false, nothing left behind.
    QVERIFY(!DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "BRINVAddress",
                             QStringLiteral("BRINVAddress"), 1));
    QVERIFY(!DCommLastError().isEmpty());
    QCOMPARE(filesUnder(reports()), QStringList{"BRINVOrder"});
}

void TestComm::fetchKeepsExistingFileUnlessAskedToReplace() {
    writeFile(root() + "/BRINVDisc", "new report\r\n");
    writeFile(reports() + "BRINVDisc", "old report\r\n");
    const LoopbackHost server(root());
    QVERIFY(server.port());
    useEntry(settingsFor(server.port()));
    const GivenPassword ui(Secret);

    QVERIFY(!DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "BRINVDisc", QStringLiteral("BRINVDisc"), 0));
    QCOMPARE(readAll(reports() + "BRINVDisc"), QByteArray("old report\r\n"));
    QVERIFY(DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "BRINVDisc", QStringLiteral("BRINVDisc"),
                            DCommReplace));
    QCOMPARE(readAll(reports() + "BRINVDisc"), QByteArray("new report\r\n"));
    QCOMPARE(filesUnder(reports()), QStringList{"BRINVDisc"});
}

void TestComm::sendsThroughTemporaryName() {
    const QByteArray shipments = QByteArray(144, 'S') + "\r\n" + QByteArray(144, 'T') + "\r\n";
    writeFile(reports() + "BRINVShip", shipments);
    writeFile(root() + "/Shipped/BRINVShip", "an older copy on the host");
    const LoopbackHost server(root());
    QVERIFY(server.port());
    useEntry(settingsFor(server.port()));
    const GivenPassword ui(Secret);

    QVERIFY(DCommPutFTPFile(QLatin1String(HostIdentity), reports() + "BRINVShip",
                            QStringLiteral("Shipped/BRINVShip"), 0));
    QCOMPARE(readAll(root() + "/Shipped/BRINVShip"), shipments);
    QCOMPARE(filesUnder(root()), QStringList{"Shipped/BRINVShip"}); // the temporary name is gone
    QVERIFY(QFile::exists(reports() + "BRINVShip")); // deleting it is the caller's part
    // The host saw the temporary name first, then the rename.
    const QString lines = log();
    QVERIFY(lines.contains(QStringLiteral("Put %1 to Shipped/BRINVShip: ok, %2 bytes")
                               .arg(reports() + "BRINVShip").arg(shipments.size())));

    // The file's own folder is made when the host lacks it, but not the folders above it: a
    // host without those is set up otherwise than the entry expects, and the send says so.
    QVERIFY(!DCommPutFTPFile(QLatin1String(HostIdentity), reports() + "BRINVShip",
                             QStringLiteral("Returns/Today/BRINVShip"), 0));
    QVERIFY(!QFileInfo::exists(root() + "/Returns"));
    QVERIFY(log().contains(QStringLiteral("failed: the host's folder \"Returns\" does not exist")));
    QVERIFY(QDir().mkpath(root() + "/Returns"));
    QVERIFY(DCommPutFTPFile(QLatin1String(HostIdentity), reports() + "BRINVShip",
                            QStringLiteral("Returns/Today/BRINVShip"), 0));
    QCOMPARE(readAll(root() + "/Returns/Today/BRINVShip"), shipments);
    // A missing local file is false, and says so.
    QVERIFY(!DCommPutFTPFile(QLatin1String(HostIdentity), reports() + "Nothing", QStringLiteral("Shipped/Nothing"), 0));
    QVERIFY(!QFile::exists(root() + "/Shipped/Nothing"));
}

void TestComm::refusedLogOnIsFalseAndLoggedWithoutPassword() {
    writeFile(root() + "/BRINVOrder", "order\r\n");
    writeFile(reports() + "BRINVShip", "records\r\n");
    const LoopbackHost server(root());
    QVERIFY(server.port());
    useEntry(settingsFor(server.port()));
    const QString wrong = QStringLiteral("Wrong-") + Secret;
    const GivenPassword ui(wrong);

    QCOMPARE(DCommGetFTPDirectory(QLatin1String(HostIdentity), {}), QString());
    QVERIFY(DCommLastError().contains(QLatin1String("Login denied")));
    QVERIFY(!DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "BRINVOrder", QStringLiteral("BRINVOrder"), 1));
    QVERIFY(!DCommPutFTPFile(QLatin1String(HostIdentity), reports() + "BRINVShip", QStringLiteral("Shipped/BRINVShip"), 0));
    QVERIFY(!QFile::exists(reports() + "BRINVOrder"));
    QVERIFY(!QFile::exists(root() + "/Shipped/BRINVShip"));
    const QString lines = log();
    QCOMPARE(lines.count(QLatin1String("as brhost: failed: Login denied")), 3);
    QVERIFY(!lines.contains(wrong));
    QVERIFY(!DCommLastError().contains(wrong));
}

void TestComm::deadHostFailsAtOnce() {
    int port = 0;
    {
        QTcpServer probe; // a port nothing listens on once it is closed
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    useEntry(settingsFor(port));
    const GivenPassword ui(Secret);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(DCommGetFTPDirectory(QLatin1String(HostIdentity), {}), QString());
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY2(log().contains(QLatin1String("failed: Couldn't connect to server")), qPrintable(log()));
}

void TestComm::silentHostTimesOut() {
    // Accepts connections (the system does) and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    TCommSettings settings = settingsFor(silent.serverPort());
    settings.connectTimeout = 2;
    settings.responseTimeout = 2;
    useEntry(settings);
    const GivenPassword ui(Secret);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "BRINVOrder", QStringLiteral("BRINVOrder"), 1));
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= 1500 && elapsed < 4500, qPrintable(QString::number(elapsed)));
    QVERIFY(DCommLastError().contains(QLatin1String("no answer within 2 s")));
    QVERIFY(log().contains(QLatin1String("failed: Timeout was reached")));
    QVERIFY(filesUnder(reports()).isEmpty());
}

void TestComm::cancelStopsFetchAndSend() {
    const QByteArray big(600 * 1024, 'x');
    writeFile(root() + "/INVBatch.BR", big);
    writeFile(reports() + "BRINVShip", big);
    const LoopbackHost server(root(), {QStringLiteral("--slow"), QStringLiteral("65536")});
    QVERIFY(server.port());
    useEntry(settingsFor(server.port()));
    const GivenPassword ui(Secret);

    const auto cancelAfterFirstBytes = [](qint64 done, qint64) { return done == 0; };
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(Cancelled, DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "INVBatch.BR",
                                                         QStringLiteral("INVBatch.BR"), 1, cancelAfterFirstBytes));
    QVERIFY(clock.elapsed() < 5000); // at 64 KB/s the whole file would take about 9 s
    QCOMPARE(filesUnder(reports()), QStringList{"BRINVShip"}); // no partial file
    QVERIFY(log().contains(QLatin1String("Get INVBatch.BR to ") + reports() + "INVBatch.BR: cancelled"));

    QVERIFY_THROWS_EXCEPTION(Cancelled, DCommPutFTPFile(QLatin1String(HostIdentity), reports() + "BRINVShip",
                                                         QStringLiteral("Shipped/BRINVShip"), 0,
                                                         cancelAfterFirstBytes));
    QVERIFY(!QFile::exists(root() + "/Shipped/BRINVShip")); // the host never saw the real name
    QVERIFY(log().contains(QLatin1String("Shipped/BRINVShip: cancelled")));
}

void TestComm::hostileNamesChooseNoLocalPath() {
    // Names a host could list: with a line feed (a forged second line), "|", control characters.
    writeFile(root() + "/BRINVOrder", "order");
    writeFile(root() + QStringLiteral("/x\nBRINVAddress|f"), "forged");
    writeFile(root() + QStringLiteral("/pipe|f"), "pipe");
    writeFile(root() + QStringLiteral("/esc\x1b[2Jname"), "escape");
    writeFile(root() + QStringLiteral("/BRINVDisc\r"), "not the report"); // never fetched as BRINVDisc
    const LoopbackHost server(root());
    QVERIFY(server.port());
    useEntry(settingsFor(server.port()));
    const GivenPassword ui(Secret);

    // The line feed ends the host's own line: its first part is a name like any other, the
    // forged rest is no entry.
    QStringList lines = DCommGetFTPDirectory(QLatin1String(HostIdentity), {}).split(QLatin1Char('\n'));
    lines.sort();
    QCOMPARE(lines, (QStringList{"", "BRINVOrder|f|5", "x|f|6"}));
    QVERIFY2(log().contains(QLatin1String("4 unusable names left out")), qPrintable(log()));
    QVERIFY(!log().contains(QLatin1String("\x1b")));

    // A name that would climb out of the reports folder, or a local path that does.
    QDir().mkpath(m_folder->path(QStringLiteral("app/outside")));
    const QStringList hostile{"../BRINVOrder", "..", "sub/BRINVOrder", "BRINV\\Order", "BRINV\rOrder"};
    for (const QString& name : hostile) {
        QVERIFY(!DCommGetFTPFile(QLatin1String(HostIdentity), reports() + name, name, 1));
        QVERIFY2(DCommLastError().contains(QLatin1String("plain")), qPrintable(DCommLastError()));
    }
    QVERIFY(!DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "../outside/BRINVOrder",
                             QStringLiteral("BRINVOrder"), 1));
    QVERIFY(filesUnder(m_folder->path(QStringLiteral("app"))).filter(QStringLiteral("BRINVOrder")).isEmpty());
    QVERIFY(!DCommPutFTPFile(QLatin1String(HostIdentity), reports() + "BRINVShip",
                             QStringLiteral("../BRINVShip"), 0));
}

void TestComm::explicitFtps() {
    if (!hasPythonOpenSsl())
        QSKIP("python3-openssl is not installed");
    writeFile(root() + "/BRINVOrder", "order over TLS\r\n");
    writeFile(reports() + "BRINVShip", "shipment over TLS\r\n");
    const QString certificates = m_folder->path(QStringLiteral("tls"));
    QDir().mkpath(certificates);
    const LoopbackHost server(root(), {QStringLiteral("--tls"), certificates});
    QVERIFY(server.port());
    const GivenPassword ui(Secret);

    // A certificate no authority signed is refused until the entry trusts it.
    TCommSettings settings = settingsFor(server.port(), CommProtocol::Ftps);
    useEntry(settings);
    QCOMPARE(DCommGetFTPDirectory(QLatin1String(HostIdentity), {}), QString());
    QVERIFY2(log().contains(QLatin1String("Connect ftps://127.0.0.1:")) && log().contains(QLatin1String("failed: SSL peer certificate")),
             qPrintable(log()));

    settings.trustedCertificates = certificates + "/cert.pem";
    useEntry(settings);
    QCOMPARE(DCommGetFTPDirectory(QLatin1String(HostIdentity), {}), QStringLiteral("BRINVOrder|f|16\n"));
    QVERIFY(DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "BRINVOrder", QStringLiteral("BRINVOrder"), 1));
    QCOMPARE(readAll(reports() + "BRINVOrder"), QByteArray("order over TLS\r\n"));
    QVERIFY(DCommPutFTPFile(QLatin1String(HostIdentity), reports() + "BRINVShip", QStringLiteral("Shipped/BRINVShip"), 0));
    QCOMPARE(readAll(root() + "/Shipped/BRINVShip"), QByteArray("shipment over TLS\r\n"));

    // A host without TLS is not spoken to in the clear.
    const QString plainRoot = m_folder->path(QStringLiteral("plainhost"));
    QDir().mkpath(plainRoot);
    const LoopbackHost plain(plainRoot);
    QVERIFY(plain.port());
    useEntry(settingsFor(plain.port(), CommProtocol::Ftps));
    QCOMPARE(DCommGetFTPDirectory(QLatin1String(HostIdentity), {}), QString());
    QVERIFY(DCommLastError().contains(QLatin1String("SSL")));
}

namespace {

// A file of that size that takes no room: the host's "2 GB" file.
void writeSparse(const QString& fileName, qint64 size) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

} // namespace

void TestComm::fetchRefusesWhatIsTooBigOrNotWhole() {
    constexpr qint64 Huge = 300LL * 1024 * 1024;
    writeFile(root() + "/BRINVOrder", "ORDER LINE\r\n");    // sent without end
    writeFile(root() + "/BRINVDisc", QByteArray(584, 'd')); // sent half, closed with 226
    writeSparse(root() + "/INVBatch.BR", Huge);
    {
        const LoopbackHost server(root(), {QStringLiteral("--no-size"), QStringLiteral("--endless"),
                                        QStringLiteral("BRINVOrder"), QStringLiteral("--short"),
                                        QStringLiteral("BRINVDisc")});
        QVERIFY(server.port());
        useEntry(settingsFor(server.port()));
        const GivenPassword ui(Secret);
        const QString listing = DCommGetFTPDirectory(QLatin1String(HostIdentity), {});
        QVERIFY(listing.contains(QLatin1String("BRINVDisc|f|584\n")));
        QVERIFY(listing.contains(QLatin1String("INVBatch.BR|f|314572800\n")));

        struct Case {
            const char* name;
            qint64 maxBytes;
            qint64 listed;
            const char* said;
        };
        const Case cases[] = {
            {"BRINVOrder", 1024 * 1024, -1, "the file is bigger than 1048576 bytes"},
            {"BRINVOrder", DefaultFetchLimit, 12, "the host sent more than the 12 bytes it listed"},
            {"BRINVDisc", DefaultFetchLimit, 584, "the host listed 584 bytes but sent 292"},
            {"INVBatch.BR", DefaultFetchLimit, Huge, "the host lists the file at 314572800 bytes"},
        };
        for (const Case& c : cases) {
            QVERIFY(!DCommGetFTPFile(QLatin1String(HostIdentity), reports() + c.name,
                                     QLatin1String(c.name), DCommReplace, noProgress(), c.maxBytes,
                                     c.listed));
            QVERIFY2(DCommLastError().contains(QLatin1String(c.said)), qPrintable(DCommLastError()));
            QCOMPARE(filesUnder(reports()), QStringList()); // nothing kept, no partial file
        }
    }
    // A host that answers SIZE: a file it gives as too big is stopped at its first bytes, and
    // one cut short is caught without the listing's help.
    const LoopbackHost server(root(), {QStringLiteral("--short"), QStringLiteral("BRINVDisc")});
    QVERIFY(server.port());
    useEntry(settingsFor(server.port()));
    const GivenPassword ui(Secret);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "INVBatch.BR",
                             QStringLiteral("INVBatch.BR"), DCommReplace));
    QVERIFY2(DCommLastError().contains(QLatin1String("the host gives the file as 314572800 bytes")),
             qPrintable(DCommLastError()));
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(!DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "BRINVDisc",
                             QStringLiteral("BRINVDisc"), DCommReplace));
    QCOMPARE(filesUnder(reports()), QStringList());
    QVERIFY(!log().contains(QLatin1String(": ok, 292 bytes")));
}

void TestComm::fetchKeepsRoomOnTheDataDisk() {
    writeFile(root() + "/BRINVOrder", QByteArray(4 * 1024 * 1024, 'o'));
    const LoopbackHost server(root());
    QVERIFY(server.port());
    const TCommAccount account{settingsFor(server.port()), Secret};
    const TCommLog transfers(commLogFile());
    const QString target = reports() + "BRINVOrder";

    // The margin as the disk stands now, less 1 MB: a 4 MB file crosses it on its way.
    FetchLimits limits;
    limits.diskMargin = QStorageInfo(reports()).bytesAvailable() - 1024 * 1024;
    Outcome got = commGet(account, transfers, noProgress(), QStringLiteral("BRINVOrder"), target, true, limits);
    QVERIFY(!got);
    QVERIFY2(got.failure.startsWith(QLatin1String("Disk full: the data disk has")), qPrintable(got.failure));
    QCOMPARE(filesUnder(reports()), QStringList());
    // With the size listed it is refused before anything is asked of the host.
    limits.listedSize = 4 * 1024 * 1024;
    got = commGet(account, transfers, noProgress(), QStringLiteral("BRINVOrder"), target, true, limits);
    QVERIFY(got.failure.startsWith(QLatin1String("Disk full")));
    QCOMPARE(log().count(QLatin1String("Connect ftp://")), 1);

    // A disk that really fills up (a small memory disk, where the system lets us make one).
    const QString small = m_folder->path(QStringLiteral("small"));
    QDir().mkpath(small);
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                    QStringLiteral("-o"), QStringLiteral("size=1m"),
                                                    QStringLiteral("tmpfs"), small}) != 0)
        return;
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {small}); });
    // A host that gives no size: the write that meets the full disk says so.
    const LoopbackHost sizeless(root(), {QStringLiteral("--no-size")});
    QVERIFY(sizeless.port());
    const TCommAccount other{settingsFor(sizeless.port()), Secret};
    got = commGet(other, transfers, noProgress(), QStringLiteral("BRINVOrder"), small + "/BRINVOrder",
                  true, FetchLimits{DefaultFetchLimit, -1, 0});
    QVERIFY(!got);
    QVERIFY2(got.failure.startsWith(QLatin1String("Disk full")), qPrintable(got.failure));
    QCOMPARE(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestComm::trickleAndSlowHostEndWithinLimits() {
    writeFile(root() + "/BRINVOrder", QByteArray(100 * 1024, 'o')); // sent 2 bytes a second
    writeFile(root() + "/INVBatch.BR", QByteArray(200 * 1024, 'b'));
    const GivenPassword ui(Secret);
    QElapsedTimer clock;
    {
        // Two bytes a second keep the line alive; the minimum speed ends it.
        const LoopbackHost server(root(), {QStringLiteral("--trickle"), QStringLiteral("BRINVOrder")});
        QVERIFY(server.port());
        TCommSettings settings = settingsFor(server.port());
        settings.responseTimeout = 2;
        useEntry(settings);
        clock.start();
        QVERIFY(!DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "BRINVOrder",
                                 QStringLiteral("BRINVOrder"), DCommReplace));
        QVERIFY2(clock.elapsed() < 9000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(DCommLastError().contains(QLatin1String("less than 256 bytes a second for 2 s")),
                 qPrintable(DCommLastError()));
    }
    // Fast enough for the minimum, too slow for the deadline: 1 s + 200 KB at 100 KB/s = 3 s,
    // where the host needs about 10 s.
    const LoopbackHost server(root(), {QStringLiteral("--slow"), QStringLiteral("20000")});
    QVERIFY(server.port());
    TCommSettings settings = settingsFor(server.port());
    settings.minimumSpeed = 1;
    settings.deadlineSeconds = 1;
    settings.deadlineRate = 100 * 1024;
    useEntry(settings);
    clock.start();
    QVERIFY(!DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "INVBatch.BR",
                             QStringLiteral("INVBatch.BR"), DCommReplace, noProgress(),
                             DefaultFetchLimit, 200 * 1024));
    QVERIFY2(clock.elapsed() >= 2500 && clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(DCommLastError().contains(QLatin1String("did not end within its deadline of 3 s")),
             qPrintable(DCommLastError()));
    QCOMPARE(filesUnder(reports()), QStringList());
}

void TestComm::sendCheckedAgainstWhatTheHostKept() {
    const QByteArray shipments = QByteArray(144, 'A') + "\r\n" + QByteArray(144, 'B') + "\r\n"
                                 + QByteArray(144, 'C') + "\r\n";
    writeFile(reports() + "BRINVShip", shipments);
    const GivenPassword ui(Secret);
    const auto send = [&] {
        return DCommPutFTPFile(QLatin1String(HostIdentity), reports() + "BRINVShip",
                               QStringLiteral("Shipped/BRINVShip"), 0);
    };
    {
        // Keeps 100 bytes and answers 226: not sent, and the host's partial copy goes.
        const LoopbackHost server(root(), {QStringLiteral("--cut-upload"), QStringLiteral("100")});
        QVERIFY(server.port());
        useEntry(settingsFor(server.port()));
        QVERIFY(!send());
        QVERIFY2(DCommLastError().contains(QLatin1String("the host kept 100 of 438 bytes")),
                 qPrintable(DCommLastError()));
        QCOMPARE(filesUnder(root()), QStringList());
        QVERIFY(!log().contains(QLatin1String(": ok, 438 bytes")));
    }
    {
        // No SIZE: the folder's listing tells what the host holds.
        const LoopbackHost server(root(), {QStringLiteral("--no-size")});
        QVERIFY(server.port());
        useEntry(settingsFor(server.port()));
        QVERIFY2(send(), qPrintable(DCommLastError()));
        QCOMPARE(readAll(root() + "/Shipped/BRINVShip"), shipments);
    }
    QVERIFY(QFile::remove(root() + "/Shipped/BRINVShip"));
    // Neither SIZE nor a listing with sizes: nothing confirms the file, so it is not sent.
    const LoopbackHost server(root(), {QStringLiteral("--no-size"), QStringLiteral("--no-mlsd")});
    QVERIFY(server.port());
    useEntry(settingsFor(server.port()));
    QVERIFY(!send());
    QVERIFY2(DCommLastError().contains(QLatin1String("did not tell how much")), qPrintable(DCommLastError()));
    QCOMPARE(filesUnder(root()), QStringList());
}

void TestComm::exchangeAsksOnceAndRunsOnWorker() {
    writeFile(root() + "/BRINVOrder", "order\r\n");
    const LoopbackHost server(root());
    QVERIFY(server.port());
    useEntry(settingsFor(server.port()));
    GivenPassword ui(Secret);

    // Off the interface thread and outside an exchange there is no one to ask.
    QString listing;
    std::thread([&] { listing = DCommGetFTPDirectory(QLatin1String(HostIdentity), {}); }).join();
    QCOMPARE(listing, QString());
    QCOMPARE(ui.asked, 0);

    {
        const TDCommExchange exchange;
        QVERIFY(exchange.ready());
        TLongWork work(nullptr, QStringLiteral("Receiving Files"));
        bool fetched = false;
        const QString target = reports() + "BRINVOrder";
        QVERIFY(work.runOnWorker([&](const Progress& progress) {
            listing = DCommGetFTPDirectory(QLatin1String(HostIdentity), {}, progress);
            fetched = DCommGetFTPFile(QLatin1String(HostIdentity), target, QStringLiteral("BRINVOrder"), 1, progress);
        }));
        QVERIFY(fetched);
    }
    QCOMPARE(listing, QStringLiteral("BRINVOrder|f|7\n"));
    QCOMPARE(readAll(reports() + "BRINVOrder"), QByteArray("order\r\n"));
    QCOMPARE(ui.asked, 1);
}

void TestComm::phonebookKeepsNamedEntries() {
    const TCommPhonebook phonebook = DCommPhonebook();
    QCOMPARE(phonebook.currentEntry(), QString());
    TCommSettings night = settingsFor(2121);
    night.remoteFolder = QStringLiteral("/srv/qel");
    phonebook.saveEntry(QStringLiteral("night line"), night);
    phonebook.saveEntry(QStringLiteral("Day line"), settingsFor(21, CommProtocol::Sftp));
    QCOMPARE(phonebook.entryNames(), (QStringList{"Day line", "night line"}));
    QCOMPARE(phonebook.currentEntry(), QStringLiteral("Day line")); // the first, until one is used
    DCommUseEntry(QStringLiteral("night line"));
    QCOMPARE(phonebook.currentEntry(), QStringLiteral("night line"));
    DCommUseEntry(QStringLiteral("no such line")); // ignored
    QCOMPARE(phonebook.currentEntry(), QStringLiteral("night line"));
    QCOMPARE(*phonebook.entry(QStringLiteral("night line")), night);
    QCOMPARE(night.displayUrl(), QStringLiteral("ftp://127.0.0.1:2121/srv/qel/"));

    // Names the settings file could not keep apart, and values a hand could spoil.
    for (const QString& bad : {QString(), QStringLiteral(" x"), QStringLiteral("a/b"),
                               QStringLiteral("a\\b"), QStringLiteral("a\tb"), QString(65, QLatin1Char('n'))})
        QVERIFY2(!validateEntryName(bad).isEmpty(), qPrintable(bad));
    QSettings file(commSettingsFile(), QSettings::IniFormat);
    file.setValue(QStringLiteral("Entries/night line/ConnectTimeout"), QStringLiteral("forever"));
    file.setValue(QStringLiteral("Entries/night line/Protocol"), QStringLiteral("9"));
    file.sync();
    const TCommSettings spoiled = *phonebook.entry(QStringLiteral("night line"));
    QCOMPARE(spoiled.connectTimeout, TCommSettings{}.connectTimeout);
    QCOMPARE(spoiled.protocol, CommProtocol::Ftps);

    // The entry in use has to be usable before anything is sent.
    TCommSettings unusable = night;
    unusable.host = QStringLiteral("host.example/../x");
    phonebook.saveEntry(QStringLiteral("night line"), unusable);
    const GivenPassword ui(Secret);
    QCOMPARE(DCommGetFTPDirectory(QLatin1String(HostIdentity), {}), QString());
    QVERIFY(DCommLastError().startsWith(QLatin1String("The host connection \"night line\" is not usable")));
    QCOMPARE(ui.asked, 0);
    // Saving or removing an entry changes its own lines only: a note in the file stays, and an
    // entry saved unchanged writes nothing.
    {
        QFile raw(commSettingsFile());
        QVERIFY(raw.open(QIODevice::Append) && raw.write("; the agency's own note\n") > 0);
    }
    const QByteArray noted = readAll(commSettingsFile());
    phonebook.saveEntry(QStringLiteral("Day line"), *phonebook.entry(QStringLiteral("Day line")));
    QCOMPARE(readAll(commSettingsFile()), noted);
    phonebook.removeEntry(QStringLiteral("night line"));
    QCOMPARE(phonebook.currentEntry(), QStringLiteral("Day line"));
    const QByteArray left = readAll(commSettingsFile());
    QVERIFY(left.contains("; the agency's own note"));
    QVERIFY(!left.contains("night"));
    for (const QByteArray& line : noted.split('\n'))
        if (line.contains("Day%20line"))
            QVERIFY2(left.contains(line + '\n'), line.constData());
}

void TestComm::setupDialogSavesEntryWithoutPassword() {
    ScriptedMessageBoxes boxes;
    const TCommPhonebook phonebook = DCommPhonebook();
    TCommSetupDlg dialog(phonebook, QString());
    bringUp(&dialog);
    type(&dialog, "EntryName", QStringLiteral("Qel Host"));
    child<QComboBox>(&dialog, "Protocol")->setCurrentIndex(1);
    type(&dialog, "Host", QStringLiteral("host.example"));
    type(&dialog, "User", QStringLiteral("agency"));
    type(&dialog, "Password", Secret);
    type(&dialog, "RemoteFolder", QStringLiteral("inbox"));
    child<QSpinBox>(&dialog, "ResponseTimeout")->setValue(20);
    brl::test::keepShot(&dialog, QStringLiteral("setup-new-entry"));

    // A host name that would change the URL is refused, nothing saved.
    type(&dialog, "Host", QStringLiteral("evil.example/x@y"));
    QTest::mouseClick(button(&dialog, "btnOK"), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Warning),
             QStringList{"The host name \"evil.example/x@y\" is not valid."});
    QVERIFY(phonebook.entryNames().isEmpty());

    type(&dialog, "Host", QStringLiteral("host.example"));
    QTest::mouseClick(button(&dialog, "btnOK"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // No secret store in the tests: the clerk hears the password was not kept.
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information),
             QStringList{"No secret store answered, so the password was not kept. It will be asked "
                         "at each exchange and kept in memory only."});
    QCOMPARE(phonebook.entryNames(), QStringList{"Qel Host"});
    const TCommSettings saved = *phonebook.entry(QStringLiteral("Qel Host"));
    QCOMPARE(saved.protocol, CommProtocol::Ftps);
    QCOMPARE(saved.host, QStringLiteral("host.example"));
    QCOMPARE(saved.user, QStringLiteral("agency"));
    QCOMPARE(saved.remoteFolder, QStringLiteral("inbox"));
    QCOMPARE(saved.responseTimeout, 20);
    QVERIFY(saved.passive);
    QVERIFY(!readAll(commSettingsFile()).isEmpty());
    QVERIFY(!readAll(commSettingsFile()).contains(Secret.toUtf8()));

    // Opened again for the saved entry, as Setup does; the name cannot change there.
    TCommSetupDlg again(phonebook, QStringLiteral("Qel Host"));
    bringUp(&again);
    QVERIFY(field(&again, "EntryName")->isReadOnly());
    QCOMPARE(field(&again, "Host")->text(), QStringLiteral("host.example"));
    QVERIFY(field(&again, "Password")->text().isEmpty());
    QCOMPARE(child<QLabel>(&again, "PasswordState")->text(),
             QStringLiteral("No secret store answers: the password is asked at each exchange and kept in memory only."));
    brl::test::keepShot(&again, QStringLiteral("setup-saved-entry"));

    // SFTP by key: the key row opens, the password field becomes the passphrase's, and a key
    // file that is not there is refused.
    child<QComboBox>(&again, "Protocol")->setCurrentIndex(2);
    QVERIFY(field(&again, "PrivateKey")->isEnabled());
    type(&again, "PrivateKey", m_folder->path(QStringLiteral("id_ed25519")));
    QVERIFY(field(&again, "Password")->toolTip().contains(QStringLiteral("passphrase")));
    QTest::mouseClick(button(&again, "btnOK"), Qt::LeftButton);
    QVERIFY(again.isVisible());
    QVERIFY(boxes.texts(ScriptedMessageBoxes::Kind::Warning).last().startsWith(QStringLiteral("The private key file")));
    writeFile(m_folder->path(QStringLiteral("id_ed25519")), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    QTest::mouseClick(button(&again, "btnOK"), Qt::LeftButton);
    QCOMPARE(again.result(), int(QDialog::Accepted));
    const TCommSettings byKey = *phonebook.entry(QStringLiteral("Qel Host"));
    QVERIFY(byKey.usesKeyFile());
    QCOMPARE(byKey.privateKeyFile, m_folder->path(QStringLiteral("id_ed25519")));
    TCommSetupDlg byKeyDialog(phonebook, QStringLiteral("Qel Host"));
    bringUp(&byKeyDialog);
    brl::test::keepShot(&byKeyDialog, QStringLiteral("setup-sftp-key"));
    QVERIFY(byKey.secretKey() != saved.secretKey());
}

void TestComm::passwordAskedEachExchangeWithoutSecretStore() {
    writeFile(root() + "/BRINVOrder", "order\r\n");
    const LoopbackHost server(root());
    QVERIFY(server.port());
    useEntry(settingsFor(server.port()));
    TCommDesktop desktop;

    int asked = 0;
    bool declineNext = false;
    // Answers the password question as the clerk would, whenever it shows.
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<TCommPasswordDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ++asked;
        if (asked == 1)
            brl::test::keepShot(dialog, QStringLiteral("password-question"));
        QVERIFY(!child<QCheckBox>(dialog, "KeepInStore")->isVisibleTo(dialog));
        if (declineNext) {
            dialog->reject();
            return;
        }
        child<QLineEdit>(dialog, "Password")->setText(Secret);
        dialog->accept();
    });
    answerer.start(20);

    for (int round = 1; round <= 2; ++round) {
        const TDCommExchange exchange;
        QVERIFY(exchange.ready());
        QCOMPARE(DCommGetFTPDirectory(QLatin1String(HostIdentity), {}), QStringLiteral("BRINVOrder|f|7\n"));
        QVERIFY(DCommGetFTPFile(QLatin1String(HostIdentity), reports() + "BRINVOrder",
                                QStringLiteral("BRINVOrder"), DCommReplace));
        QCOMPARE(asked, round); // once per exchange, not per call
    }
    declineNext = true;
    const TDCommExchange declined;
    QVERIFY(!declined.ready());
    QCOMPARE(DCommGetFTPDirectory(QLatin1String(HostIdentity), {}), QString());
    QCOMPARE(asked, 3);
    QVERIFY(log().contains(QLatin1String("List: not done: No password was given")));
}

void TestComm::viewLogShowsTransferLog() {
    ScriptedMessageBoxes boxes;
    TCommDesktop desktop;
    DCommViewLog(nullptr);
    QCOMPARE(boxes.texts(), QStringList{"No log information available"});

    TCommLog(commLogFile()).write(QStringLiteral("Connect ftp://127.0.0.1:21/ as brhost: ok"));
    QString caption, shown;
    QTimer::singleShot(0, [&] {
        auto* viewer = qobject_cast<TLogViewerForm*>(QApplication::activeModalWidget());
        QVERIFY(viewer);
        caption = viewer->windowTitle();
        shown = viewer->contents();
        viewer->reject();
    });
    DCommViewLog(nullptr);
    QCOMPARE(caption, QStringLiteral("Communications Log"));
    QVERIFY(shown.contains(QLatin1String("Connect ftp://127.0.0.1:21/ as brhost: ok")));
}

QTEST_MAIN(TestComm)
#include "tst_comm.moc"
