#include "host/core/CommTransfer.h"

#include "host/core/CommLog.h"
#include "host/core/SshKeys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace brl {

namespace {

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool hasControlCharacters(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QByteArray encodedSegments(const QStringList& segments) {
    QByteArray path;
    for (const QString& segment : segments)
        path += QUrl::toPercentEncoding(segment) + '/';
    return path;
}

// The host as libcurl names it when it looks the host up in a known-hosts file.
QString urlHostName(const TCommSettings& settings) {
    const QByteArray ace = QUrl::toAce(settings.host);
    return (ace.isEmpty() ? settings.host : QString::fromUtf8(ace)).toLower();
}

// The URL of the entry's remote folder (ending in "/"), with no user and no password in it.
QByteArray folderUrl(const TCommSettings& settings) {
    const bool sftp = settings.protocol == CommProtocol::Sftp;
    // Explicit FTPS is FTP that turns to TLS at once; "ftps:" would be TLS from the first byte.
    QByteArray url = sftp ? "sftp://" : "ftp://";
    const QString host = urlHostName(settings);
    url += host.contains(QLatin1Char(':')) ? ('[' + host.toUtf8() + ']') : host.toUtf8();
    url += ':' + QByteArray::number(settings.effectivePort()) + '/';
    const bool absolute = settings.remoteFolder.startsWith(QLatin1Char('/'));
    if (absolute)
        url += sftp ? "" : "%2F"; // FTP paths are relative to the login folder unless so marked
    else if (sftp)
        url += "~/"; // SFTP paths are absolute unless so marked
    url += encodedSegments(settings.remoteFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts));
    return url;
}

// A folder below the remote folder as an SFTP command names it: "/abs/folder/sub/", or
// "folder/sub/" for a folder relative to the login folder, "" for the login folder itself. An
// SFTP host takes a path without a leading "/" from the login folder; libcurl's own "/~/"
// works in URLs but not in the quoted paths of commands.
QString sftpCommandFolder(const TCommSettings& settings, const QStringList& steps) {
    QString path = settings.remoteFolder.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString& part : settings.remoteFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts) + steps)
        path += part + QLatin1Char('/');
    return path;
}

QString sftpQuoted(const QString& path) {
    QString quoted = path;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, SlistDeleter>;

void append(CurlList& list, const QString& command) {
    curl_slist* grown = curl_slist_append(list.get(), command.toUtf8().constData());
    if (grown) {
        list.release();
        list.reset(grown);
    }
}

// Failures that happen before the host has let us in.
bool failedBeforeLogOn(CURLcode code) {
    switch (code) {
    case CURLE_FAILED_INIT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_SSH:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return true;
    default:
        return false;
    }
}

// A known-hosts file longer than this is not one.
constexpr qint64 MaxKnownHostsBytes = 4 * 1024 * 1024;

// "libssh2/1.10.0": the SSH library libcurl speaks through.
QString sshLibraryName() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && info->libssh_version ? QString::fromLatin1(info->libssh_version) : QStringLiteral("none");
}

// Whether the SSH library checks RSA host keys and signs with RSA keys using SHA-2
// (libssh2 from 1.11 on); before that only with SHA-1, which OpenSSH refuses since 8.8.
bool sshLibraryChecksRsaWithSha2() {
    const QString name = sshLibraryName();
    if (!name.startsWith(QLatin1String("libssh2/")))
        return true;
    const QStringList parts = name.mid(8).split(QLatin1Char('.'));
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    return major > 1 || (major == 1 && minor >= 11);
}

