#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace brl {

// How the communication library reaches the host.
enum class CommProtocol {
    Ftp = 0,  // plain FTP: the password crosses the line in the clear
    Ftps = 1, // FTP with TLS asked for at once (explicit FTPS); refused when the host has none
    Sftp = 2, // SSH file transfer
};

// One connection entry of the library: where the host is and how to speak to it. The password
// is never part of it (it lives in the desktop's secret store, see CommDesktop).
struct TCommSettings {
    CommProtocol protocol = CommProtocol::Ftps;
    QString host;
    int port = 0; // 0: the protocol's own port (21 for FTP and FTPS, 22 for SFTP)
    QString user;
    QString remoteFolder; // empty: the folder the host puts the user in
    bool passive = true;
    int connectTimeout = 15;  // seconds to reach the host and log on
    int responseTimeout = 15; // seconds the host may stay silent once connected
    // A transfer slower than this many bytes a second for responseTimeout seconds has stalled:
    // a host that trickles a few bytes a second would otherwise hold an exchange for hours.
    int minimumSpeed = 256;
    // Each transfer must end within deadlineSeconds plus one second per deadlineRate bytes of
    // the file, whatever the host does.
    int deadlineSeconds = 60;
    int deadlineRate = 16 * 1024;
    // FTPS: a certificate file (PEM) to trust for this host in place of the system's
    // authorities, for a host whose certificate no authority signed. Empty: the system's.
    QString trustedCertificates;
    // SFTP: the known-hosts file the host's key must be in. Empty: ~/.ssh/known_hosts.
    QString knownHostsFile;
    // SFTP: log on with this private key file instead of a password; the secret kept for the
    // entry is then the key's passphrase (none for a key without one). Empty: a password.
    QString privateKeyFile;

    int effectivePort() const;
    // "ftps://host:21/folder/": what the log and the windows show; never holds the user or a
    // password.
    QString displayUrl() const;
    // Where the password of this account is kept: one per protocol, user, host and port; for
    // a key log-on, the key's passphrase, one per key file.
    QString secretKey() const;
    bool usesKeyFile() const { return protocol == CommProtocol::Sftp && !privateKeyFile.isEmpty(); }

    bool operator==(const TCommSettings&) const = default;
};

inline constexpr int MaxCommTimeout = 600;
inline constexpr int MaxDeadlineSeconds = 24 * 3600;

// Why the settings cannot be used, as the settings dialog tells the clerk; empty when they can.
QString validateCommSettings(const TCommSettings& settings);

// "FTP", "FTPS (explicit, required)", "SFTP".
QString protocolName(CommProtocol protocol);
QString protocolScheme(CommProtocol protocol);

// The library's phonebook: named connection entries kept in one settings file of their own
// (per user), one of them the current entry that the transfers use. Reading a damaged or
// hand-edited file gives defaults for what does not read, never an error.
class TCommPhonebook {
public:
    explicit TCommPhonebook(QString settingsFile);

    // The names of the entries, sorted without regard to case.
    QStringList entryNames() const;
    std::optional<TCommSettings> entry(const QString& name) const;
    // Saves (or replaces) the entry of that name. The name must pass validateEntryName.
    void saveEntry(const QString& name, const TCommSettings& settings) const;
    void removeEntry(const QString& name) const;

    // The entry the transfers use: the one last made current, or the first there is. Empty
    // when the phonebook has no entry.
    QString currentEntry() const;
    void setCurrentEntry(const QString& name) const;

    const QString& settingsFile() const { return m_file; }

private:
    QString m_file;
};

// Why a text cannot name an entry (empty, longer than 64 characters, control characters, or
// "/" and "\" which the settings file uses between groups); empty when it can.
QString validateEntryName(const QString& name);

// The entry a fresh phonebook gets when the clerk first opens the settings.
inline constexpr auto DefaultEntryName = "Qel Host";

// A file name from an entry with a leading "~/" taken as the user's home folder.
QString expandHomeFolder(const QString& path);

// The library's settings file: the per-user configuration folder + "Qel/DComm.ini".
QString commSettingsFile();

} // namespace brl
