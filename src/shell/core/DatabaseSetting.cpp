/*
 * Turns the workstation's database setting to and from three outward forms: the machine's settings
 * file (ReadDatabaseSetting, WriteDatabaseSetting), a command-line URL (DatabaseSettingFromUrl)
 * and the connection strings built from it (url, connectionUrl). CheckDatabaseSetting is the one
 * gate for all of them: reading falls back to the local default when it refuses, writing throws,
 * and the URL parser hands back its reason. The password never enters the setting;
 * PasswordFileEntry and ServerLibraryHasPassword only find out whether the server library would
 * supply one on its own.
 */
#include "shell/core/DatabaseSetting.h"

#include "shell/core/QelRegistry.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <array>

namespace brl {

namespace {

// Every mode, so that tlsModeNamed can look a mode up by its name without a second table of names;
// a mode added to TlsMode is only recognised by name once it is listed here too.
constexpr std::array<TlsMode, 4> AllModes = {TlsMode::Disable, TlsMode::Prefer, TlsMode::Require,
                                             TlsMode::VerifyFull};

// An exact, case-sensitive match: "verify-full" gives VerifyFull, while "Verify-Full" or an empty
// name gives nullopt, which the callers turn into Prefer or a refusal.
std::optional<TlsMode> tlsModeNamed(const QString& name) {
    for (const TlsMode mode : AllModes)
        if (tlsModeName(mode) == name)
            return mode;
    return std::nullopt;
}

// Host, database and user go into a URL and into the server's log-on: a character that could
// end the name or start another part of the URL is refused rather than escaped, so the name
// shown is the name used.
QString checkName(const QString& value, const QString& what) {
    if (value.isEmpty())
        return QStringLiteral("The %1 is empty.").arg(what);
    if (value.size() > 63)
        return QStringLiteral("The %1 is longer than 63 characters.").arg(what);
    for (const QChar c : value) {
        // Control characters, DEL, any whitespace and the URL's delimiters are refused, and the
        // first one met is named; a host "db:5432" stops at the ':' so a port cannot ride inside
        // the host name.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSpace() ||
            QStringLiteral("'\"`\\@/?#:%&=;,").contains(c))
            return QStringLiteral("The %1 \"%2\" holds the character \"%3\", which a %1 "
                                  "cannot hold.")
                .arg(what, value, QString(c));
    }
    return {};
}

// An empty path passes because each file is optional; a given one must be absolute and name an
// existing regular file, so a folder or a relative name is refused.
QString checkFile(const QString& path, const QString& what) {
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isAbsolute())
        return QStringLiteral("The %1 must be named with its full path.").arg(what);
    if (!info.isFile())
        return QStringLiteral("The %1 %2 is not there.").arg(what, path);
    return {};
}

// All database values sit in one "Database" group under the program's key path, e.g.
// "\Software\Qel\brlmb\Database".
QString groupOf(const TQelRegistry& registry) {
    return registry.KeyPath() + QStringLiteral("\\Database");
}

// A missing value reads as an empty string, which CheckDatabaseSetting then refuses for host,
// database and user.
QString text(const TQelRegistry& registry, const char* name) {
    return registry
        .ReadSetting(QString::fromLatin1(name), SettingKind::Text, groupOf(registry), QString())
        .toString();
}

// One field of a password file line, up to the next unescaped ':' (the last field takes the
// rest of the line).
QStringList passwordFileFields(const QString& line) {
    QStringList fields;
    QString field;
    // A backslash takes the next character as it is, so "\:" keeps a colon in the field and "\\"
    // one backslash; a backslash at the very end stays itself. Only the first four unescaped
    // colons split, so "h:5432:db:u:a:b" gives the password "a:b".
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            field += line[++i];
        } else if (c == QLatin1Char(':') && fields.size() < 4) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

} // namespace

QString tlsModeName(TlsMode mode) {
    switch (mode) {
    case TlsMode::Disable:
        return QStringLiteral("disable");
    case TlsMode::Prefer:
        return QStringLiteral("prefer");
    case TlsMode::Require:
        return QStringLiteral("require");
    case TlsMode::VerifyFull:
        return QStringLiteral("verify-full");
    }
    // Reached only for a value outside the four modes; its empty name is never matched by
    // tlsModeNamed.
    return {};
}