// One libcurl easy handle set up for an entry: timeouts, TLS, host key, progress and cancel.
// The handle may run several steps (send, check, rename) over one connection.
class TCurlCall {
public:
    TCurlCall(const TCommAccount& account, const TCommLog& log, const Progress& progress)
        : m_account(account), m_log(log), m_progress(progress) {
        initialiseCurl();
        m_handle.reset(curl_easy_init());
        if (!m_handle)
            return;
        const TCommSettings& s = account.settings;
        CURL* h = m_handle.get();
        m_user = s.user.toUtf8();
        m_password = account.password.toUtf8();
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(h, CURLOPT_USERNAME, m_user.constData());
        if (!s.usesKeyFile())
            curl_easy_setopt(h, CURLOPT_PASSWORD, m_password.constData());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, s.protocol == CommProtocol::Sftp ? "sftp" : "ftp");
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(s.connectTimeout));
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(s.responseTimeout));
        // A data connection that barely moves counts as a silent host too.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(std::max(1, s.minimumSpeed)));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(s.responseTimeout));
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TCurlCall::onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &TCurlCall::onDebug);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L); // feeds onDebug; nothing reaches stderr
        if (s.protocol == CommProtocol::Sftp) {
            setUpSsh(s);
        } else {
            if (!s.passive)
                curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
            if (s.protocol == CommProtocol::Ftps) {
                // TLS on the control and the data connections, or no transfer at all.
                curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
                curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
                curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
                if (!s.trustedCertificates.isEmpty()) {
                    m_caFile = s.trustedCertificates.toLocal8Bit();
                    curl_easy_setopt(h, CURLOPT_CAINFO, m_caFile.constData());
                }
            }
        }
    }

    ~TCurlCall() {
        // The password leaves memory with the call.
        m_password.fill('\0');
    }

    CURL* handle() const { return m_handle.get(); }

    // The size the transfer is expected to have, for its deadline; -1 when not known (the
    // host's own figure, or the bytes so far, count then).
    void expectSize(qint64 bytes) { m_expected = bytes; }

    // Runs one step and, on the first, writes the connect line. Throws Cancelled (after logging
    // the action as cancelled) when the progress asked to stop.
    CURLcode perform(const QString& action) {
        if (!m_handle) {
            m_log.write(action + QLatin1String(": failed: the transfer could not be set up"));
            return CURLE_FAILED_INIT;
        }
        if (!m_setupProblem.isEmpty()) {
            // Nothing was sent: the host is not even called.
            if (!m_connectLogged) {
                m_connectLogged = true;
                log(connectLine() + QLatin1String("failed: ") + m_setupProblem);
            }
            return CURLE_FAILED_INIT;
        }
        m_error[0] = '\0';
        m_overdue = false;
        m_tooSlow = false;
        m_windowStart = -1;
        m_windowBytes = 0;
        m_clock.start();
        const CURLcode code = curl_easy_perform(m_handle.get());
        if (!m_connectLogged) {
            m_connectLogged = true;
            const bool loggedOn = code == CURLE_OK || m_loggedOn;
            QString connect = connectLine();
            if (loggedOn)
                connect += QLatin1String("ok");
            else if (m_cancelled)
                connect += QLatin1String("cancelled");
            else
                connect += QLatin1String("failed: ") + message(code);
            log(connect);
        }
        if (m_cancelled) {
            log(action + QLatin1String(": cancelled"));
            throw Cancelled();
        }
        return code;
    }

    QString message(CURLcode code) const {
        const TCommSettings& s = m_account.settings;
        if (!m_setupProblem.isEmpty())
            return m_setupProblem;
        if (!m_hostKeyProblem.isEmpty())
            return m_hostKeyProblem;
        if (m_overdue)
            return QStringLiteral("the transfer did not end within its deadline of %1 s")
                .arg(deadlineMs() / 1000);
        const QString detail = QString::fromUtf8(m_error).trimmed();
        if (m_tooSlow || (code == CURLE_OPERATION_TIMEDOUT && detail.contains(QLatin1String("too slow"))))
            return QStringLiteral("the host sent or took less than %1 bytes a second for %2 s")
                .arg(s.minimumSpeed)
                .arg(s.responseTimeout);
        if (s.protocol == CommProtocol::Sftp && !m_loggedOn) {
            if (const QString refusal = sshRefusal(code, detail); !refusal.isEmpty())
                return refusal;
        }
        QString text = QString::fromUtf8(curl_easy_strerror(code));
        if (!detail.isEmpty() && detail != text)
            text += QLatin1String(" (") + detail + QLatin1Char(')');
        if (code == CURLE_OPERATION_TIMEDOUT || code == CURLE_FTP_ACCEPT_TIMEOUT)
            text += QStringLiteral(" - no answer within %1 s").arg(
                m_loggedOn ? s.responseTimeout : s.connectTimeout);
        return text;
    }

    void log(const QString& text) const { m_log.write(text, m_account.password); }

