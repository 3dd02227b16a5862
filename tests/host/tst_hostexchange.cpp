// The host transfer window against a real FTP server on loopback: a whole exchange in its fixed
// order, a send that fails and a fetch that fails reported as such, an exchange that stops
// part-way keeping the waiting orders until the window closes, the replace question, a dead
// host, and the connection entry remembered as "LastDial".
#include "FileBytes.h"
#include "FtpServer.h"
#include "OpenStore.h"
#include "ScriptedMessageBoxes.h"
#include "ShippedGroup.h"
#include "SshServer.h"
#include "WindowDriving.h"
#include "WindowShots.h"

#include "host/core/DComm.h"
#include "host/core/HostExchange.h"
#include "host/core/HostFiles.h"
#include "host/core/ShipmentLedger.h"
#include "host/frmFTP.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QLockFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

#include <optional>

using namespace brl;
using namespace brl::test;

namespace {

const QString User = QStringLiteral("brhost");
const QString Secret = QStringLiteral("Pw-ex4mple");
const QString Clerk = QStringLiteral("FTPTEST");

// The host's loopback server with this test's account.
class LoopbackHost : public test::FtpServer {
public:
    explicit LoopbackHost(const QString& root, const QStringList& options = {})
        : test::FtpServer(root, User, Secret, options) {}
};

class GivenPassword final : public TCommUi {
public:
    GivenPassword() : m_installed(*this) {}
    QString editEntry(QWidget*, const QString& name) override {
        edited << name;
        if (name.isEmpty() && !newEntry.isEmpty()) {
            DCommPhonebook().saveEntry(newEntry, *DCommPhonebook().entry(DCommPhonebook().currentEntry()));
            return newEntry;
        }
        return {};
    }
    void viewLog(QWidget*) override {}
    std::optional<QString> password(const TCommSettings&) override { return given; }
    QString given = Secret;
    QStringList edited;
    QString newEntry;

private:
    InstallCommUi m_installed;
};

QStringList items(QListWidget* list) {
    QStringList names;
    for (int k = 0; k < list->count(); ++k)
        names << list->item(k)->text();
    return names;
}

// A dealer with a group of two items on hand, and the program's folders.
struct Agency : OpenStore {
    int dealerId = 0, groupId = 0;
    QList<int> itemIds;
    QString host() const { return folder.path(QStringLiteral("host")); }
    QString reports() const { return folder.dirs().ReportsDir; }

    Agency() {
        QDir().mkpath(host());
        const test::ShippedGroup shipped = test::postShippedGroup(dm, Clerk);
        dealerId = shipped.dealerId;
        groupId = shipped.groupId;
        itemIds = shipped.itemIds;
        DCommInit();
    }
    void useServer(int port, const QString& name = QStringLiteral("Qel Host")) const {
        TCommSettings s;
        s.protocol = CommProtocol::Ftp;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port;
        s.user = User;
        s.connectTimeout = 5;
        s.responseTimeout = 5;
        DCommPhonebook().saveEntry(name, s);
        DCommPhonebook().setCurrentEntry(name);
    }
    QStringList setAsideFiles() const {
        return QDir(reports()).entryList({QStringLiteral("ORD*.TMP")}, QDir::Files);
    }
};

struct Dial {
    QString value;
    int writes = 0;
    LastDialSetting setting() {
        return {[this] { return value; }, [this](const QString& v) { value = v; ++writes; }};
    }
};

void shoot(QWidget& window, const QString& name) {
    keepShot(&window, QString(name).remove(QStringLiteral(".png")));
}

} // namespace

class TestHostExchange : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (ftpPython().isEmpty())
            QSKIP("python3 with pyftpdlib is not installed");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void wholeExchangeInFixedOrder();
    void sendAndFetchFailuresAreReported();
    void stopPartWayKeepsWaitingOrdersUntilClose();
    void replaceAnsweredNoKeepsLocalFile();
    void namesInAnotherCaseNeverOverwrite();
    void deadHostStopsWithItsReason();
    void entryRememberedAsLastDial();
    void badFilesFailTheirFetchAndNeverBlock();
    void shipmentsSentOnceAndOnlyWhatWasSent();
    void wholeExchangeOverSftp_data();
    void wholeExchangeOverSftp();
    void coreRoutineRunsWithoutWindow();
};