QString DatabaseSetting::address() const {
    // Each arg fills the lowest markers left, so user "clerk", host "db", port 5432 and database
    // "agency" give "clerk@db:5432/agency".
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

QString DatabaseSetting::url() const {
    QString result = QStringLiteral("postgresql://") + address() + QStringLiteral("?sslmode=") +
                     tlsModeName(tls);
    // File names are escaped: a "&" or "#" in a folder's name stays part of it.
    const auto add = [&result](const char* key, const QString& path) {
        // Empty paths add nothing; others are percent-encoded except "/", so "/etc/my
        // certs/ca.pem" becomes "/etc/my%20certs/ca.pem".
        if (!path.isEmpty())
            result += QLatin1Char('&') + QLatin1String(key) + QLatin1Char('=') +
                      QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    };
    add("sslrootcert", rootCertificate);
    add("sslcert", clientCertificate);
    add("sslkey", clientKey);
    return result;
}

QString DatabaseSetting::connectionUrl(const QString& password) const {
    QString result = url();
    if (!password.isEmpty())
        result.insert(QStringLiteral("postgresql://").size() + user.size(),
                      QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(password)));
    return result;
}

QString DatabaseSetting::secretKey() const {
    // The key follows address(), so changing the host, port, database or user makes the store look
    // for a different password.
    return QStringLiteral("database server ") + address();
}

QString CheckDatabaseSetting(const DatabaseSetting& setting) {
    // A local setting uses none of the server fields, so whatever they hold is never checked.
    if (!setting.onServer())
        return {};
    // The first problem found is the one reported, in a fixed order: names, then port, then files,
    // then the certificate-and-key pair.
    for (const auto& [value, what] :
         {std::pair{setting.host, QStringLiteral("server's name")},
          std::pair{setting.database, QStringLiteral("database's name")},
          std::pair{setting.user, QStringLiteral("user name")}}) {
        if (QString problem = checkName(value, what); !problem.isEmpty())
            return problem;
    }
    if (setting.port < 1 || setting.port > 65535)
        return QStringLiteral("The port is a number from 1 to 65535.");
    for (const auto& [path, what] :
         {std::pair{setting.rootCertificate, QStringLiteral("server authority's certificate")},
          std::pair{setting.clientCertificate, QStringLiteral("client certificate")},
          std::pair{setting.clientKey, QStringLiteral("client key")}}) {
        if (QString problem = checkFile(path, what); !problem.isEmpty())
            return problem;
    }
    // Both or neither: a certificate without a key, or a key without a certificate, is refused.
    if (setting.clientCertificate.isEmpty() != setting.clientKey.isEmpty())
        return QStringLiteral("A client certificate needs its key, and a key its certificate.");
    return {};
}

DatabaseSetting ReadDatabaseSetting(const TQelRegistry& registry) {
    DatabaseSetting setting;
    // Any other Kind, including none stored, gives the local default without reading a server
    // field.
    if (text(registry, "Kind") != QLatin1String("server"))
        return setting;
    setting.kind = DatabaseKind::Server;
    setting.host = text(registry, "Host");
    setting.port = registry
                       .ReadSetting(QStringLiteral("Port"), SettingKind::Integer, groupOf(registry),
                                    DefaultServerPort)
                       .toInt();
    setting.database = text(registry, "Database");
    setting.user = text(registry, "User");
    // A TLS word not among the four modes falls back to Prefer instead of refusing the setting.
    setting.tls = tlsModeNamed(text(registry, "TLS")).value_or(TlsMode::Prefer);
    setting.rootCertificate = text(registry, "RootCertificate");
    setting.clientCertificate = text(registry, "ClientCertificate");
    setting.clientKey = text(registry, "ClientKey");
    // Only a setting the dialog would have saved is used; anything else is the default.
    if (!CheckDatabaseSetting(setting).isEmpty())
        return {};
    return setting;
}

void WriteDatabaseSetting(const TQelRegistry& registry, const DatabaseSetting& setting) {
    if (const QString problem = CheckDatabaseSetting(setting); !problem.isEmpty())
        throw Error(problem);
    const QString group = groupOf(registry);
    const auto write = [&](const char* name, const QString& value) {
        registry.WriteSetting(QString::fromLatin1(name), value, group, SettingKind::Text);
    };
    const bool server = setting.onServer();
    const DatabaseSetting none; // a local setting clears the server's fields
    const DatabaseSetting& stored = server ? setting : none;
    write("Host", stored.host);
    // For a local setting this writes the default port with empty names and "prefer" around it, so
    // no earlier server's values stay in the file.
    registry.WriteSetting(QStringLiteral("Port"), stored.port, group, SettingKind::Integer);
    write("Database", stored.database);
    write("User", stored.user);
    write("TLS", tlsModeName(stored.tls));
    write("RootCertificate", stored.rootCertificate);
    write("ClientCertificate", stored.clientCertificate);
    write("ClientKey", stored.clientKey);
    // The kind last: a setting cut off half-way reads as the one before or as local.
    write("Kind", server ? QStringLiteral("server") : QStringLiteral("local"));
}

