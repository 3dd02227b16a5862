// The communication library over SFTP against a real OpenSSH server on loopback: remote folders
// given relative, absolute or not at all; known-hosts files as OpenSSH's tools write them;
// unknown, missing, changed and revoked host keys refused with their own words and nothing
// sent; log-on by key; the transfer log's lines.
#include "host/core/CommLog.h"
#include "host/core/CommTransfer.h"
#include "host/core/SshKeys.h"

#include <curl/curl.h>

#include "FileBytes.h"
#include "SshServer.h"
#include "TestFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMessageAuthenticationCode>
#include <QtTest>

#include <optional>

using namespace brl;
using namespace brl::test;

namespace {

// Two CRLF-ended records that init writes to the local file BRINVShip; sends upload that file, and
// the tests compare what lands on the host with these bytes.
const QByteArray Shipments = "S CMF1 X001\r\nS CMF1 X002\r\n";

// An entry for the server with the remote folder and known-hosts file given.
TCommAccount accountFor(const SshServer& server, const QString& folder, const QString& knownHosts) {
    // Points at the loopback server's own port, user and password, with 10 s connect and response
    // timeouts; an empty folder means none, and tests set a key file or other timeouts afterwards
    // where they need them.
    TCommAccount account;
    account.settings.protocol = CommProtocol::Sftp;
    account.settings.host = QStringLiteral("127.0.0.1");
    account.settings.port = server.port();
    account.settings.user = server.user();
    account.settings.remoteFolder = folder;
    account.settings.knownHostsFile = knownHosts;
    account.settings.connectTimeout = 10;
    account.settings.responseTimeout = 10;
    account.password = server.password();
    return account;
}

// The known-hosts file for `server` as a row of a table of cases names it.
QString knownHostsMadeBy(const QString& how, SshServer& server) {
    // Plain ssh-keyscan output: one line per key type the server offers, with the bracketed host
    // and port in clear.
    if (how == QLatin1String("ssh-keyscan"))
        return server.keyscan(QStringLiteral("scanned"));
    // With -H the host names are hashed, so the reader has to match them by HMAC rather than by
    // text.
    if (how == QLatin1String("ssh-keyscan -H"))
        return server.keyscan(QStringLiteral("scanned-hashed"), {QStringLiteral("-H")});
    // The way a clerk's own ssh leaves it: hashed, and first a line of another host whose RSA
    // key was taken.
    const QString file = server.path(QStringLiteral("ssh-known-hosts"));
    // The first ssh run records the server's RSA key under another host name, so the file opens
    // with a hashed line that must be passed over. The second run, with default options, records
    // the server under its own name.
    server.recordWithSsh(file, {QStringLiteral("HostKeyAlias=otherhost.example"),
                                QStringLiteral("HostKeyAlgorithms=rsa-sha2-512")});
    server.recordWithSsh(file);
    return file;
}

} // namespace

// Each slot gets a fresh test folder and, where it starts one, its own SSH server; cleanup tears
// both down after every slot.
class TestSftp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void knownHostsFilesAreRead();
    void foldersRelativeAbsoluteOrNone_data();
    void foldersRelativeAbsoluteOrNone();
    void onlyTheLastFolderLevelIsMade();
    void knownHostsFilesAsOpenSshWritesThem_data();
    void knownHostsFilesAsOpenSshWritesThem();
    void refusedHostKeysSayWhyAndSendNothing_data();
    void refusedHostKeysSayWhyAndSendNothing();
    void hostWithAnRsaKeyOnly();
    void logOnByKey();
    void stallAfterLogOnNamesTheResponseTimeout();

private:
    // The transfer log as text; tests read it after their calls to check each connect line's
    // outcome and that no secret was written.
    QString log() const { return QString::fromLocal8Bit(readAll(commLogFile())); }
    QString local(const QString& name) const { return m_folder->path(name); }

    // Held in optionals so that each slot builds them anew, the server in the slot's body with the
    // Options it needs, and cleanup destroys them.
    std::optional<TestFolder> m_folder;
    std::optional<SshServer> m_server;
};