void TestHostExchange::wholeExchangeInFixedOrder() {
    Agency a;
    ScriptedMessageBoxes boxes;
    GivenPassword ui;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // Waiting here from earlier: orders not yet imported, shipments, the last exchange's batch.
    writeAll(a.reports() + "BRINVOrder", "OLD ORDER\r\n");
    writeAll(a.reports() + "BRINVShip", test::dealerRecord("S", "X001"));
    writeAll(a.reports() + "INVBatch.BR", test::dealerRecord("I", "X001"));
    // On the host: new orders, a new batch, an address file in lower case, a report.
    writeAll(a.host() + "/BRINVOrder", "NEW ORDER\r\n");
    writeAll(a.host() + "/INVBatch.BR", test::dealerRecord("D", "X002"));
    writeAll(a.host() + "/brinvaddress", "CMF1|LIC9|Alpha Motors Renamed||||||||5551234567\r\n");
    writeAll(a.host() + "/BRINVDisc", "REPORT ONE\r\n");
    writeAll(a.host() + "/README.txt", "not ours\r\n");
    const LoopbackHost server(a.host());
    QVERIFY(server.port());
    a.useServer(server.port());

    Dial dial;
    {
        TfrmFTP window(a.dm, Clerk, dial.setting());
        QCOMPARE(a.setAsideFiles().size(), 1);
        QVERIFY(!QFileInfo::exists(a.reports() + "BRINVOrder"));
        window.show();
        button(&window, "GetAllBtn")->click();

        QCOMPARE(window.statusText(), QStringLiteral("Processing Complete"));
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(items(window.findChild<QListWidget*>("lbFilesReceived")),
                 (QStringList{"BRINVDisc", "BRINVOrder", "INVBatch.BR", "BRINVAddress"}));
        QCOMPARE(window.findChild<QListWidget*>("lbFilesAvailable")->count(), 0);
        auto* bar = window.findChild<QProgressBar*>("ProgressBar1");
        QCOMPARE(bar->value(), 4);
        QCOMPARE(bar->maximum(), 4);
        QVERIFY(button(&window, "GetAllBtn")->isEnabled());
        QVERIFY(button(&window, "btnProperties")->isEnabled());
        shoot(window, "ftp-after-exchange.png");
        // The orders are joined at once, older first; no set-aside is left.
        QCOMPARE(readAll(a.reports() + "BRINVOrder"), QByteArray("OLD ORDER\r\nNEW ORDER\r\n"));
        QVERIFY(a.setAsideFiles().isEmpty());
    }
    // Sent and removed here.
    QCOMPARE(readAll(a.host() + "/Shipped/BRINVShip"), test::dealerRecord("S", "X001"));
    QVERIFY(!QFileInfo::exists(a.reports() + "BRINVShip"));
    // The waiting batch was applied before the fetch; the new one waits for the next exchange.
    QCOMPARE(a.dm.item(a.itemIds[0])->IvStat, QStringLiteral("T"));
    QCOMPARE(a.dm.item(a.itemIds[1])->IvStat, QStringLiteral("S"));
    QCOMPARE(readAll(a.reports() + "INVBatch.BR"), test::dealerRecord("D", "X002"));
    // The report filed under today's date; the address file applied under its standard name.
    QCOMPARE(readAll(a.reports() + "BRINVDisc." + today), QByteArray("REPORT ONE\r\n"));
    QVERIFY(!QFileInfo::exists(a.reports() + "BRINVDisc"));
    QVERIFY(!QFileInfo::exists(a.reports() + "BRINVAddress"));
    QVERIFY(!QFileInfo::exists(a.reports() + "brinvaddress"));
    QCOMPARE(a.count("SELECT COUNT(*) FROM BRDealer WHERE Name = 'Alpha Motors Renamed' "
                     "AND DMVLicense = 'LIC9' AND PhoneFax = '(555) 123-4567'"),
             1);
    QVERIFY(!QFileInfo::exists(a.reports() + "README.txt"));
}

