#pragma once

#include "shell/core/AttemptGuard.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace brl {

class AccountPlace;

// The clerks who may log on, each with a password. Kept in a small file of its own beside the
// program data (AppDir + "BRClerks.db"), apart from the data tables, and backed up with them.
// Only the clerk id and a salted, memory-hard hash of the password (Argon2id) are stored.
// The file is created readable by its owner only. Failed log-ons are counted per id in a file
// beside it (TAttemptGuard): after a few, each further attempt for that id has to wait.
// With the agency's tables on a database server, both live in tables there instead
// (AccountPlace): one password per clerk for the whole agency, failures counted agency-wide.
class TClerkAccounts {
public:
    // The failed attempts are kept in "BRLogon.db" in the folder of fileName.
    explicit TClerkAccounts(QString fileName, MillisClock clock = {});
    // Accounts and attempts both in `place` (a server).
    explicit TClerkAccounts(std::shared_ptr<const AccountPlace> place, MillisClock clock = {});

    // AppDir + "BRClerks.db".
    static QString defaultFile();

    // The accounts file; empty on a server.
    const QString& fileName() const { return m_fileName; }
    // See AccountPlace::isNewInstallation.
    bool isNewInstallation() const;
    // Both read only: they never create or change the file. A damaged file, or a server that
    // cannot be reached, throws Error.
    bool isEmpty() const;
    QStringList clerkIds() const; // sorted

    // True when the id has an account and the password is its password. Never throws for an
    // unknown id or a missing file: that is simply false. An unknown id costs as much time as
    // a known one, so the answer's speed does not tell which ids exist. A stored hash weaker
    // than the program's own settings is refused as tampered.
    bool verify(const QString& clerkId, const QString& password) const;

    enum class Outcome { Accepted, Refused, MustWait };
    struct Attempt {
        Outcome outcome;
        std::chrono::milliseconds wait; // before the next attempt for this id may be made
    };
    // A log-on attempt: refused unchecked (MustWait) while the id has to wait after failures,
    // otherwise verify(). Counts the failure or clears the count, and writes a line to the
    // security log either way. Throws Error when the attempts file cannot be written.
    Attempt logOn(const QString& clerkId, const QString& password);
    // How long the id has to wait before the next attempt; zero when it may try now.
    std::chrono::milliseconds waitBeforeLogOn(const QString& clerkId) const;

    // Each throws Error with a message for the clerk: an id that is not 2 to 8 letters, digits,
    // "#" or "&"; a password the rule refuses; an id that exists already (add) or does not
    // (reset, remove).
    void addClerk(const QString& clerkId, const QString& password);
    // As addClerk, but only while there is no account at all (checked in the same transaction).
    void addFirstClerk(const QString& clerkId, const QString& password);
    void resetPassword(const QString& clerkId, const QString& password);
    void removeClerk(const QString& clerkId);

private:
    void add(const QString& clerkId, const QString& password, bool onlyFirst);

    QString m_fileName;
    std::shared_ptr<const AccountPlace> m_place;
    TAttemptGuard m_attempts;
};

// A new installation has no accounts file and no data in its eleven table files (each missing,
// or without any row). Only then may the first account be created without the support
// password. Reads the table files read-only; one that cannot be read counts as holding data.
bool IsNewInstallation(const QString& accountsFile);
bool AnyTableHoldsData();

// Whether an encoded Argon2 hash ("$argon2id$v=19$m=...,t=...,p=...$salt$hash") is at least as
// strong as the hashes the program makes: Argon2id, memory and passes not below its own, one
// lane.
bool IsStrongEnoughHash(const QString& encoded);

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