// Skips the whole class, with the server's own reason, when no SSH server can be started on this
// machine.
void TestSftp::initTestCase() {
    if (const QString why = SshServer::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

// A fresh folder for each slot, with its logs folder made and the file to send written before any
// transfer runs.
void TestSftp::init() {
    m_folder.emplace();
    QDir().mkpath(m_folder->dirs().LogsDir);
    writeAll(local(QStringLiteral("BRINVShip")), Shipments);
}

void TestSftp::cleanup() {
    // The server goes first, then the folder, the reverse of the order they are made in.
    m_server.reset();
    m_folder.reset();
}

// The pure reading of known-hosts lines: names, ports, patterns, hashes, markers.
void TestSftp::knownHostsFilesAreRead() {
    const QByteArray ed = QByteArray::fromBase64("AAAAC3NzaC1lZDI1NTE5AAAAIA8mWTvrnVETci2gnf629+TUnhfWalEhRE4DPiSeTDna");
    // A minimal blob whose leading length-prefixed field reads ssh-rsa, enough for the reader to
    // report the key type.
    const QByteArray rsa = QByteArray("\x00\x00\x00\x07ssh-rsa", 11) + QByteArray("\x00\x00\x00\x01\x23", 5);
    const QByteArray edLine = "ssh-ed25519 " + ed.toBase64();
    const QByteArray rsaLine = "ssh-rsa " + rsa.toBase64();
    // OpenSSH's hash of "[127.0.0.1]:2299" under a fixed salt.
    const QByteArray salt = QByteArray(20, '\x5a');
    // The hashed line matches only because the HMAC is keyed with the same salt that stands before
    // it; the first hashed line's hash does not equal this HMAC, so it matches no host.
    const QByteArray hash = QMessageAuthenticationCode::hash("[127.0.0.1]:2299", salt, QCryptographicHash::Sha1);
    const QByteArray file = "# comment\n"
                            "|1|" + salt.toBase64() + "|" + QByteArray(20, '\x01').toBase64() + " " + rsaLine + "\n"
                            "[127.0.0.1]:2299 " + rsaLine + "\n"
                            "|1|" + salt.toBase64() + "|" + hash.toBase64() + " " + edLine + "\n"
                            "127.0.0.1 " + edLine + "\n"
                            "*.example,!bad.example " + edLine + "\n"
                            "@cert-authority [127.0.0.1]:2299 " + edLine + "\n"
                            "@revoked [127.0.0.1]:2299 " + rsaLine + "\n"
                            "[127.0.0.1]:2299 ssh-ed25519 garbage\n";
    // For port 2299 three lines count: the bracketed RSA line, the correctly hashed ED25519 line
    // and the @revoked RSA line. The wrong hash, the plain name, the .example patterns, the
    // @cert-authority line and the line with an unreadable key all stay out.
    const QList<KnownHostKey> keys = knownKeysOf(file, QStringLiteral("127.0.0.1"), 2299);
    QCOMPARE(keys.size(), 3);
    QCOMPARE(keys[0].type, QStringLiteral("ssh-rsa"));
    QCOMPARE(keys[1].type, QStringLiteral("ssh-ed25519"));
    QVERIFY(keys[2].revoked);
    QCOMPARE(knownKeysOf(file, QStringLiteral("127.0.0.1"), 22).size(), 1); // the plain name
    // Names compare without regard to case, so Host.EXAMPLE falls under *.example, while
    // bad.example is shut out by its negated pattern although *.example would take it.
    QCOMPARE(knownKeysOf(file, QStringLiteral("Host.EXAMPLE"), 22).size(), 1);
    QCOMPARE(knownKeysOf(file, QStringLiteral("bad.example"), 22).size(), 0);
    // ED25519 first; the revoked key not offered at all.
    QCOMPARE(preferredKnownHosts(keys, QStringLiteral("127.0.0.1"), 2299),
             "[127.0.0.1]:2299 " + edLine + "\n[127.0.0.1]:2299 " + rsaLine + "\n");
    // The fingerprint is SHA256: followed by the unpadded base64 of the key blob's SHA-256, the
    // form OpenSSH's tools show.
    QCOMPARE(keyFingerprint(ed), QStringLiteral("SHA256:") + QString::fromLatin1(
        QCryptographicHash::hash(ed, QCryptographicHash::Sha256).toBase64(QByteArray::OmitTrailingEquals)));
}

void TestSftp::foldersRelativeAbsoluteOrNone_data() {
    QTest::addColumn<QString>("folder"); // "~" stands for the account's login folder
    QTest::addColumn<QString>("onHost"); // where the files are, under the login folder
    // A relative folder resolves under the login folder; the absolute row becomes a real path once
    // ~ is replaced; with no folder, the files sit directly in the login folder.
    QTest::newRow("relative") << QStringLiteral("inbox") << QStringLiteral("inbox/");
    QTest::newRow("absolute") << QStringLiteral("~/inbox") << QStringLiteral("inbox/");
    QTest::newRow("none") << QString() << QString();
}

// Send (twice: the second replaces), list and fetch with each form of remote folder.
void TestSftp::foldersRelativeAbsoluteOrNone() {
    QFETCH(QString, folder);
    QFETCH(QString, onHost);
    m_server.emplace();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
    const QString home = m_server->home();
    // With no folder onHost is empty, so "." leaves mkpath harmless and the order file goes
    // straight into home.
    QDir(home).mkpath(onHost.isEmpty() ? QStringLiteral(".") : onHost);
    // Seven bytes, which the listing must report as BRINVOrder|f|7.
    writeAll(home + "/" + onHost + "BRINVOrder", "ORDER\r\n");
    m_server->handOverHome();
    // Turns "~/inbox" into an absolute path on the host; the other rows have no tilde and stay as
    // they are.
    folder.replace(QLatin1Char('~'), home);
    // The known-hosts file comes from scanning this server, so the host-key check passes and only
    // folder handling is under test.
    const TCommAccount account = accountFor(*m_server, folder, m_server->keyscan(QStringLiteral("known")));
    const TCommLog transfers(commLogFile());

    // The first round has to make Shipped, and the second finds it there and replaces the file, so
    // the log carries exactly one "made the folder" line.
    for (int round = 0; round < 2; ++round) {
        const Outcome sent = commPut(account, transfers, noProgress(), local(QStringLiteral("BRINVShip")),
                                     QStringLiteral("Shipped/BRINVShip"));
        QVERIFY2(sent.ok, qPrintable(sent.failure + "\n" + log()));
    }
    QCOMPARE(readAll(home + "/" + onHost + "Shipped/BRINVShip"), Shipments);
    // No .part file may be left beside the sent file once the sends succeed.
    QVERIFY(!QFileInfo::exists(home + "/" + onHost + "Shipped/.BRINVShip.part"));

    QString listing;
    QVERIFY(commList(account, transfers, noProgress(), listing).ok);
    // Listing lines are name|f|size for files and name|d for folders, each ended by a newline.
    QVERIFY2(listing.contains(QStringLiteral("BRINVOrder|f|7\n")), qPrintable(listing));
    QVERIFY(listing.contains(QStringLiteral("Shipped|d\n")));
    QVERIFY(commGet(account, transfers, noProgress(), QStringLiteral("BRINVOrder"), local(QStringLiteral("got")),
                    false)
                .ok);
    QCOMPARE(readAll(local(QStringLiteral("got"))), QByteArray("ORDER\r\n"));

    const QString text = log();
    // Every log line must be a success or the one note about making Shipped, so a failed step in
    // either send, the listing or the fetch breaks this loop.
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(line.contains(QStringLiteral(": ok")) || line.contains(QStringLiteral(": made the folder \"Shipped\"")),
                 qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("made the folder")), 1);
    QVERIFY(text.contains(QStringLiteral("Connect sftp://127.0.0.1:%1/").arg(m_server->port())));
    // The account password must never reach the transfer log.
    QVERIFY(!text.contains(m_server->password()));
}

// A send makes the file's own folder in the entry's folder, but never the entry's folder: a
// host without it is misconfigured and says so.
void TestSftp::onlyTheLastFolderLevelIsMade() {
    m_server.emplace();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
    const QString known = m_server->keyscan(QStringLiteral("known"));
    const TCommLog transfers(commLogFile());
    // A missing entry folder is refused whether given relative or absolute; needing Shipped inside
    // it is no reason to make the missing levels.
    for (const QString& folder : {QStringLiteral("missing/inbox"), m_server->home() + "/missing"}) {
        const Outcome sent = commPut(accountFor(*m_server, folder, known), transfers, noProgress(),
                                     local(QStringLiteral("BRINVShip")), QStringLiteral("Shipped/BRINVShip"));
        QVERIFY(!sent.ok);
        QVERIFY2(sent.failure.contains(QStringLiteral("does not exist")), qPrintable(sent.failure));
        QVERIFY2(sent.failure.contains(folder), qPrintable(sent.failure));
    }
    // The home stays empty, so neither a missing level nor Shipped was made on the way to failing.
    QCOMPARE(QDir(m_server->home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(log().contains(QStringLiteral(": failed: the host's folder")));
}

void TestSftp::knownHostsFilesAsOpenSshWritesThem_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("ssh-keyscan, RSA line first") << QStringLiteral("ssh-keyscan");
    QTest::newRow("ssh-keyscan, hashed") << QStringLiteral("ssh-keyscan -H");
    QTest::newRow("ssh, hashed, another host's RSA key first") << QStringLiteral("ssh");
}

void TestSftp::knownHostsFilesAsOpenSshWritesThem() {
    QFETCH(QString, how);
    m_server.emplace();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
    // Each row yields a non-empty known-hosts file, and the listing below has to pass the host-key
    // check against it.
    const QString known = knownHostsMadeBy(how, *m_server);
    QVERIFY(QFileInfo(known).size() > 0);
    // For the ssh row this proves the fixture really opens with a hashed RSA line of another host,
    // ahead of the server's own entries.
    if (how == QLatin1String("ssh")) {
        const QByteArray first = readAll(known).split('\n').value(0);
        QVERIFY2(first.startsWith("|1|") && first.contains(" ssh-rsa "), first.constData());
    }
    QString listing;
    // No remote folder is given: only the host-key check against each form of file is under test.
    const Outcome listed = commList(accountFor(*m_server, {}, known), TCommLog(commLogFile()), noProgress(), listing);
    QVERIFY2(listed.ok, qPrintable(listed.failure + "\n" + log()));
}

void TestSftp::refusedHostKeysSayWhyAndSendNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says"); // "%1": the known-hosts file
    QTest::newRow("missing file") << QStringLiteral("missing") << QStringLiteral("%1 does not exist");
    QTest::newRow("unknown host") << QStringLiteral("unknown") << QStringLiteral("The host's key is not in %1");
    QTest::newRow("changed key") << QStringLiteral("changed")
                                 << QStringLiteral("The host's key differs from the one on file in %1");
    QTest::newRow("revoked key") << QStringLiteral("revoked") << QStringLiteral("is marked revoked in %1");
}

void TestSftp::refusedHostKeysSayWhyAndSendNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, says);
    m_server.emplace();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
    // Only a path; for the missing row nothing is ever written to it.
    const QString known = m_server->path(QStringLiteral("known"));
    const QByteArray name = "[127.0.0.1]:" + QByteArray::number(m_server->port());
    // Only the server's ED25519 line, so the revoked row marks the very key the server presents.
    const QByteArray scanned = readAll(m_server->keyscan(QStringLiteral("scanned"), {QStringLiteral("-t"),
                                                                                      QStringLiteral("ed25519")}));
    // Another ed25519 key, as an impostor would have.
    const QString other = m_server->addUserKey(QStringLiteral("impostor"), QStringLiteral("ed25519"), {});
    // The public key file's first two space-separated fields, type and base64 key, without its
    // comment, as a known-hosts line needs them.
    const QByteArray otherKey = readAll(other + ".pub").split(' ').mid(0, 2).join(' ');
    // unknown names another host; changed gives the server's own name a different key; revoked
    // writes the scanned text twice with only the first copy behind @revoked, so the refusal must
    // hold even with an unmarked copy on file.
    if (kind == QLatin1String("unknown"))
        writeAll(known, "otherhost.example " + otherKey + "\n");
    else if (kind == QLatin1String("changed"))
        writeAll(known, name + " " + otherKey + "\n");
    else if (kind == QLatin1String("revoked"))
        writeAll(known, "@revoked " + scanned + scanned);
    const TCommAccount account = accountFor(*m_server, {}, known);
    const Outcome sent = commPut(account, TCommLog(commLogFile()), noProgress(), local(QStringLiteral("BRINVShip")),
                                 QStringLiteral("BRINVShip"));
    QVERIFY(!sent.ok);
    QVERIFY2(sent.failure.contains(says.arg(known)), qPrintable(sent.failure));
    // The missing-file row is not held to the "nothing was sent" wording; the other three rows
    // must carry it.
    if (kind != QLatin1String("missing"))
        QVERIFY2(sent.failure.contains(QStringLiteral("nothing was sent")), qPrintable(sent.failure));
    // The host's home holds no file at all, so the put never began an upload.
    QCOMPARE(filesUnder(m_server->home()), QStringList());
    // The connect line still names the address, port and user, followed by the reason after
    // "failed: ", and no log line reports success.
    QVERIFY2(log().contains(QStringLiteral("Connect sftp://127.0.0.1:%1/ as %2: failed: ")
                                .arg(m_server->port())
                                .arg(m_server->user())),
             qPrintable(log()));
    QVERIFY(!log().contains(QStringLiteral(": ok")));
}