void TestHostExchange::sendAndFetchFailuresAreReported() {
    Agency a;
    ScriptedMessageBoxes boxes;
    GivenPassword ui;
    writeAll(a.reports() + "BRINVOrder", "OLD ORDER\r\n");
    writeAll(a.reports() + "BRINVShip", test::dealerRecord("S", "X001"));
    writeAll(a.host() + "/Shipped", "a file where the folder should be\r\n"); // the send fails
    // The fetch fails: the host lists the order file but refuses to send it (file permissions
    // would not stop a test run as root).
    writeAll(a.host() + "/BRINVOrder", "NEW ORDER\r\n");
    writeAll(a.host() + "/BRINVDisc", "REPORT\r\n");
    const LoopbackHost server(a.host(), {QStringLiteral("--refuse"), QStringLiteral("BRINVOrder")});
    QVERIFY(server.port());
    a.useServer(server.port());
    Dial dial;
    {
        TfrmFTP window(a.dm, Clerk, dial.setting());
        window.transfer();
        QVERIFY(!window.statusText().startsWith(QLatin1String("Processing Complete")) ||
                window.statusText().contains(QLatin1String("problems")));
        QVERIFY(window.statusText().contains(QLatin1String("Send Failure")));
        QVERIFY(window.statusText().contains(QLatin1String("BRINVOrder was not received")));
        QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error), QStringList{"Send Failure"});
        QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Warning).size(), 1);
        QCOMPARE(items(window.findChild<QListWidget*>("lbFilesReceived")), QStringList{"BRINVDisc"});
    }
    QFile(a.host() + "/BRINVOrder").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The shipments file stays for the next exchange; the waiting orders are back unchanged.
    QCOMPARE(readAll(a.reports() + "BRINVShip"), test::dealerRecord("S", "X001"));
    QCOMPARE(readAll(a.reports() + "BRINVOrder"), QByteArray("OLD ORDER\r\n"));
    QVERIFY(a.setAsideFiles().isEmpty());
}

void TestHostExchange::stopPartWayKeepsWaitingOrdersUntilClose() {
    Agency a;
    ScriptedMessageBoxes boxes;
    GivenPassword ui;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    writeAll(a.reports() + "BRINVOrder", "OLD ORDER\r\n");
    // The host lists its files sorted: the new orders arrive, then the report's filing fails
    // (a folder stands where today's report file goes) and the exchange stops.
    writeAll(a.host() + "/BRINVOrder", "NEW ORDER\r\n");
    writeAll(a.host() + "/brinvdisc", "REPORT\r\n");
    QDir().mkpath(a.reports() + "BRINVDisc." + today + "/x");
    const LoopbackHost server(a.host());
    QVERIFY(server.port());
    a.useServer(server.port());
    Dial dial;
    {
        TfrmFTP window(a.dm, Clerk, dial.setting());
        window.show();
        QVERIFY_THROWS_EXCEPTION(Error, window.transfer());
        QVERIFY(window.statusText().startsWith(QLatin1String("Exchange stopped: ")));
        QVERIFY(button(&window, "GetAllBtn")->isEnabled());
        QVERIFY(button(&window, "btnProperties")->isEnabled());
        // The new orders are here, the old ones still aside and never deleted.
        QCOMPARE(readAll(a.reports() + "BRINVOrder"), QByteArray("NEW ORDER\r\n"));
        QCOMPARE(a.setAsideFiles().size(), 1);
        QCOMPARE(readAll(window.setAsideOrderFile()), QByteArray("OLD ORDER\r\n"));
        window.close();
        QVERIFY(!window.isVisible());
    }
    QCOMPARE(readAll(a.reports() + "BRINVOrder"), QByteArray("OLD ORDER\r\nNEW ORDER\r\n"));
    QVERIFY(a.setAsideFiles().isEmpty());
}