private:
    QString connectLine() const {
        return QStringLiteral("Connect %1 as %2: ").arg(m_account.settings.displayUrl(), m_account.settings.user);
    }

    // The host's key is checked against the entries of the known-hosts file for this host
    // only, in an order that has the host send the best kind of key on file: libssh2 asks the
    // host for the kind of the first entry it finds, and a hashed entry of another host, or an
    // RSA key first (which the host then refuses to sign for with SHA-1), would stop every call.
    void setUpSsh(const TCommSettings& s) {
        CURL* h = m_handle.get();
        m_knownHostsFile = s.knownHostsFile.isEmpty()
                               ? QDir::homePath() + QLatin1String("/.ssh/known_hosts")
                               : expandHomeFolder(s.knownHostsFile);
        QFile file(m_knownHostsFile);
        if (!file.exists()) {
            m_setupProblem = QStringLiteral("%1 does not exist").arg(m_knownHostsFile);
            return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            m_setupProblem = QStringLiteral("%1 cannot be read: %2").arg(m_knownHostsFile, file.errorString());
            return;
        }
        const QByteArray known = file.read(MaxKnownHostsBytes + 1);
        if (known.size() > MaxKnownHostsBytes) {
            m_setupProblem = QStringLiteral("%1 is longer than %2 bytes: it is not a known-hosts file")
                                 .arg(m_knownHostsFile)
                                 .arg(MaxKnownHostsBytes);
            return;
        }
        const QString host = urlHostName(s);
        m_hostKeys = knownKeysOf(known, host, s.effectivePort());
        const QByteArray preferred = preferredKnownHosts(m_hostKeys, host, s.effectivePort());
        if (!preferred.isEmpty())
            m_askedKeyType = keyBlobType(QByteArray::fromBase64(preferred.split(' ').value(2)));
        if (!m_hostKeysCopy.open() || m_hostKeysCopy.write(preferred) != preferred.size()
            || !m_hostKeysCopy.flush()) {
            m_setupProblem = QStringLiteral("the host's keys could not be set aside: %1")
                                 .arg(m_hostKeysCopy.errorString());
            return;
        }
        m_hostKeysPath = QFile::encodeName(m_hostKeysCopy.fileName());
        curl_easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS, m_hostKeysPath.constData());
        curl_easy_setopt(h, CURLOPT_SSH_KEYFUNCTION, &TCurlCall::onHostKey);
        curl_easy_setopt(h, CURLOPT_SSH_KEYDATA, this);
        if (!s.usesKeyFile()) {
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES,
                             long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
            return;
        }
        const QString keyFile = expandHomeFolder(s.privateKeyFile);
        QFile key(keyFile);
        if (!key.open(QIODevice::ReadOnly)) {
            m_setupProblem = key.exists() ? QStringLiteral("the private key file %1 cannot be read: %2")
                                                .arg(keyFile, key.errorString())
                                          : QStringLiteral("the private key file %1 does not exist").arg(keyFile);
            return;
        }
        m_keyInfo = privateKeyInfo(key.read(1024 * 1024));
        if (!m_keyInfo.readable) {
            m_setupProblem = QStringLiteral("%1 is not a private key file in OpenSSH or PEM form").arg(keyFile);
            return;
        }
        m_keyFile = QFile::encodeName(keyFile);
        curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PUBLICKEY));
        curl_easy_setopt(h, CURLOPT_SSH_PRIVATE_KEYFILE, m_keyFile.constData());
        curl_easy_setopt(h, CURLOPT_SSH_PUBLIC_KEYFILE, ""); // taken from the private key
        curl_easy_setopt(h, CURLOPT_KEYPASSWD, m_password.constData());
    }

    static int onHostKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch match,
                         void* self) {
        QByteArray blob;
        if (found && found->key)
            blob = found->len > 0 ? QByteArray(found->key, qsizetype(found->len))
                                  : QByteArray::fromBase64(QByteArray(found->key));
        return static_cast<TCurlCall*>(self)->judgeHostKey(blob, match);
    }

    int judgeHostKey(const QByteArray& blob, curl_khmatch match) {
        const QString offered = QStringLiteral("%1 key %2").arg(keyKindName(keyBlobType(blob)), keyFingerprint(blob));
        const bool revoked = std::any_of(m_hostKeys.cbegin(), m_hostKeys.cend(), [&](const KnownHostKey& key) {
            return key.revoked && key.blob == blob;
        });
        if (revoked)
            m_hostKeyProblem = QStringLiteral("The host's key (%1) is marked revoked in %2; nothing was sent")
                                   .arg(offered, m_knownHostsFile);
        else if (match == CURLKHMATCH_OK)
            return CURLKHSTAT_FINE;
        else if (match == CURLKHMATCH_MISMATCH)
            m_hostKeyProblem = QStringLiteral(
                "The host's key differs from the one on file in %1: the host now offers the %2. It "
                "may be an impostor; nothing was sent. If the host's key was changed, have the new "
                "key confirmed before it is put in the file")
                                   .arg(m_knownHostsFile, offered);
        else
            m_hostKeyProblem = QStringLiteral("The host's key is not in %1 (the host offers the %2); "
                                              "nothing was sent")
                                   .arg(m_knownHostsFile, offered);
        return CURLKHSTAT_REJECT;
    }

    // What an SSH host's refusal to let us in means, in words; empty when it is not one.
    QString sshRefusal(CURLcode code, const QString& detail) const {
        const TCommSettings& s = m_account.settings;
        const bool rsaWithSha1Only = !sshLibraryChecksRsaWithSha2();
        if (code == CURLE_FAILED_INIT && detail.contains(QLatin1String("exchange encryption keys"))
            && !m_askedKeyType.isEmpty()) {
            if (m_askedKeyType == QLatin1String("ssh-rsa") && rsaWithSha1Only)
                return QStringLiteral(
                    "The only key on file for the host in %1 is an RSA key, which the SSH library "
                    "here (%2) can check only with SHA-1 signatures, and the host refuses those. "
                    "Put the host's ED25519 or ECDSA key in the file (for example from "
                    "\"ssh-keyscan -t ed25519\" of the host, confirmed with its administrator)")
                    .arg(m_knownHostsFile, sshLibraryName());
            return QStringLiteral("The host did not offer an %1 key, the kind on file for it in %2: "
                                  "its key may have changed (a possible impostor); nothing was sent")
                .arg(keyKindName(m_askedKeyType), m_knownHostsFile);
        }
        if (code != CURLE_LOGIN_DENIED)
            return {};
        const QStringList methods = m_authMethods.split(QLatin1Char(','), Qt::SkipEmptyParts);
        const QString offered = methods.isEmpty() ? QStringLiteral("none") : methods.join(QLatin1String(", "));
        if (!s.usesKeyFile()) {
            if (!methods.isEmpty() && !methods.contains(QLatin1String("password"))
                && !methods.contains(QLatin1String("keyboard-interactive")))
                return QStringLiteral("The host refused password log-on: it lets in only by %1. Name "
                                      "the account's private key file in Communication Setup")
                    .arg(offered);
            return QStringLiteral("Login denied: the host refused the user name or password");
        }
        if (!methods.isEmpty() && !methods.contains(QLatin1String("publickey")))
            return QStringLiteral("The host refused key log-on: it lets in only by %1").arg(offered);
        QString text = QStringLiteral("Login denied: the host refused the key in %1")
                           .arg(QString::fromLocal8Bit(m_keyFile));
        if (m_keyInfo.encrypted && (detail + m_keyRefusal).contains(QLatin1String("passphrase"), Qt::CaseInsensitive))
            text = QStringLiteral("The private key in %1 could not be opened: the passphrase is "
                                  "wrong or missing")
                       .arg(QString::fromLocal8Bit(m_keyFile));
        else if (m_keyInfo.type == QLatin1String("ssh-rsa") && rsaWithSha1Only)
            text += QStringLiteral(" (an RSA key, which the SSH library here (%1) signs only with "
                                   "SHA-1, and current hosts refuse that; an ED25519 key works)")
                        .arg(sshLibraryName());
        return text;
    }

    // The deadline of the running step: a base plus one second per deadlineRate bytes of the
    // biggest size known (expected, announced by the host, or moved so far).
    qint64 deadlineMs() const {
        const TCommSettings& s = m_account.settings;
        const qint64 size = std::max(m_expected, m_sizeSeen);
        return qint64(s.deadlineSeconds) * 1000 + size * 1000 / std::max(1, s.deadlineRate);
    }

    // Once data moves, each window of responseTimeout seconds must move minimumSpeed bytes a
    // second (libcurl's own check ends up reported as whatever the host answers to the abort).
    bool slowerThanMinimum(qint64 done) {
        if (done <= 0 || !m_clock.isValid())
            return false;
        const TCommSettings& s = m_account.settings;
        const qint64 now = m_clock.elapsed();
        if (m_windowStart < 0) {
            m_windowStart = now;
            m_windowBytes = done;
            return false;
        }
        if (now - m_windowStart < qint64(s.responseTimeout) * 1000)
            return false;
        if (done - m_windowBytes < qint64(s.minimumSpeed) * s.responseTimeout)
            return true;
        m_windowStart = now;
        m_windowBytes = done;
        return false;
    }

    static int onProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                          curl_off_t ulnow) {
        auto* call = static_cast<TCurlCall*>(self);
        const qint64 total = ultotal > 0 ? ultotal : dltotal;
        const qint64 done = ultotal > 0 ? ulnow : dlnow;
        call->m_sizeSeen = std::max({call->m_sizeSeen, qint64(total), qint64(done)});
        if (call->m_clock.isValid() && call->m_clock.elapsed() > call->deadlineMs()) {
            call->m_overdue = true;
            return 1;
        }
        if (call->slowerThanMinimum(done)) {
            call->m_tooSlow = true;
            return 1;
        }
        try {
            if (!call->m_progress || call->m_progress(done, total))
                return 0;
        } catch (...) {
            // Nothing may unwind through libcurl: whatever the progress threw means stop.
        }
        call->m_cancelled = true;
        return 1;
    }

    // Watches the host's answers for the one that lets us in; the lines we send (with the
    // password) are never looked at.
    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto* call = static_cast<TCurlCall*>(self);
        const QByteArrayView text(data, qsizetype(size));
        if (type == CURLINFO_HEADER_IN && size >= 3 && std::equal(data, data + 3, "230"))
            call->m_loggedOn = true;
        // libcurl's words for an SSH host: what it lets us log on by, and that it let us in.
        static constexpr QByteArrayView methods = "SSH authentication methods available: ";
        if (type == CURLINFO_TEXT && text.startsWith(methods))
            call->m_authMethods = QString::fromLatin1(text.sliced(methods.size())).trimmed();
        if (type == CURLINFO_TEXT && text.startsWith("Authentication complete"))
            call->m_loggedOn = true;
        static constexpr QByteArrayView keyFailed = "SSH public key authentication failed: ";
        if (type == CURLINFO_TEXT && text.startsWith(keyFailed))
            call->m_keyRefusal = QString::fromLatin1(text.sliced(keyFailed.size())).trimmed();
        // libcurl's own speed check: what the host answers to the abort would hide it.
        if (type == CURLINFO_TEXT && text.contains("Operation too slow"))
            call->m_tooSlow = true;
        return 0;
    }

    std::unique_ptr<CURL, CurlDeleter> m_handle;
    const TCommAccount& m_account;
    const TCommLog& m_log;
    const Progress& m_progress;
    QByteArray m_user, m_password, m_caFile;
    // SSH: the entry's known-hosts file, the host's keys in it, and the copy libcurl reads.
    QString m_knownHostsFile;
    QList<KnownHostKey> m_hostKeys;
    QTemporaryFile m_hostKeysCopy;
    QByteArray m_hostKeysPath;
    QString m_askedKeyType;
    QByteArray m_keyFile;
    PrivateKeyInfo m_keyInfo;
    QString m_authMethods;
    QString m_keyRefusal; // why libssh2 could not use the key, as libcurl tells it
    QString m_setupProblem;   // why the call cannot start; the host is then not called
    QString m_hostKeyProblem; // why the host's key was refused
    char m_error[CURL_ERROR_SIZE] = {};
    QElapsedTimer m_clock;
    qint64 m_expected = -1;
    qint64 m_sizeSeen = 0;
    bool m_cancelled = false;
    bool m_overdue = false;
    bool m_tooSlow = false;
    qint64 m_windowStart = -1; // ms into the step when the current speed window began
    qint64 m_windowBytes = 0;
    bool m_loggedOn = false;
    bool m_connectLogged = false;
};