// A host whose only key is RSA signs it with SHA-2 only: reached when the SSH library can
// check that, otherwise refused with the reason and what to do.
void TestSftp::hostWithAnRsaKeyOnly() {
    SshServer::Options options;
    options.hostKeyTypes = {QStringLiteral("rsa")};
    m_server.emplace(options);
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
    QString listing;
    const Outcome listed = commList(accountFor(*m_server, {}, m_server->keyscan(QStringLiteral("known"))),
                                    TCommLog(commLogFile()), noProgress(), listing);
    // The SSH backend that curl reports, used only to judge whether a refusal here is expected.
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    const QString library = QString::fromLatin1(info->libssh_version);
    // Success means the library accepted the server's RSA-only host key, which leaves nothing more
    // to check.
    if (listed.ok)
        return; // an SSH library with SHA-2 signatures for RSA
    // A refusal is accepted only from libssh2 1.9 or 1.10, and it must then name the RSA key and
    // point to ED25519 or ECDSA.
    QVERIFY2(library.startsWith(QLatin1String("libssh2/1.10")) || library.startsWith(QLatin1String("libssh2/1.9")),
             qPrintable(library + ": " + listed.failure));
    QVERIFY2(listed.failure.contains(QStringLiteral("is an RSA key")), qPrintable(listed.failure));
    QVERIFY(listed.failure.contains(QStringLiteral("ED25519 or ECDSA")));
    QVERIFY(log().contains(QStringLiteral(": failed: The only key on file")));
}