void TestHostExchange::replaceAnsweredNoKeepsLocalFile() {
    Agency a;
    ScriptedMessageBoxes boxes;
    GivenPassword ui;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    writeAll(a.reports() + "BRINVDisc", "LOCAL REPORT\r\n");
    writeAll(a.host() + "/BRINVDisc", "HOST REPORT\r\n");
    const LoopbackHost server(a.host());
    QVERIFY(server.port());
    a.useServer(server.port());
    Dial dial;
    TfrmFTP window(a.dm, Clerk, dial.setting());
    boxes.answer(Answer::No);
    window.transfer();
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::YesNo),
             QStringList{"File \"BRINVDisc\" exists!\rDo you want to replace it?"});
    // The host's report was not taken: said so, never dropped silently.
    QCOMPARE(window.statusText(),
             QStringLiteral("Processing Complete, with problems: BRINVDisc was not received: the "
                            "earlier BRINVDisc, not yet processed, was kept."));
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Warning).size(), 1);
    QCOMPARE(readAll(a.reports() + "BRINVDisc"), QByteArray("LOCAL REPORT\r\n"));
    QVERIFY(!QFileInfo::exists(a.reports() + "BRINVDisc." + today));
    QCOMPARE(window.findChild<QListWidget*>("lbFilesReceived")->count(), 0);
}

// The host lists the order file and the status batch twice, in two letter cases: both order
// files are joined after the waiting orders (reported), a second exchange that finds the same
// files again adds nothing twice, and the second batch never overwrites the first unasked.
void TestHostExchange::namesInAnotherCaseNeverOverwrite() {
    Agency a;
    ScriptedMessageBoxes boxes;
    GivenPassword ui;
    writeAll(a.reports() + "BRINVOrder", "WAITING ORDER\r\n");
    writeAll(a.host() + "/BRINVOrder", "UPPER ORDER\r\n");
    writeAll(a.host() + "/brinvorder", "LOWER ORDER\r\n");
    writeAll(a.host() + "/INVBatch.BR", test::dealerRecord("D", "X002"));
    writeAll(a.host() + "/invbatch.br", test::dealerRecord("I", "X001"));
    const LoopbackHost server(a.host());
    QVERIFY(server.port());
    a.useServer(server.port());
    Dial dial;
    {
        TfrmFTP window(a.dm, Clerk, dial.setting());
        boxes.answer(Answer::No); // keep the first batch, do not take the second
        window.transfer();
        // The replace question is asked for the batch only; orders are never replaced.
        QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::YesNo),
                 QStringList{"File \"INVBatch.BR\" exists!\rDo you want to replace it?"});
        const QString status = window.statusText();
        QVERIFY2(status.startsWith(QLatin1String("Processing Complete, with problems: ")), qPrintable(status));
        QVERIFY2(status.contains(QLatin1String("A second order file (\"brinvorder\")")), qPrintable(status));
        QVERIFY2(status.contains(QLatin1String("A second file named INVBatch.BR (\"invbatch.br\")")),
                 qPrintable(status));
        QVERIFY2(status.contains(QLatin1String("invbatch.br was not received")), qPrintable(status));
        QCOMPARE(readAll(a.reports() + "BRINVOrder"),
                 QByteArray("WAITING ORDER\r\nUPPER ORDER\r\nLOWER ORDER\r\n"));
        QCOMPARE(readAll(a.reports() + "INVBatch.BR"), test::dealerRecord("D", "X002"));
        QVERIFY(a.setAsideFiles().isEmpty());

        // The same files again in a second exchange of this window: the batch received above
        // is applied first, the orders already joined are not joined twice.
        boxes.clear();
        boxes.answer(Answer::Yes); // replace: the unapplied earlier batch is kept aside
        window.transfer();
        QCOMPARE(readAll(a.reports() + "BRINVOrder"),
                 QByteArray("WAITING ORDER\r\nUPPER ORDER\r\nLOWER ORDER\r\n"));
        const QString again = window.statusText();
        QVERIFY2(again.contains(QLatin1String("BRINVOrder held the same orders")), qPrintable(again));
        QVERIFY2(again.contains(QLatin1String("brinvorder held the same orders")), qPrintable(again));
        QVERIFY2(again.contains(QLatin1String("it is kept as INVBatch.BR.kept1")), qPrintable(again));
        QVERIFY(a.setAsideFiles().isEmpty());
        QVERIFY(QDir(a.reports()).entryList({QStringLiteral("ORD*")}).isEmpty());
    }
    // First exchange's batch applied in the second; the host's two batches: the upper-case one
    // kept aside, the lower-case one in place for the next exchange. Nothing lost.
    QCOMPARE(a.dm.item(a.itemIds[1])->IvStat, QStringLiteral("C"));
    QCOMPARE(readAll(a.reports() + "INVBatch.BR.kept1"), test::dealerRecord("D", "X002"));
    QCOMPARE(readAll(a.reports() + "INVBatch.BR"), test::dealerRecord("I", "X001"));
    QCOMPARE(readAll(a.reports() + "BRINVOrder"),
             QByteArray("WAITING ORDER\r\nUPPER ORDER\r\nLOWER ORDER\r\n"));
}