// What the host says about a file when only its size was asked for is not kept.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

size_t collect(char* data, size_t size, size_t count, void* sink) {
    auto* bytes = static_cast<QByteArray*>(sink);
    const size_t length = size * count;
    if (bytes->size() + qint64(length) > MaxListingBytes)
        return 0; // CURLE_WRITE_ERROR: a listing this long is not the host's folder
    bytes->append(data, qsizetype(length));
    return length;
}

// A name as the listing may carry it, or empty when it may not.
QString listedName(const QString& name) {
    if (!isPlainFileName(name) || name.contains(QLatin1Char('|')))
        return {};
    return name;
}

// A size as a listing gives it; -1 when it is none.
qint64 sizeText(const QString& text) {
    bool ok = false;
    const qint64 size = text.toLongLong(&ok);
    return ok && size >= 0 ? size : -1;
}

// "name|f|size\n" for a file of known size, otherwise "name|type\n".
QString listingLine(const QString& name, const QString& letter, qint64 size) {
    QString line = name + QLatin1Char('|') + letter;
    if (letter == QLatin1String("f") && size >= 0)
        line += QLatin1Char('|') + QString::number(size);
    return line + QLatin1Char('\n');
}

// The lines of an FTP listing, without their ends. libcurl receives listings as text and turns
// every CR into a line end, so a name ending in CR comes as a line followed by an empty one:
// such a line names no file we could ask for by that name and is left out (counted).
QStringList ftpListingLines(const QByteArray& raw, int& dropped) {
    const QList<QByteArray> pieces = raw.split('\n');
    QStringList lines;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const QByteArray& piece = pieces[k];
        if (piece.isEmpty())
            continue;
        if (k + 2 < pieces.size() && pieces[k + 1].isEmpty()) {
            ++dropped;
            continue;
        }
        lines << QString::fromUtf8(piece.endsWith('\r') ? piece.chopped(1) : piece);
    }
    return lines;
}