// A host that lets in by key only: the password is refused with that reason; a key with the
// right passphrase, or one without a passphrase, logs on; a wrong passphrase says so.
void TestSftp::logOnByKey() {
    SshServer::Options options;
    // The server takes no passwords, so the first listing, made without a key file, must fail with
    // the host's own reason.
    options.passwordLogOn = false;
    m_server.emplace(options);
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
    const QString known = m_server->keyscan(QStringLiteral("known"));
    const QString locked = m_server->addUserKey(QStringLiteral("locked"), QStringLiteral("ed25519"),
                                                QStringLiteral("pass phrase \"1\""));
    const QString open = m_server->addUserKey(QStringLiteral("open"), QStringLiteral("ed25519"), {});
    // privateKeyInfo tells from the key file's bytes whether it is encrypted and what type it is.
    QVERIFY(privateKeyInfo(readAll(locked)).encrypted);
    QVERIFY(!privateKeyInfo(readAll(open)).encrypted);
    QCOMPARE(privateKeyInfo(readAll(open)).type, QStringLiteral("ssh-ed25519"));
    const TCommLog transfers(commLogFile());
    QString listing;

    TCommAccount account = accountFor(*m_server, {}, known);
    Outcome listed = commList(account, transfers, noProgress(), listing);
    QVERIFY(!listed.ok);
    QVERIFY2(listed.failure.contains(QStringLiteral("The host refused password log-on: it lets in only by publickey")),
             qPrintable(listed.failure));

    // With a key file set, account.password serves as that key's passphrase.
    account.settings.privateKeyFile = locked;
    account.password = QStringLiteral("pass phrase \"1\"");
    listed = commList(account, transfers, noProgress(), listing);
    QVERIFY2(listed.ok, qPrintable(listed.failure + "\n" + m_server->log()));

    account.password = QStringLiteral("not-it-9");
    listed = commList(account, transfers, noProgress(), listing);
    QVERIFY(!listed.ok);
    QVERIFY2(listed.failure.contains(QStringLiteral("passphrase is wrong")), qPrintable(listed.failure));

    // The key without a passphrase needs no password; with no folder set, the put lands directly
    // in home.
    account.settings.privateKeyFile = open;
    account.password.clear();
    QVERIFY(commPut(account, transfers, noProgress(), local(QStringLiteral("BRINVShip")), QStringLiteral("BRINVShip")).ok);
    QCOMPARE(readAll(m_server->home() + "/BRINVShip"), Shipments);

    // A key file that does not exist is reported as such.
    account.settings.privateKeyFile = m_server->path(QStringLiteral("no-such-key"));
    listed = commList(account, transfers, noProgress(), listing);
    QVERIFY2(listed.failure.contains(QStringLiteral("does not exist")), qPrintable(listed.failure));

    // Five connect lines in order: password refused, locked key ok, wrong passphrase failed, open
    // key ok, missing key file failed.
    const QStringList connects = log().split(QLatin1Char('\n')).filter(QStringLiteral("Connect "));
    QVERIFY2(connects.size() == 5, qPrintable(connects.join(QLatin1Char('\n'))));
    QVERIFY(connects[0].contains(QStringLiteral(": failed: The host refused password log-on")));
    QVERIFY2(connects[1].trimmed().endsWith(QStringLiteral(": ok")), qPrintable(connects.join(QLatin1Char('\n'))));
    QVERIFY(connects[2].contains(QStringLiteral(": failed: ")));
    QVERIFY(connects[3].trimmed().endsWith(QStringLiteral(": ok")));
    QVERIFY(connects[4].contains(QStringLiteral(": failed: ")));
    // The passphrase contains "pass phrase", so this shows it was never written to the log.
    QVERIFY(!log().contains(QStringLiteral("pass phrase")));
}