void TestHostExchange::deadHostStopsWithItsReason() {
    Agency a;
    ScriptedMessageBoxes boxes;
    GivenPassword ui;
    writeAll(a.reports() + "BRINVOrder", "OLD ORDER\r\n");
    writeAll(a.reports() + "BRINVShip", test::dealerRecord("S", "X001"));
    int port = 0;
    {
        QTcpServer probe; // a port nobody listens on once it closes
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    a.useServer(port);
    Dial dial;
    QElapsedTimer clock;
    clock.start();
    {
        TfrmFTP window(a.dm, Clerk, dial.setting());
        window.transfer();
        QVERIFY(window.statusText().startsWith(QLatin1String("The host's files could not be listed: ")));
        QCOMPARE(window.statusText().count(QLatin1String("could not be listed")), 1);
        QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error), QStringList{window.statusText()});
    }
    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(readAll(a.reports() + "BRINVShip"), test::dealerRecord("S", "X001"));
    QCOMPARE(readAll(a.reports() + "BRINVOrder"), QByteArray("OLD ORDER\r\n"));
    QVERIFY(a.setAsideFiles().isEmpty());
}

void TestHostExchange::entryRememberedAsLastDial() {
    Agency a;
    ScriptedMessageBoxes boxes;
    GivenPassword ui;
    a.useServer(2121, QStringLiteral("Day line"));
    a.useServer(2122, QStringLiteral("Night line"));
    DCommPhonebook().setCurrentEntry(QStringLiteral("Day line"));
    writeAll(a.reports() + "BRINVOrder", "OLD ORDER\r\n");
    Dial dial;
    dial.value = QStringLiteral("Night line");
    {
        // Opened and closed at once: nothing written, the orders exactly as they were.
        TfrmFTP window(a.dm, Clerk, dial.setting());
        QCOMPARE(window.entryText(), QStringLiteral("Night line"));
        QCOMPARE(DCommPhonebook().currentEntry(), QStringLiteral("Night line"));
        window.reject();
    }
    QCOMPARE(dial.writes, 0);
    QCOMPARE(readAll(a.reports() + "BRINVOrder"), QByteArray("OLD ORDER\r\n"));

    dial.value = QStringLiteral("Gone line"); // not in the phonebook: no entry text
    {
        TfrmFTP window(a.dm, Clerk, dial.setting());
        QCOMPARE(window.entryText(), QString());
        ui.newEntry = QStringLiteral("Evening line");
        window.newDialUpEntry();
        QCOMPARE(window.entryText(), QStringLiteral("Evening line"));
        QCOMPARE(DCommPhonebook().currentEntry(), QStringLiteral("Evening line"));
        window.editDialUpEntry(); // cancelled: stays
        QCOMPARE(ui.edited, (QStringList{QString(), QStringLiteral("Evening line")}));
        shoot(window, "ftp-window.png");
        window.reject();
    }
    QCOMPARE(dial.value, QStringLiteral("Evening line"));
    QCOMPARE(dial.writes, 1);
}