// MLSD lines: "type=file;size=12;modify=...; name".
QString parseMlsd(const QByteArray& raw, int& dropped) {
    QString listing;
    for (const QString& line : ftpListingLines(raw, dropped)) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0) {
            ++dropped;
            continue;
        }
        QString type;
        qint64 size = -1;
        for (const QString& fact : line.left(blank).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (fact.startsWith(QLatin1String("type="), Qt::CaseInsensitive))
                type = fact.mid(5).toLower();
            else if (fact.startsWith(QLatin1String("size="), Qt::CaseInsensitive))
                size = sizeText(fact.mid(5));
        }
        if (type == QLatin1String("cdir") || type == QLatin1String("pdir"))
            continue;
        const QString name = listedName(line.mid(blank + 1));
        if (name.isEmpty()) {
            ++dropped;
            continue;
        }
        const QString letter = type == QLatin1String("file") ? QStringLiteral("f")
                               : type == QLatin1String("dir") ? QStringLiteral("d")
                                                              : QStringLiteral("o");
        listing += listingLine(name, letter, size);
    }
    return listing;
}

// NLST lines: one name each; a trailing "/" marks a folder on the hosts that mark them.
QString parseNlst(const QByteArray& raw, int& dropped) {
    QString listing;
    for (QString name : ftpListingLines(raw, dropped)) {
        const bool folder = name.endsWith(QLatin1Char('/'));
        if (folder)
            name.chop(1);
        if (listedName(name).isEmpty()) {
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                ++dropped;
            continue;
        }
        listing += name + (folder ? QLatin1String("|d\n") : QLatin1String("|f\n"));
    }
    return listing;
}

// SFTP long listing lines: "-rw-r--r--    1 user  group  1234 Jan  1 12:00 name".
QString parseSftpLong(const QByteArray& raw, int& dropped) {
    static const QRegularExpression line(
        QStringLiteral("^(\\S)\\S*\\s+\\S+\\s+\\S+\\s+\\S+\\s+(\\S+)\\s+\\S+\\s+\\S+\\s+\\S+\\s(.*)$"));
    QString listing;
    for (const QByteArray& rawLine : raw.split('\n')) {
        const QString text = QString::fromUtf8(rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine);
        if (text.isEmpty())
            continue;
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch()) {
            ++dropped;
            continue;
        }
        const QChar kind = match.captured(1).at(0);
        const qint64 size = sizeText(match.captured(2));
        QString name = match.captured(3);
        if (kind == QLatin1Char('l'))
            name = name.section(QLatin1String(" -> "), 0, 0);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (listedName(name).isEmpty()) {
            ++dropped;
            continue;
        }
        const QString letter = kind == QLatin1Char('-')   ? QStringLiteral("f")
                               : kind == QLatin1Char('d') ? QStringLiteral("d")
                                                          : QStringLiteral("o");
        listing += listingLine(name, letter, size);
    }
    return listing;
}

enum class ListMethod { Mlsd, Nlst, SftpLong };

QString methodName(ListMethod method) {
    switch (method) {
    case ListMethod::Mlsd: return QStringLiteral("MLSD");
    case ListMethod::Nlst: return QStringLiteral("NLST");
    case ListMethod::SftpLong: return QStringLiteral("SFTP");
    }
    return {};
}

} // namespace

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name.size() <= 255 && name != QLatin1String(".")
           && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && !hasControlCharacters(name)
           && !name.contains(QChar::LineSeparator) && !name.contains(QChar::ParagraphSeparator);
}

QString uploadTemporaryName(const QString& name) {
    return QLatin1Char('.') + name + QLatin1String(".part");
}