// A host that falls silent in the middle of a fetch: the call ends after the response timeout,
// and says so with that number (not the connect timeout's); the connect line says "ok".
void TestSftp::stallAfterLogOnNamesTheResponseTimeout() {
    m_server.emplace();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
    // 32 MiB, so that the fetch is still running when the progress callback first sees bytes and
    // freezes the server.
    writeAll(m_server->home() + "/BRINVOrder", QByteArray(32 * 1024 * 1024, 'x'));
    m_server->handOverHome();
    TCommAccount account = accountFor(*m_server, {}, m_server->keyscan(QStringLiteral("known")));
    account.settings.connectTimeout = 30;
    account.settings.responseTimeout = 2;
    bool frozen = false;
    // Freezes the server's sessions once, at the first report with bytes done, and always returns
    // true so the transfer is never cancelled from this side.
    const Progress freezeOnFirstBytes = [&](qint64 done, qint64) {
        if (done > 0 && !frozen) {
            m_server->freezeSessions(true);
            frozen = true;
        }
        return true;
    };
    QElapsedTimer clock;
    clock.start();
    const Outcome got = commGet(account, TCommLog(commLogFile()), freezeOnFirstBytes, QStringLiteral("BRINVOrder"),
                                local(QStringLiteral("got")), false);
    // Unfreezes before any check, so a failing check cannot leave the server frozen for cleanup.
    m_server->freezeSessions(false);
    QVERIFY(frozen);
    QVERIFY(!got.ok);
    // The failure must cite the 2 s response timeout and not the 30 s connect timeout.
    QVERIFY2(got.failure.contains(QStringLiteral(" 2 s")) && !got.failure.contains(QStringLiteral("30 s")),
             qPrintable(got.failure));
    // The 20 s bound lies between the two timeouts, so a call that waited out the connect timeout
    // fails here.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    // The failed fetch leaves no partial local file.
    QVERIFY(!QFileInfo::exists(local(QStringLiteral("got"))));
    // Log-on succeeded before the stall, so the connect line reads ok.
    QVERIFY2(log().contains(QStringLiteral("as %1: ok").arg(m_server->user())), qPrintable(log()));
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSftp)
#include "tst_sftp.moc"
