/*
 * Checks connection settings and derives from them their port, URL and secret-store key. It keeps
 * named entries in a per-user INI phonebook. Reading goes through QSettings, where each number is
 * range-checked and replaced by a default when it is out of range. Writing goes through IniFile.
 * entryNames drops any group whose name fails validateEntryName, so entry and currentEntry only
 * see names that could have been saved.
 */
#include "host/core/CommSettings.h"

#include "toolkit/core/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace brl {

namespace {

// Counted in QChars, as QString::size counts them.
constexpr int MaxEntryName = 64;

const QString EntriesGroup = QStringLiteral("Entries");
const QString CurrentKey = QStringLiteral("Current");

// Other_Control is the Unicode Cc category: U+0000 to U+001F and U+007F to U+009F, tab included.
bool hasControlCharacters(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The value is read as text and then converted, so a missing key, a non-number or an out-of-range
// number all give the fallback. A Port of "70000" with the range 0 to 65535 gives 0.
int readInt(const QSettings& store, const QString& key, int fallback, int low, int high) {
    bool ok = false;
    const int value = store.value(key).toString().toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

QSettings open(const QString& file) { return QSettings(file, QSettings::IniFormat); }

} // namespace

int TCommSettings::effectivePort() const {
    if (port > 0)
        return port;
    // Port 0 maps to 22 for SFTP and 21 for both FTP and FTPS; an FTPS port of 990 stays 990.
    return protocol == CommProtocol::Sftp ? 22 : 21;
}

QString TCommSettings::displayUrl() const {
    QUrl url;
    url.setScheme(protocolScheme(protocol));
    url.setHost(host);
    url.setPort(effectivePort());
    QString folder = remoteFolder;
    if (!folder.startsWith(QLatin1Char('/')))
        folder.prepend(QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    url.setPath(folder);
    return url.toString();
}

QString TCommSettings::secretKey() const {
    if (usesKeyFile())
        return QStringLiteral("sftp-key:%1").arg(QFileInfo(expandHomeFolder(privateKeyFile)).absoluteFilePath());
    // The host is lowercased but the user is kept as typed, and the effective port is used. So an
    // FTP entry with port 0 and one with port 21 share a secret.
    return QStringLiteral("%1://%2@%3:%4")
        .arg(protocolScheme(protocol), user, host.toLower())
        .arg(effectivePort());
}

QString protocolName(CommProtocol protocol) {
    switch (protocol) {
    case CommProtocol::Ftp: return QStringLiteral("FTP");
    case CommProtocol::Ftps: return QStringLiteral("FTPS (explicit, required)");
    case CommProtocol::Sftp: return QStringLiteral("SFTP");
    }
    // Reached only for a value outside the enum; entry() reads Protocol within 0 to 2, so a loaded
    // entry never gets here.
    return {};
}

QString protocolScheme(CommProtocol protocol) {
    switch (protocol) {
    case CommProtocol::Ftp: return QStringLiteral("ftp");
    case CommProtocol::Ftps: return QStringLiteral("ftps");
    case CommProtocol::Sftp: return QStringLiteral("sftp");
    }
    return {};
}

QString validateCommSettings(const TCommSettings& settings) {
    const QString host = settings.host.trimmed();
    if (host.isEmpty())
        return QStringLiteral("Enter the host's name or address.");
    // The host goes into a URL: anything that could change its meaning is refused.
    if (host != settings.host || hasControlCharacters(host)
        || host.contains(QRegularExpression(QStringLiteral("[\\s/\\\\@?#%]"))))
        return QStringLiteral("The host name \"%1\" is not valid.").arg(settings.host.trimmed());
    // As a last check, the host is parsed by QUrl; an empty host back means QUrl did not accept
    // it.
    if (QUrl(QStringLiteral("ftp://") + host + QLatin1Char('/')).host().isEmpty())
        return QStringLiteral("The host name \"%1\" is not valid.").arg(host);
    // Port 0 passes and stands for the protocol's own port, though the message names 1 as the
    // lowest.
    if (settings.port < 0 || settings.port > 65535)
        return QStringLiteral("The port must be between 1 and 65535.");
    // The user only needs some non-blank text; it is not trimmed, so leading blanks are kept.
    if (settings.user.trimmed().isEmpty())
        return QStringLiteral("Enter the user name of the host account.");
    if (hasControlCharacters(settings.user))
        return QStringLiteral("The user name holds characters that cannot be sent.");
    if (hasControlCharacters(settings.remoteFolder) || settings.remoteFolder.contains(QLatin1Char('\\')))
        return QStringLiteral("The remote folder holds characters that cannot be sent.");
    // Empty parts are skipped, so "a//b/" gives "a" and "b". ".." is refused only as a whole part:
    // "a..b" passes.
    const QStringList parts = settings.remoteFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.contains(QStringLiteral("..")))
        return QStringLiteral("The remote folder may not go up with \"..\".");
    if (hasControlCharacters(settings.knownHostsFile) || hasControlCharacters(settings.privateKeyFile))
        return QStringLiteral("A file name holds control characters.");
    // The key file is checked only for SFTP with a key named; a key file left on an FTP entry is
    // not checked.
    if (settings.usesKeyFile() && !QFileInfo(expandHomeFolder(settings.privateKeyFile)).isFile())
        return QStringLiteral("The private key file \"%1\" does not exist.").arg(settings.privateKeyFile);
    // minimumSpeed and the deadline fields are not checked here; entry() falls back to their
    // defaults when the stored values are out of range.
    if (settings.connectTimeout < 1 || settings.connectTimeout > MaxCommTimeout
        || settings.responseTimeout < 1 || settings.responseTimeout > MaxCommTimeout)
        return QStringLiteral("Timeouts must be between 1 and %1 seconds.").arg(MaxCommTimeout);
    return {};
}

QString validateEntryName(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("Enter a name for the connection.");
    if (name.size() > MaxEntryName)
        return QStringLiteral("A connection name has at most %1 characters.").arg(MaxEntryName);
    if (name != name.trimmed() || hasControlCharacters(name) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return QStringLiteral("A connection name may not hold \"/\", \"\\\", control characters "
                              "or blanks at either end.");
    return {};
}

TCommPhonebook::TCommPhonebook(QString settingsFile) : m_file(std::move(settingsFile)) {}

QStringList TCommPhonebook::entryNames() const {
    QSettings store = open(m_file);
    store.beginGroup(EntriesGroup);
    // Any group whose name fails validateEntryName, such as a hand-edited one with blanks at an
    // end, is dropped and never shown.
    QStringList names = store.childGroups();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& name) { return !validateEntryName(name).isEmpty(); }),
                names.end());
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

std::optional<TCommSettings> TCommPhonebook::entry(const QString& name) const {
    // A valid name with no group in the file gives nullopt, not an entry filled with defaults.
    if (!validateEntryName(name).isEmpty() || !entryNames().contains(name))
        return std::nullopt;
    QSettings store = open(m_file);
    store.beginGroup(EntriesGroup + QLatin1Char('/') + name);
    TCommSettings settings;
    const TCommSettings defaults;
    // The range 0 to 2 matches the enumerators, so the cast always gives a valid protocol; any
    // other value falls back to Ftps.
    settings.protocol = static_cast<CommProtocol>(
        readInt(store, QStringLiteral("Protocol"), static_cast<int>(defaults.protocol), 0, 2));
    settings.host = store.value(QStringLiteral("Host")).toString();
    settings.port = readInt(store, QStringLiteral("Port"), 0, 0, 65535);
    settings.user = store.value(QStringLiteral("User")).toString();
    settings.remoteFolder = store.value(QStringLiteral("RemoteFolder")).toString();
    // Any value other than 0 or 1 turns passive mode on.
    settings.passive = readInt(store, QStringLiteral("Passive"), 1, 0, 1) == 1;
    settings.connectTimeout = readInt(store, QStringLiteral("ConnectTimeout"),
                                      defaults.connectTimeout, 1, MaxCommTimeout);
    settings.responseTimeout = readInt(store, QStringLiteral("ResponseTimeout"),
                                       defaults.responseTimeout, 1, MaxCommTimeout);
    // Zero is below both ranges, so a stored 0 for MinimumSpeed or DeadlineRate gives the default.
    settings.minimumSpeed = readInt(store, QStringLiteral("MinimumSpeed"), defaults.minimumSpeed,
                                    1, 1024 * 1024);
    settings.deadlineSeconds = readInt(store, QStringLiteral("DeadlineSeconds"),
                                       defaults.deadlineSeconds, 1, MaxDeadlineSeconds);
    settings.deadlineRate = readInt(store, QStringLiteral("DeadlineRate"), defaults.deadlineRate,
                                    1, 1024 * 1024 * 1024);
    settings.trustedCertificates = store.value(QStringLiteral("TrustedCertificates")).toString();
    settings.knownHostsFile = store.value(QStringLiteral("KnownHosts")).toString();
    settings.privateKeyFile = store.value(QStringLiteral("PrivateKey")).toString();
    return settings;
}

void TCommPhonebook::saveEntry(const QString& name, const TCommSettings& settings) const {
    // Line by line: the other entries, comments and order stay as they are, and an entry
    // saved unchanged writes nothing.
    IniFile store = IniFile::read(m_file);
    const QString group = EntriesGroup + QLatin1Char('/') + name + QLatin1Char('/');
    // Each value is written as text, and the numbers as QString::number gives them, which readInt
    // reads back.
    const auto set = [&](const char* key, const QString& value) {
        store.setValue(group + QLatin1String(key), value);
    };
    set("Protocol", QString::number(static_cast<int>(settings.protocol)));
    set("Host", settings.host);
    set("Port", QString::number(settings.port));
    set("User", settings.user);
    set("RemoteFolder", settings.remoteFolder);
    set("Passive", QString::number(settings.passive ? 1 : 0));
    set("ConnectTimeout", QString::number(settings.connectTimeout));
    set("ResponseTimeout", QString::number(settings.responseTimeout));
    set("MinimumSpeed", QString::number(settings.minimumSpeed));
    set("DeadlineSeconds", QString::number(settings.deadlineSeconds));
    set("DeadlineRate", QString::number(settings.deadlineRate));
    set("TrustedCertificates", settings.trustedCertificates);
    set("KnownHosts", settings.knownHostsFile);
    // Entries written before key log-on existed stay as they were until a key is named.
    if (!settings.privateKeyFile.isEmpty() || store.value(group + QLatin1String("PrivateKey")))
        set("PrivateKey", settings.privateKeyFile);
    store.save(m_file);
}

void TCommPhonebook::removeEntry(const QString& name) const {
    // An invalid name could never be listed, so the file is left untouched.
    if (!validateEntryName(name).isEmpty())
        return;
    IniFile store = IniFile::read(m_file);
    store.remove(EntriesGroup + QLatin1Char('/') + name);
    // Dropping Current along with its entry makes currentEntry fall back to the first name.
    if (store.value(CurrentKey) == name)
        store.remove(CurrentKey);
    store.save(m_file);
}

QString TCommPhonebook::currentEntry() const {
    // A Current naming a removed or invalid entry is ignored. With Current "Old" and the entries
    // "b" and "A", the answer is "A", the first in case-blind order.
    const QStringList names = entryNames();
    const QString current = open(m_file).value(CurrentKey).toString();
    if (names.contains(current))
        return current;
    return names.isEmpty() ? QString() : names.first();
}

void TCommPhonebook::setCurrentEntry(const QString& name) const {
    // The name is written unchecked; currentEntry checks it against the entries when it is read.
    WriteIniValue(m_file, CurrentKey, name);
}

QString expandHomeFolder(const QString& path) {
    // Only "~" alone or a leading "~/" is expanded: "~/k" becomes the home folder + "/k", while
    // "~bob/k" stays as it is.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString commSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QLatin1String("/Qel/DComm.ini");
}

} // namespace brl