Outcome commList(const TCommAccount& account, const TCommLog& log, const Progress& progress,
                 QString& listing) {
    listing.clear();
    const QString action = QStringLiteral("List %1").arg(account.settings.displayUrl());
    const QByteArray url = folderUrl(account.settings);
    const auto attempt = [&](ListMethod method, QByteArray& raw, QString& failure) {
        TCurlCall call(account, log, progress);
        if (!call.handle())
            return CURLE_FAILED_INIT;
        curl_easy_setopt(call.handle(), CURLOPT_URL, url.constData());
        curl_easy_setopt(call.handle(), CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(call.handle(), CURLOPT_WRITEDATA, &raw);
        if (method == ListMethod::Mlsd)
            curl_easy_setopt(call.handle(), CURLOPT_CUSTOMREQUEST, "MLSD");
        else if (method == ListMethod::Nlst)
            curl_easy_setopt(call.handle(), CURLOPT_DIRLISTONLY, 1L);
        const CURLcode code = call.perform(action);
        failure = code == CURLE_WRITE_ERROR
                      ? QStringLiteral("the listing is longer than %1 bytes").arg(MaxListingBytes)
                      : call.message(code);
        return code;
    };

    const bool sftp = account.settings.protocol == CommProtocol::Sftp;
    ListMethod method = sftp ? ListMethod::SftpLong : ListMethod::Mlsd;
    QByteArray raw;
    QString failure;
    CURLcode code = attempt(method, raw, failure);
    // A host that does not know MLSD answers it with an error once we are in: ask for names.
    if (code != CURLE_OK && method == ListMethod::Mlsd && !failedBeforeLogOn(code)
        && code != CURLE_OPERATION_TIMEDOUT && code != CURLE_WRITE_ERROR) {
        log.write(action + QLatin1String(": MLSD refused (") + failure
                      + QLatin1String("), listing names with NLST"),
                  account.password);
        method = ListMethod::Nlst;
        raw.clear();
        code = attempt(method, raw, failure);
    }
    if (code != CURLE_OK) {
        log.write(action + QLatin1String(": failed: ") + failure, account.password);
        return Outcome::failed(QStringLiteral("The host's files could not be listed: ") +
                               logSafeText(failure, account.password));
    }
    int dropped = 0;
    listing = method == ListMethod::Mlsd   ? parseMlsd(raw, dropped)
              : method == ListMethod::Nlst ? parseNlst(raw, dropped)
                                           : parseSftpLong(raw, dropped);
    QString line = QStringLiteral("%1: ok, %2 entries (%3)")
                       .arg(action).arg(listing.count(QLatin1Char('\n'))).arg(methodName(method));
    if (dropped > 0)
        line += QStringLiteral(", %1 unusable names left out").arg(dropped);
    log.write(line, account.password);
    return Outcome::success();
}

namespace {

// Where a fetch writes and what it has taken so far.
struct FetchSink {
    CURL* handle = nullptr;
    QSaveFile* file = nullptr;
    const FetchLimits* limits = nullptr;
    QString folder; // of the local file: its disk's free space is watched
    qint64 received = 0;
    qint64 nextDiskCheck = 0;
    bool announcedChecked = false;
    QString stop; // why the fetch stopped itself; empty when it did not
};

constexpr qint64 DiskCheckStep = 1024 * 1024;

qint64 freeBytes(const QString& folder) {
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

QString inMegabytes(qint64 bytes) {
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', bytes < 1024 * 1024 ? 2 : 0);
}

// Why `incoming` more bytes may not be written to a disk with `available` free; empty when
// they may.
QString roomProblem(qint64 available, qint64 incoming, qint64 margin) {
    if (available < 0 || available - incoming >= margin)
        return {};
    return QStringLiteral("Disk full: the data disk has %1 free and must keep %2 free beyond the file")
        .arg(inMegabytes(available), inMegabytes(margin));
}

// The size the host announced for the file (SIZE, or its RETR answer): too big is stopped
// before anything is written.
QString announcedProblem(FetchSink& fetch) {
    fetch.announcedChecked = true;
    curl_off_t announced = -1;
    curl_easy_getinfo(fetch.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced < 0)
        return {};
    if (announced > fetch.limits->maxBytes)
        return QStringLiteral("the host gives the file as %1 bytes, more than the %2 bytes taken for it")
            .arg(qint64(announced))
            .arg(fetch.limits->maxBytes);
    return roomProblem(freeBytes(fetch.folder), announced, fetch.limits->diskMargin);
}

size_t writeToFile(char* data, size_t size, size_t count, void* sink) {
    auto* fetch = static_cast<FetchSink*>(sink);
    const FetchLimits& limits = *fetch->limits;
    const qint64 length = qint64(size * count);
    const qint64 after = fetch->received + length;
    if (!fetch->announcedChecked)
        fetch->stop = announcedProblem(*fetch);
    if (fetch->stop.isEmpty() && after > limits.maxBytes)
        fetch->stop = QStringLiteral("the file is bigger than %1 bytes, the most taken for it")
                          .arg(limits.maxBytes);
    if (fetch->stop.isEmpty() && limits.listedSize >= 0 && after > limits.listedSize)
        fetch->stop = QStringLiteral("the host sent more than the %1 bytes it listed")
                          .arg(limits.listedSize);
    if (fetch->stop.isEmpty() && after >= fetch->nextDiskCheck) {
        fetch->stop = roomProblem(freeBytes(fetch->folder), length, limits.diskMargin);
        fetch->nextDiskCheck = after + DiskCheckStep;
    }
    if (fetch->stop.isEmpty() && fetch->file->write(data, length) != length) {
        fetch->stop = freeBytes(fetch->folder) < length + DiskCheckStep
                          ? QStringLiteral("Disk full: the data disk has no room left")
                          : fetch->file->errorString();
    }
    if (!fetch->stop.isEmpty())
        return 0; // CURLE_WRITE_ERROR
    fetch->received = after;
    return size_t(length);
}

// What a send reads: exactly the bytes the file held when it was opened.
struct SendSource {
    QFile* file = nullptr;
    qint64 left = 0;
};

size_t readFromFile(char* data, size_t size, size_t count, void* source) {
    auto* send = static_cast<SendSource*>(source);
    const qint64 wanted = std::min(qint64(size * count), send->left);
    if (wanted <= 0)
        return 0;
    const qint64 read = send->file->read(data, wanted);
    if (read < 0)
        return CURL_READFUNC_ABORT;
    send->left -= read;
    return size_t(read);
}

// A local path a fetch may write: a plain file name in an existing folder, written plainly
// (no "." or ".." steps that could lead elsewhere).
QString localPathProblem(const QString& localPath) {
    const QFileInfo info(localPath);
    if (!isPlainFileName(info.fileName()))
        return QStringLiteral("\"%1\" does not name a file").arg(localPath);
    const QStringList steps = QDir::fromNativeSeparators(localPath).split(QLatin1Char('/'));
    if (steps.contains(QStringLiteral("..")) || steps.contains(QStringLiteral(".")))
        return QStringLiteral("\"%1\" is not a plain path").arg(localPath);
    if (!info.absoluteDir().exists())
        return QStringLiteral("the folder of \"%1\" does not exist").arg(localPath);
    if (info.isDir() || info.isSymLink())
        return QStringLiteral("\"%1\" is a folder or a link").arg(localPath);
    return {};
}

} // namespace

Outcome commGet(const TCommAccount& account, const TCommLog& log, const Progress& progress,
                const QString& remoteName, const QString& localPath, bool replace,
                const FetchLimits& limits) {
    const QString action = QStringLiteral("Get %1 to %2").arg(remoteName, localPath);
    const auto fail = [&](const QString& why) {
        log.write(action + QLatin1String(": failed: ") + why, account.password);
        return Outcome::failed(logSafeText(why, account.password));
    };
    if (!isPlainFileName(remoteName))
        return fail(QStringLiteral("the host's name is not a plain file name"));
    if (const QString problem = localPathProblem(localPath); !problem.isEmpty())
        return fail(problem);
    if (!replace && QFileInfo::exists(localPath))
        return fail(QStringLiteral("the local file exists and was not to be replaced"));
    const QString folder = QFileInfo(localPath).absolutePath();
    if (limits.listedSize > limits.maxBytes)
        return fail(QStringLiteral("the host lists the file at %1 bytes, more than the %2 bytes "
                                   "taken for it; it was not fetched")
                        .arg(limits.listedSize)
                        .arg(limits.maxBytes));
    if (const QString problem = roomProblem(freeBytes(folder), std::max<qint64>(limits.listedSize, 0),
                                            limits.diskMargin);
        !problem.isEmpty())
        return fail(problem);

    QSaveFile file(localPath);
    file.setDirectWriteFallback(false);
    // Unbuffered: a full disk shows at the write that meets it, not at the end.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    TCurlCall call(account, log, progress);
    if (!call.handle())
        return fail(QStringLiteral("the transfer could not be set up"));
    call.expectSize(limits.listedSize);
    FetchSink sink;
    sink.handle = call.handle();
    sink.file = &file;
    sink.limits = &limits;
    sink.folder = folder;
    const QByteArray url = folderUrl(account.settings) + QUrl::toPercentEncoding(remoteName);
    curl_easy_setopt(call.handle(), CURLOPT_URL, url.constData());
    curl_easy_setopt(call.handle(), CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(call.handle(), CURLOPT_WRITEDATA, &sink);
    const CURLcode code = call.perform(action); // a cancel leaves through here; file is dropped
    if (code != CURLE_OK)
        return fail(code == CURLE_WRITE_ERROR && !sink.stop.isEmpty() ? sink.stop : call.message(code));
    // A host that closes the data connection early still says the transfer is complete: what
    // arrived must be what the listing or its SIZE answer said.
    curl_off_t announced = -1;
    curl_easy_getinfo(call.handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (limits.listedSize >= 0 && sink.received != limits.listedSize)
        return fail(QStringLiteral("the host listed %1 bytes but sent %2; the file was not kept")
                        .arg(limits.listedSize)
                        .arg(sink.received));
    if (announced >= 0 && sink.received != qint64(announced))
        return fail(QStringLiteral("the host gave the size as %1 bytes but sent %2; the file was "
                                   "not kept")
                        .arg(qint64(announced))
                        .arg(sink.received));
    // Checked again: the file may have appeared while this one was on its way.
    if (!replace && QFileInfo::exists(localPath))
        return fail(QStringLiteral("the local file appeared meanwhile and was not replaced"));
    if (!file.commit())
        return fail(freeBytes(folder) < DiskCheckStep
                        ? QStringLiteral("Disk full: the data disk has no room left")
                        : file.errorString());
    log.write(action + QStringLiteral(": ok, %1 bytes").arg(sink.received), account.password);
    return Outcome::success();
}

namespace {

// The size the host holds of `name` in the folder the call's URL names, from a listing of
// that folder; -1 when the listing does not say.
qint64 listedSizeOf(TCurlCall& call, const QByteArray& folder, const QString& name, bool sftp,
                    const QString& action) {
    QByteArray raw;
    CURL* h = call.handle();
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_URL, folder.constData());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &raw);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, sftp ? nullptr : "MLSD");
    const CURLcode code = call.perform(action);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    if (code != CURLE_OK)
        return -1;
    int dropped = 0;
    const QString listing = sftp ? parseSftpLong(raw, dropped) : parseMlsd(raw, dropped);
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('|'));
        if (fields.size() == 3 && fields[0] == name && fields[1] == QLatin1String("f"))
            return sizeText(fields[2]);
    }
    return -1;
}

