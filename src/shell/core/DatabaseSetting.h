#pragma once

#include <QString>

#include <optional>

namespace brl {

class TQelRegistry;

// Where this workstation keeps the agency's tables: the table files of its data folder (the
// default, and what a machine without the setting uses), or a PostgreSQL server that several
// workstations share. The server's password is never part of the setting: it is kept in the
// desktop's secret store under secretKey(), or found by the server library's own rules
// (PGPASSWORD, ~/.pgpass).
enum class DatabaseKind { Local, Server };
enum class TlsMode { Disable, Prefer, Require, VerifyFull };

inline constexpr int DefaultServerPort = 5432;

struct DatabaseSetting {
    DatabaseKind kind = DatabaseKind::Local;
    QString host;
    int port = DefaultServerPort;
    QString database;
    QString user;
    TlsMode tls = TlsMode::Prefer;
    QString rootCertificate;   // optional: the authority the server's certificate must come from
    QString clientCertificate; // optional, with clientKey
    QString clientKey;

    bool onServer() const { return kind == DatabaseKind::Server; }
    // "user@host:port/db": how the status bar and the messages name the server.
    QString address() const;
    // "postgresql://user@host:port/db?sslmode=...": without any password, for display and
    // for the copy dialogs.
    QString url() const;
    // The URL to connect with: url() with the password, when one is given, after the user.
    // Held in memory only; never shown or written.
    QString connectionUrl(const QString& password) const;
    // The secret store's key of this server's password.
    QString secretKey() const;

    bool operator==(const DatabaseSetting&) const = default;
};

// The words of each mode as the server library takes them ("verify-full").
QString tlsModeName(TlsMode mode);

// Why the setting cannot be used; empty when it can. A local setting always can. A server
// needs a host, a database and a user; the port is 1 to 65535; names are plain (no quote,
// blank, "@", "/", "?", "#" or control character in host, database or user); certificate and
// key files exist, and a client certificate comes with its key.
QString CheckDatabaseSetting(const DatabaseSetting& setting);

// The setting in the machine's settings; Local when none is stored, or when what is stored
// cannot be used (that is refused at saving, so only a hand-edited file gets there).
DatabaseSetting ReadDatabaseSetting(const TQelRegistry& registry);
// Saves the setting; a setting CheckDatabaseSetting refuses throws Error, nothing written.
void WriteDatabaseSetting(const TQelRegistry& registry, const DatabaseSetting& setting);

// A server named on the command line: "postgresql://user@host:port/db?sslmode=...&sslcert=
// ...&sslkey=...&sslrootcert=...". nullopt with the reason in `error` for anything else,
// including a URL that carries a password (a command line is seen by every user of the
// machine) or a setting CheckDatabaseSetting refuses.
std::optional<DatabaseSetting> DatabaseSettingFromUrl(const QString& url, QString& error);

// Whether the server library will find a password of its own for the setting: PGPASSWORD is
// set, or the password file (PGPASSFILE, else ~/.pgpass) has a line for this server, database
// and user. Then no password from the secret store is added.
bool ServerLibraryHasPassword(const DatabaseSetting& setting);
// The password of the first line of a password file's text that fits the setting, as the
// server library reads it ("host:port:database:user:password", "*" fits anything, "\" escapes
// ":" and "\"); nullopt when none fits.
std::optional<QString> PasswordFileEntry(const QByteArray& text, const DatabaseSetting& setting);

} // namespace brl
