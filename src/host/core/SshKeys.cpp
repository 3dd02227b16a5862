/*
 * Reads OpenSSH known-hosts text and private key files as plain bytes. knownKeysOf splits each
 * line into fields and skips comments and marker lines other than "@revoked". It matches the host
 * field, hashed through HMAC or as a pattern list, against the name knownHostsName builds, and
 * keeps keys whose decoded blob names the stated type. preferredKnownHosts orders those keys by
 * hostKeyPreference and writes them back as lines. privateKeyInfo tries the OpenSSH armour first
 * and falls back to PEM labels; only two function-local static tables are kept between calls.
 */
#include "host/core/SshKeys.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>
#include <optional>

namespace brl {

namespace {

// simplified turns tabs and runs of spaces into single spaces, so "host  ssh-ed25519\tAAAA" gives
// three fields; the empty check drops the one empty field an empty line would give.
QList<QByteArray> fieldsOf(const QByteArray& line) {
    QList<QByteArray> fields;
    for (const QByteArray& field : line.simplified().split(' '))
        if (!field.isEmpty())
            fields << field;
    return fields;
}

// "*" any run of characters, "?" one character, as OpenSSH matches host patterns.
bool globMatches(QStringView text, QStringView pattern) {
    // Backtracking match: starP and starT remember the last "*" and where its run began, and on a
    // mismatch the star takes one more character. Example "ab.c" against "*.c": the star takes
    // "a", then "b", then "." and "c" match, so it is true.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing stars match nothing, so "ab" matches "ab*".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

// A comma list of patterns names the host when one pattern matches and no negated one does.
bool patternsName(const QString& patterns, const QString& name) {
    bool matched = false;
    // The name is already lower-cased by knownHostsName, so matching ignores case. A matching
    // negated entry rejects at once: "*.lan,!db.lan" does not name "db.lan".
    for (const QString& raw : patterns.toLower().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const bool negated = raw.startsWith(QLatin1Char('!'));
        if (!globMatches(name, negated ? QStringView(raw).mid(1) : QStringView(raw)))
            continue;
        if (negated)
            return false;
        matched = true;
    }
    return matched;
}

// "|1|salt|hash": the name's HMAC-SHA1 under the salt.
bool hashedNames(const QByteArray& field, const QString& name) {
    // The field must split into four parts with an empty first part and version "1". Any other
    // shape, or a salt or hash that does not decode, is simply no match.
    const QList<QByteArray> parts = field.split('|');
    if (parts.size() != 4 || !parts[0].isEmpty() || parts[1] != "1")
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    const QByteArray hash = QByteArray::fromBase64(parts[3]);
    if (salt.isEmpty() || hash.isEmpty())
        return false;
    // The hash is taken over the name as knownHostsName builds it, so on a port other than 22 the
    // bracketed form "[host]:port" is what must have been hashed.
    return QMessageAuthenticationCode::hash(name.toUtf8(), salt, QCryptographicHash::Sha1) == hash;
}

// Reads one SSH wire string, a 4-byte big-endian length and then that many bytes, and moves `at`
// past both. Example: 00 00 00 0b then "ssh-ed25519" gives that string with `at` at 15. On failure
// `at` may already stand past the length.
std::optional<QByteArray> sshString(const QByteArray& data, qsizetype& at) {
    if (at + 4 > data.size())
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData() + at);
    const quint32 length = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16)
                           | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
    at += 4;
    // Here data.size() - at is at least 0, and comparing unsigned keeps a huge length from
    // overflowing qsizetype.
    if (length > quint32(data.size() - at))
        return std::nullopt;
    const QByteArray value = data.mid(at, qsizetype(length));
    at += qsizetype(length);
    return value;
}

// The text between the first BEGIN line of the label and the first END after it, without the
// armour lines; empty when either line is missing.
QByteArray pemBody(const QByteArray& file, const QByteArray& label) {
    const QByteArray begin = "-----BEGIN " + label + "-----";
    const QByteArray end = "-----END " + label + "-----";
    const qsizetype from = file.indexOf(begin);
    const qsizetype to = from < 0 ? -1 : file.indexOf(end, from);
    if (to < 0)
        return {};
    return file.mid(from + begin.size(), to - from - begin.size());
}

} // namespace

QString knownHostsName(const QString& host, int port) {
    const QString name = host.toLower();
    return port == 22 ? name : QStringLiteral("[%1]:%2").arg(name).arg(port);
}