// After a send failed for want of its folder: the folder that must hold it is checked, and the
// file's own folder (the last of `steps`) is made in it. Empty when the send may be tried
// again, otherwise why not.
QString makeLastFolder(TCurlCall& call, const TCommSettings& settings, const QStringList& steps,
                       const QString& failure, const QString& action) {
    const bool sftp = settings.protocol == CommProtocol::Sftp;
    const QStringList parentSteps = steps.mid(0, std::max<qsizetype>(0, steps.size() - 1));
    const QByteArray parent = folderUrl(settings) + encodedSegments(parentSteps);
    const QStringList shown = settings.remoteFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts) + parentSteps;
    const bool absolute = settings.remoteFolder.startsWith(QLatin1Char('/'));
    const QString parentName = shown.isEmpty() && !absolute ? QStringLiteral("the login folder")
                                               : QStringLiteral("\"%1%2\"")
                                                     .arg(absolute ? QStringLiteral("/") : QString(),
                                                          shown.join(QLatin1Char('/')));
    CURL* h = call.handle();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(h, CURLOPT_URL, parent.constData());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    if (const CURLcode code = call.perform(action); code != CURLE_OK)
        return QStringLiteral("the host's folder %1 does not exist or cannot be opened (%2)")
            .arg(parentName, call.message(code));
    if (steps.isEmpty())
        return failure;
    CurlList make;
    append(make, sftp ? QLatin1String("mkdir ") + sftpQuoted(sftpCommandFolder(settings, parentSteps) + steps.last())
                      : QLatin1String("MKD ") + steps.last());
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, make.get());
    const CURLcode code = call.perform(action);
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
    if (code != CURLE_OK)
        return QStringLiteral("%1; the folder \"%2\" could not be made in %3 (%4)")
            .arg(failure, steps.last(), parentName, call.message(code));
    call.log(action + QStringLiteral(": made the folder \"%1\" in %2").arg(steps.last(), parentName));
    return {};
}

} // namespace