void TestHostExchange::badFilesFailTheirFetchAndNeverBlock() {
    Agency a;
    ScriptedMessageBoxes boxes;
    GivenPassword ui;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const auto sparse = [](const QString& path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(300LL * 1024 * 1024));
    };
    // Left by an earlier exchange: a status batch far too big to be read.
    sparse(a.reports() + "INVBatch.BR");
    // On the host: orders without end, a report cut short (no SIZE answer), a batch too big,
    // and a report that comes whole.
    writeAll(a.host() + "/BRINVOrder", "ORDER LINE\r\n");
    writeAll(a.host() + "/BRINVDisc", QByteArray(584, 'd'));
    sparse(a.host() + "/INVBatch.BR");
    writeAll(a.host() + "/brinvaddress", "CMF1|LIC9|Alpha Motors||||||||\r\n");
    const LoopbackHost server(a.host(), {QStringLiteral("--no-size"), QStringLiteral("--endless"),
                                      QStringLiteral("BRINVOrder"), QStringLiteral("--short"),
                                      QStringLiteral("BRINVDisc")});
    QVERIFY(server.port());
    a.useServer(server.port());
    Dial dial;
    TfrmFTP window(a.dm, Clerk, dial.setting());
    window.transfer();
    const QString status = window.statusText();
    QVERIFY2(status.startsWith(QLatin1String("Processing Complete, with problems")), qPrintable(status));
    for (const QString& said :
         {QStringLiteral("INVBatch.BR is 314572800 bytes, more than the 268435456 read of it: it was "
                         "set aside as INVBatch.BR.rejected-%1 and not used.").arg(today),
          QStringLiteral("BRINVOrder was not received: the host sent more than the 12 bytes it listed"),
          QStringLiteral("BRINVDisc was not received: the host listed 584 bytes but sent 292"),
          QStringLiteral("INVBatch.BR was not received: the host lists the file at 314572800 bytes")})
        QVERIFY2(status.contains(said), qPrintable(status));
    QCOMPARE(items(window.findChild<QListWidget*>("lbFilesReceived")), QStringList{"BRINVAddress"});
    // Nothing half-fetched is left; the oversized batch is kept under a name that says why.
    QCOMPARE(QDir(a.reports()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"INVBatch.BR.rejected-" + today});

    // The next exchange goes through (the same host files fail again) and lists only what it
    // received itself.
    QFile::remove(a.host() + "/brinvaddress");
    window.transfer();
    QVERIFY(window.statusText().startsWith(QLatin1String("Processing Complete, with problems")));
    QVERIFY(!window.statusText().contains(QLatin1String("set aside")));
    QCOMPARE(window.findChild<QListWidget*>("lbFilesReceived")->count(), 0);
}

void TestHostExchange::shipmentsSentOnceAndOnlyWhatWasSent() {
    Agency a;
    ScriptedMessageBoxes boxes;
    GivenPassword ui;
    const QByteArray three = test::dealerRecord("S", "X001") + test::dealerRecord("S", "X002") + test::dealerRecord("B", "X003");
    QCOMPARE(three.size(), 438);
    const QString ship = a.reports() + "BRINVShip";
    writeAll(ship, three);
    Dial dial;
    {
        // The host keeps 100 bytes and answers "complete": a send failure, every record stays.
        const LoopbackHost server(a.host(), {QStringLiteral("--cut-upload"), QStringLiteral("100")});
        QVERIFY(server.port());
        a.useServer(server.port());
        TfrmFTP window(a.dm, Clerk, dial.setting());
        window.transfer();
        QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error), QStringList{"Send Failure"});
        QVERIFY2(window.statusText().contains(QLatin1String("the host kept 100 of 438 bytes")),
                 qPrintable(window.statusText()));
        QCOMPARE(readAll(ship), three);
        QVERIFY(!QFileInfo::exists(a.host() + "/Shipped/BRINVShip"));
    }
    boxes.clear();
    {
        // Another copy of the program is sending: this one sends nothing, and it is no failure.
        QLockFile other(a.reports() + QLatin1String(ShipmentsSendLockFile));
        QVERIFY(other.tryLock(0));
        const LoopbackHost server(a.host());
        QVERIFY(server.port());
        a.useServer(server.port());
        TfrmFTP window(a.dm, Clerk, dial.setting());
        window.transfer();
        QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error), QStringList());
        QVERIFY2(window.statusText().contains(QLatin1String("Another copy of the program")),
                 qPrintable(window.statusText()));
        QCOMPARE(readAll(ship), three);
        QVERIFY(!QFileInfo::exists(a.host() + "/Shipped/BRINVShip"));
    }
    boxes.clear();
    {
        // A record another copy appends while the file is on its way stays for the next
        // exchange; what was sent is removed.
        const LoopbackHost server(a.host(), {QStringLiteral("--append-on-upload"), ship});
        QVERIFY(server.port());
        a.useServer(server.port());
        TfrmFTP window(a.dm, Clerk, dial.setting());
        window.transfer();
        QCOMPARE(window.statusText(), QStringLiteral("Processing Complete"));
        QCOMPARE(readAll(a.host() + "/Shipped/BRINVShip"), three);
        QCOMPARE(readAll(ship), QByteArray(143, 'L') + " \r\n");
        QVERIFY(!QFileInfo::exists(a.reports() + QLatin1String(ShipmentsSendingFile)));
    }
    // The ledger knows the three records: after a restore brings them back they are dropped.
    writeAll(ship, three + QByteArray(143, 'L') + " \r\n");
    QCOMPARE(DropSentShipmentRecords(a.folder.dirs()), 3);
    QCOMPARE(readAll(ship), QByteArray(143, 'L') + " \r\n");
}