QList<KnownHostKey> knownKeysOf(const QByteArray& file, const QString& host, int port) {
    const QString name = knownHostsName(host, port);
    QList<KnownHostKey> keys;
    for (const QByteArray& line : file.split('\n')) {
        QList<QByteArray> fields = fieldsOf(line);
        if (fields.isEmpty() || fields[0].startsWith('#'))
            continue;
        bool revoked = false;
        if (fields[0].startsWith('@')) {
            if (fields[0] != "@revoked")
                continue; // certificate authorities sign keys; they are not keys of the host
            revoked = true;
            fields.removeFirst();
        }
        // Lines need host, type and key; fields after them (comments) are ignored.
        if (fields.size() < 3)
            continue;
        const bool names = fields[0].startsWith('|') ? hashedNames(fields[0], name)
                                                     : patternsName(QString::fromUtf8(fields[0]), name);
        if (!names)
            continue;
        // A line whose type field disagrees with the type inside its key is dropped.
        const QByteArray blob = QByteArray::fromBase64(fields[2]);
        const QString type = QString::fromLatin1(fields[1]);
        if (blob.isEmpty() || keyBlobType(blob) != type)
            continue;
        keys << KnownHostKey{type, blob, revoked};
    }
    return keys;
}

int hostKeyPreference(const QString& type) {
    static const QStringList order = {
        QStringLiteral("ssh-ed25519"),         QStringLiteral("ecdsa-sha2-nistp521"),
        QStringLiteral("ecdsa-sha2-nistp384"), QStringLiteral("ecdsa-sha2-nistp256"),
        QStringLiteral("ssh-rsa"),
    };
    const qsizetype at = order.indexOf(type);
    // Unknown types all rank 5, after "ssh-rsa", so "ssh-dss" comes last.
    return at < 0 ? int(order.size()) : int(at);
}

QByteArray preferredKnownHosts(QList<KnownHostKey> keys, const QString& host, int port) {
    // Stable, so keys of equal rank keep the file's order.
    std::stable_sort(keys.begin(), keys.end(), [](const KnownHostKey& a, const KnownHostKey& b) {
        return hostKeyPreference(a.type) < hostKeyPreference(b.type);
    });
    const QByteArray name = knownHostsName(host, port).toUtf8();
    QByteArray file;
    for (const KnownHostKey& key : keys)
        if (!key.revoked)
            file += name + ' ' + key.type.toLatin1() + ' ' + key.blob.toBase64() + '\n';
    return file;
}

QString keyKindName(const QString& type) {
    if (type == QLatin1String("ssh-ed25519"))
        return QStringLiteral("ED25519");
    if (type.startsWith(QLatin1String("ecdsa-")))
        return QStringLiteral("ECDSA");
    if (type == QLatin1String("ssh-rsa"))
        return QStringLiteral("RSA");
    if (type == QLatin1String("ssh-dss"))
        return QStringLiteral("DSA");
    return type;
}

QString keyFingerprint(const QByteArray& blob) {
    // A 32-byte digest is 44 base64 characters with one "=", which leaves 43.
    QByteArray digest = QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toBase64();
    while (digest.endsWith('='))
        digest.chop(1);
    return QStringLiteral("SHA256:") + QString::fromLatin1(digest);
}

QString keyBlobType(const QByteArray& blob) {
    qsizetype at = 0;
    const std::optional<QByteArray> type = sshString(blob, at);
    return type ? QString::fromLatin1(*type) : QString();
}

PrivateKeyInfo privateKeyInfo(const QByteArray& file) {
    PrivateKeyInfo info;
    if (const QByteArray body = pemBody(file, "OPENSSH PRIVATE KEY"); !body.isEmpty()) {
        // The base64 body runs over several lines, so its line breaks are removed before decoding.
        const QByteArray data = QByteArray::fromBase64(body.simplified().replace(' ', ""));
        // The magic includes its terminating NUL, 15 bytes.
        static const QByteArray magic("openssh-key-v1\0", 15);
        if (!data.startsWith(magic))
            return info;
        qsizetype at = magic.size();
        const std::optional<QByteArray> cipher = sshString(data, at);
        const std::optional<QByteArray> kdf = sshString(data, at);
        const std::optional<QByteArray> kdfOptions = sshString(data, at);
        // The key count is skipped unread; a file too short for it makes the next read fail.
        at += 4; // the number of keys: one
        const std::optional<QByteArray> publicKey = sshString(data, at);
        if (!cipher || !kdf || !kdfOptions || !publicKey)
            return info;
        info.readable = true;
        info.encrypted = *cipher != "none";
        info.type = keyBlobType(*publicKey);
        return info;
    }
    // PEM labels give the type only for the older formats; "ecdsa" names the family, not a curve.
    static const struct {
        const char* label;
        const char* type;
    } pemKinds[] = {{"RSA PRIVATE KEY", "ssh-rsa"},
                    {"EC PRIVATE KEY", "ecdsa"},
                    {"DSA PRIVATE KEY", "ssh-dss"},
                    {"ENCRYPTED PRIVATE KEY", ""},
                    {"PRIVATE KEY", ""}};
    for (const auto& kind : pemKinds) {
        const QByteArray body = pemBody(file, kind.label);
        if (body.isEmpty())
            continue;
        info.readable = true;
        info.type = QString::fromLatin1(kind.type);
        // Encrypted when the label says so or the legacy "Proc-Type" header does.
        info.encrypted = QByteArrayView(kind.label).startsWith("ENCRYPTED")
                         || body.contains("Proc-Type: 4,ENCRYPTED");
        return info;
    }
    return info;
}

} // namespace brl
