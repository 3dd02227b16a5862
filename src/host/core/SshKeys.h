#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace brl {

// What an SFTP connection knows of keys before it speaks to the host: the host's keys in an
// OpenSSH known-hosts file, and what a private key file is. Pure routines over file contents.

// One key that a known-hosts file holds for a host.
struct KnownHostKey {
    QString type;    // "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa", ...
    QByteArray blob; // the key as the host sends it (the line's base64, decoded)
    bool revoked = false; // a "@revoked" line: the key must be refused
};

// The name a known-hosts file gives a host: "host" on port 22, "[host]:port" on any other.
QString knownHostsName(const QString& host, int port);

// The keys a known-hosts file holds for that host and port, in the file's order, from plain
// lines (with "*", "?" and "!" patterns) and hashed ones ("|1|salt|hash"). "@cert-authority"
// lines and lines that do not read are left out.
QList<KnownHostKey> knownKeysOf(const QByteArray& file, const QString& host, int port);

// How much a key type is preferred when the host is asked for its key: ed25519 first, then
// ECDSA (longest curve first), then RSA, then anything else. Lower is better.
int hostKeyPreference(const QString& type);

// A known-hosts file of the host's usable keys (no revoked ones), the preferred type first,
// each under the name knownHostsName gives: the SSH library asks the host for the type of the
// first line it finds for the host, and checks the key against these lines only.
QByteArray preferredKnownHosts(QList<KnownHostKey> keys, const QString& host, int port);

// "ED25519", "ECDSA", "RSA", "DSA", or the type itself.
QString keyKindName(const QString& type);
// "SHA256:..." as OpenSSH prints a key's fingerprint.
QString keyFingerprint(const QByteArray& blob);
// The type named at the start of a key blob ("ssh-ed25519"); empty when it does not read.
QString keyBlobType(const QByteArray& blob);

// What a private key file holds, read without its passphrase.
struct PrivateKeyInfo {
    bool readable = false;  // a key file in a format this knows (OpenSSH or PEM)
    bool encrypted = false; // a passphrase is needed
    QString type;           // "ssh-ed25519", "ssh-rsa", ...; empty when the format hides it
};
PrivateKeyInfo privateKeyInfo(const QByteArray& file);

} // namespace brl
