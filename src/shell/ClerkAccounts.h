#pragma once

#include <QString>
#include <QStringList>

namespace brl {

// The clerks who may log on, each with a password. Kept in a small file of its own beside the
// program data (AppDir + "BRClerks.db"), apart from the data tables, and backed up with them.
// Only the clerk id and a salted, memory-hard hash of the password (Argon2id) are stored.
class TClerkAccounts {
public:
    explicit TClerkAccounts(QString fileName);

    // AppDir + "BRClerks.db".
    static QString defaultFile();

    const QString& fileName() const { return m_fileName; }
    bool isEmpty() const;
    QStringList clerkIds() const; // sorted

    // True when the id has an account and the password is its password. Never throws for an
    // unknown id or a missing file: that is simply false.
    bool verify(const QString& clerkId, const QString& password) const;

    // Each throws Error with a message for the clerk: an id that is not 2 to 8 letters, digits,
    // "#" or "&"; a password the rule refuses; an id that exists already (add) or does not
    // (reset, remove).
    void addClerk(const QString& clerkId, const QString& password);
    void resetPassword(const QString& clerkId, const QString& password);
    void removeClerk(const QString& clerkId);

private:
    QString m_fileName;
};

// Ids consist of upper-case letters, digits, "#" and "&", two to eight characters.
bool IsValidClerkId(const QString& clerkId);

inline constexpr int MinPasswordLength = 6;
inline constexpr int MaxPasswordLength = 64;

// Why a new password (typed twice) cannot be used; empty when it can.
QString CheckNewPassword(const QString& password, const QString& confirmation);
// The same for a new account, its id included.
QString CheckNewAccount(const QString& clerkId, const QString& password,
                        const QString& confirmation);

} // namespace brl