void TestHostExchange::wholeExchangeOverSftp_data() {
    QTest::addColumn<QString>("folder"); // "~" stands for the account's login folder
    QTest::addColumn<QString>("onHost"); // the same folder under the login folder
    QTest::newRow("relative") << QStringLiteral("qel/inbox") << QStringLiteral("qel/inbox/");
    QTest::newRow("absolute") << QStringLiteral("~/inbox") << QStringLiteral("inbox/");
    QTest::newRow("none") << QString() << QString();
}

// The window's whole exchange over SFTP: the shipments sent into Shipped, the host's files
// fetched, with the remote folder in each of its forms.
void TestHostExchange::wholeExchangeOverSftp() {
    if (const QString why = SshServer::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QFETCH(QString, folder);
    QFETCH(QString, onHost);
    Agency a;
    ScriptedMessageBoxes boxes;
    GivenPassword ui;
    const SshServer server;
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    ui.given = server.password();
    const QString remote = server.home() + QLatin1Char('/') + onHost;
    writeAll(a.reports() + "BRINVShip", test::dealerRecord("S", "X001"));
    writeAll(remote + "BRINVOrder", "NEW ORDER\r\n");
    writeAll(remote + "BRINVDisc", "REPORT ONE\r\n");
    server.handOverHome();
    TCommSettings s;
    s.protocol = CommProtocol::Sftp;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port();
    s.user = server.user();
    s.remoteFolder = QString(folder).replace(QLatin1Char('~'), server.home());
    s.knownHostsFile = server.keyscan(QStringLiteral("known_hosts"));
    s.connectTimeout = 10;
    s.responseTimeout = 10;
    DCommPhonebook().saveEntry(QStringLiteral("Qel Host"), s);
    DCommPhonebook().setCurrentEntry(QStringLiteral("Qel Host"));

    Dial dial;
    {
        TfrmFTP window(a.dm, Clerk, dial.setting());
        window.show();
        button(&window, "GetAllBtn")->click();
        QCOMPARE(window.statusText(), QStringLiteral("Processing Complete"));
        QCOMPARE(boxes.texts(), QStringList());
        QStringList received = items(window.findChild<QListWidget*>("lbFilesReceived"));
        received.sort();
        QCOMPARE(received, (QStringList{"BRINVDisc", "BRINVOrder"}));
    }
    QCOMPARE(readAll(remote + "Shipped/BRINVShip"), test::dealerRecord("S", "X001"));
    QVERIFY(!QFileInfo::exists(remote + "Shipped/.BRINVShip.part"));
    QVERIFY(!QFileInfo::exists(a.reports() + "BRINVShip"));
    QCOMPARE(readAll(a.reports() + "BRINVOrder"), QByteArray("NEW ORDER\r\n"));
}

void TestHostExchange::coreRoutineRunsWithoutWindow() {
    // The exchange as a command line runs it: no window, plain callbacks, steps run directly.
    Agency a;
    ScriptedMessageBoxes boxes;
    GivenPassword ui;
    writeAll(a.reports() + "BRINVOrder", "OLD ORDER\r\n");
    writeAll(a.reports() + "BRINVShip", test::dealerRecord("S", "X001"));
    writeAll(a.reports() + "INVBatch.BR", test::dealerRecord("I", "X001"));
    writeAll(a.reports() + "BRINVDisc", "EARLIER REPORT\r\n"); // not yet processed
    writeAll(a.host() + "/BRINVOrder", "NEW ORDER\r\n");
    writeAll(a.host() + "/BRINVDisc", "REPORT ONE\r\n");
    writeAll(a.host() + "/brinvaddress", "CMF1|LIC9|Alpha Motors Renamed||||||||5551234567\r\n");
    const LoopbackHost server(a.host());
    QVERIFY(server.port());
    a.useServer(server.port());

    QStringList statuses, listed, questions;
    QList<std::pair<QString, QString>> done;
    ExchangeCallbacks callbacks;
    callbacks.status = [&](const QString& text) { statuses << text; };
    callbacks.askReplace = [&](const QString& question) {
        questions << question;
        return false;
    };
    callbacks.listed = [&](const QStringList& files) { listed = files; };
    callbacks.fileDone = [&](const QString& hostName, const QString& received) {
        done.append({hostName, received});
    };
    HostExchange::Result result;
    {
        HostExchange exchange(a.dm, Clerk, a.folder.dirs());
        exchange.open();
        QCOMPARE(a.setAsideFiles().size(), 1);
        result = exchange.run(callbacks);
        QCOMPARE(exchange.problems(),
                 QStringList{"BRINVDisc was not received: the earlier BRINVDisc, not yet "
                             "processed, was kept."});
        QVERIFY(exchange.setAsideOrderFile().isEmpty());
    }
    QCOMPARE(result, HostExchange::Result::WithProblems);
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(questions, QStringList{"File \"BRINVDisc\" exists!\rDo you want to replace it?"});
    QCOMPARE(listed, (QStringList{"BRINVDisc", "BRINVOrder", "brinvaddress"}));
    QCOMPARE(done, (QList<std::pair<QString, QString>>{{"BRINVDisc", ""},
                                                       {"BRINVOrder", "BRINVOrder"},
                                                       {"brinvaddress", "BRINVAddress"}}));
    // In the fixed order: listed, sent, batch applied, files fetched, then the end.
    const auto at = [&](const QString& text) { return statuses.indexOf(text); };
    QVERIFY(at("3 Files Found") >= 0);
    QVERIFY(at("3 Files Found") < at("Orders sent to Qel"));
    QVERIFY(at("Orders sent to Qel") < at("Update Complete"));
    QVERIFY(at("Update Complete") < at("Receiving Files"));
    QVERIFY(statuses.last().startsWith(QLatin1String("Processing Complete, with problems: ")));
    QCOMPARE(readAll(a.host() + "/Shipped/BRINVShip"), test::dealerRecord("S", "X001"));
    QCOMPARE(a.dm.item(a.itemIds[0])->IvStat, QStringLiteral("T"));
    QCOMPARE(readAll(a.reports() + "BRINVOrder"), QByteArray("OLD ORDER\r\nNEW ORDER\r\n"));
    QCOMPARE(readAll(a.reports() + "BRINVDisc"), QByteArray("EARLIER REPORT\r\n"));
    QCOMPARE(readAll(a.host() + "/BRINVDisc"), QByteArray("REPORT ONE\r\n"));
    QCOMPARE(a.count("SELECT COUNT(*) FROM BRDealer WHERE Name = 'Alpha Motors Renamed'"), 1);
    QVERIFY(a.setAsideFiles().isEmpty());
}

QTEST_MAIN(TestHostExchange)
#include "tst_hostexchange.moc"