Outcome commPut(const TCommAccount& account, const TCommLog& log, const Progress& progress,
                const QString& localPath, const QString& remotePath) {
    const QString action = QStringLiteral("Put %1 to %2").arg(localPath, remotePath);
    const auto fail = [&](const QString& why) {
        log.write(action + QLatin1String(": failed: ") + why, account.password);
        return Outcome::failed(logSafeText(why, account.password));
    };
    QStringList steps = remotePath.split(QLatin1Char('/'));
    if (!std::all_of(steps.cbegin(), steps.cend(), isPlainFileName))
        return fail(QStringLiteral("the host's path is not a plain path"));
    const QString name = steps.takeLast();
    const QString temporary = uploadTemporaryName(name);
    const bool sftp = account.settings.protocol == CommProtocol::Sftp;

    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const qint64 bytes = file.size();
    TCurlCall call(account, log, progress);
    if (!call.handle())
        return fail(QStringLiteral("the transfer could not be set up"));
    call.expectSize(bytes);
    const QByteArray folder = folderUrl(account.settings) + encodedSegments(steps);
    const QByteArray url = folder + QUrl::toPercentEncoding(temporary);
    const QString dir = sftpCommandFolder(account.settings, steps);
    CURL* h = call.handle();

    // 1. The bytes, under the temporary name.
    SendSource source{&file, bytes};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &readFromFile);
    curl_easy_setopt(h, CURLOPT_READDATA, &source);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes));
    CURLcode code = call.perform(action);
    if (code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_REMOTE_ACCESS_DENIED) {
        // The folder the file goes to may be missing: only its last level is made, in a
        // folder that must be there.
        const QString missing = makeLastFolder(call, account.settings, steps, call.message(code), action);
        if (!missing.isEmpty())
            return fail(missing);
        if (!file.seek(0))
            return fail(file.errorString());
        source.left = bytes;
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        code = call.perform(action);
    }
    if (code != CURLE_OK)
        return fail(call.message(code));

    // 2. What the host kept: a host may answer "complete" for less than it was sent.
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &discard);
    code = call.perform(action);
    curl_off_t held = -1;
    if (code == CURLE_OK)
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &held);
    if (held < 0)
        held = listedSizeOf(call, folder, temporary, sftp, action);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    CurlList after;
    if (held != bytes) {
        // The partial copy goes: the whole file is sent again with the next exchange.
        append(after, sftp ? QLatin1String("*rm ") + sftpQuoted(dir + temporary)
                           : QLatin1String("*DELE ") + temporary);
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, after.get());
        call.perform(action);
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
        if (held < 0)
            return fail(QStringLiteral("the host did not tell how much of the file it kept; it "
                                       "was not taken as sent"));
        return fail(QStringLiteral("the host kept %1 of %2 bytes; its copy was deleted")
                        .arg(qint64(held))
                        .arg(bytes));
    }

    // 3. The whole file takes its name.
    if (sftp) {
        // SFTP's rename does not replace: the older copy goes first ("*": it may be missing).
        append(after, QLatin1String("*rm ") + sftpQuoted(dir + name));
        append(after, QLatin1String("rename ") + sftpQuoted(dir + temporary) + QLatin1Char(' ')
                          + sftpQuoted(dir + name));
    } else {
        // The control connection is in the target's folder.
        append(after, QLatin1String("RNFR ") + temporary);
        append(after, QLatin1String("RNTO ") + name);
    }
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, after.get());
    code = call.perform(action);
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
    if (code != CURLE_OK)
        return fail(call.message(code));
    log.write(action + QStringLiteral(": ok, %1 bytes").arg(bytes), account.password);
    return Outcome::success();
}

} // namespace brl