std::optional<DatabaseSetting> DatabaseSettingFromUrl(const QString& url, QString& error) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("postgresql") &&
                              scheme != QLatin1String("postgres"))) {
        error = QStringLiteral("A database server is named as postgresql://user@host:port/database.");
        return std::nullopt;
    }
    if (!parsed.password().isEmpty()) {
        error = QStringLiteral("The server's URL must not carry the password (any user of the "
                               "machine can read a command line): give it in PGPASSWORD, "
                               "~/.pgpass or the secret store.");
        return std::nullopt;
    }
    DatabaseSetting setting;
    setting.kind = DatabaseKind::Server;
    setting.host = parsed.host();
    setting.port = parsed.port(DefaultServerPort);
    setting.database = parsed.path().mid(1);
    setting.user = parsed.userName();
    const QUrlQuery query(parsed);
    // Keys and values are fully decoded, so "%2Fetc%2Fca.pem" becomes "/etc/ca.pem"; a repeated
    // key overwrites the earlier one, and any key other than the four named ones ends the parse.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("sslmode")) {
            const std::optional<TlsMode> mode = tlsModeNamed(value);
            if (!mode) {
                error = QStringLiteral("sslmode is one of disable, prefer, require or verify-full.");
                return std::nullopt;
            }
            setting.tls = *mode;
        } else if (key == QLatin1String("sslrootcert")) {
            setting.rootCertificate = value;
        } else if (key == QLatin1String("sslcert")) {
            setting.clientCertificate = value;
        } else if (key == QLatin1String("sslkey")) {
            setting.clientKey = value;
        } else if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
            error = QStringLiteral("The server's URL must not carry the password: give it in "
                                   "PGPASSWORD, ~/.pgpass or the secret store.");
            return std::nullopt;
        } else {
            error = QStringLiteral("The server's URL takes sslmode, sslrootcert, sslcert and "
                                   "sslkey, not \"%1\".")
                        .arg(key);
            return std::nullopt;
        }
    }
    // Checked before CheckDatabaseSetting so a URL without a user gets this message about the
    // URL's form rather than the plain one for an empty user name.
    if (setting.user.isEmpty()) {
        error = QStringLiteral("The server's URL names the user: postgresql://user@host:port/database.");
        return std::nullopt;
    }
    // On success this leaves error empty.
    error = CheckDatabaseSetting(setting);
    if (!error.isEmpty())
        return std::nullopt;
    return setting;
}

std::optional<QString> PasswordFileEntry(const QByteArray& text, const DatabaseSetting& setting) {
    const QStringList wanted{setting.host, QString::number(setting.port), setting.database,
                             setting.user};
    // Lines split on "\n" alone; a trailing "\r" is cut next, so files with CRLF endings match
    // too.
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const QString plain = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
        if (plain.isEmpty() || plain.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = passwordFileFields(plain);
        // A line with fewer than four unescaped colons has fewer than five fields and is skipped;
        // more colons never give more than five.
        if (fields.size() != 5)
            continue;
        bool fits = true;
        // A field fits when it is "*" or equals the wanted text exactly; the port is compared as
        // decimal text, so "05432" does not fit 5432. The first fitting line wins even when a
        // later one is more specific.
        for (int i = 0; i < 4 && fits; ++i)
            fits = fields[i] == QLatin1String("*") || fields[i] == wanted[i];
        if (fits)
            return fields[4];
    }
    return std::nullopt;
}

bool ServerLibraryHasPassword(const DatabaseSetting& setting) {
    // Any non-empty PGPASSWORD counts, whatever its value and whatever the server.
    if (!qEnvironmentVariableIsEmpty("PGPASSWORD"))
        return true;
    // PGPASSFILE, when set, replaces ~/.pgpass; the home file is then not read.
    QString file = qEnvironmentVariable("PGPASSFILE");
    if (file.isEmpty())
        file = QDir::homePath() + QStringLiteral("/.pgpass");
    QFile passwords(file);
    // The library ignores a file others can read; so does this look.
    if ((passwords.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                    QFile::WriteOther)) ||
        !passwords.open(QIODevice::ReadOnly))
        return false;
    // Only the first mebibyte is searched; a missing file fails to open above and gives false.
    return PasswordFileEntry(passwords.read(1 << 20), setting).has_value();
}

} // namespace brl
