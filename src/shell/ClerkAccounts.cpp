/*
 * Stores clerk accounts in an SQLite file that holds one Clerks table of ids and Argon2id hash
 * strings, and checks ids and new passwords before anything is written. Each account method opens
 * its own connection for the call, creating the table when it is missing, and runs its work inside
 * guarded so that library failures come out as Error naming the file. verify takes its own path:
 * it opens the file read-only and turns any database failure into false. The rule checks are
 * shared with the account dialog, which calls CheckNewAccount before the store repeats the same
 * rules.
 */
#include "shell/ClerkAccounts.h"

#include "shell/WorkingDirs.h"
#include "toolkit/core/Error.h"

#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sodium.h>

namespace brl {

namespace {

// IF NOT EXISTS lets every writing open run this, so a new file gets the table on first use and an
// existing table is left as it is.
constexpr auto Schema = "CREATE TABLE IF NOT EXISTS Clerks ("
                        "ClerkId CHAR(8) PRIMARY KEY, "
                        "PasswordHash TEXT NOT NULL)";

// The static runs sodium_init once per process and caches whether it succeeded (only a negative
// result is failure), so a failed start throws again on every later call.
void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("The password library cannot start"));
}

// The returned string carries the algorithm, limits and random salt along with the hash, so verify
// needs nothing else stored; the same password hashed twice gives two different strings.
std::string hashOf(const QString& password) {
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Error(QStringLiteral("Not enough memory to protect the password"));
    return hash;
}

// The 3000 is the busy timeout in milliseconds, so a call waits that long for another connection's
// lock before failing. clerkIds reads through this too, but only after checking that the file
// exists.
SQLite::Database openForWriting(const QString& fileName) {
    SQLite::Database db(fileName.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                        3000);
    db.exec(Schema);
    return db;
}

// One static text, shared by requireValidId and CheckNewAccount, so the clerk sees the same
// wording from the dialog and from the store.
const QString& invalidIdMessage() {
    static const QString text =
        QStringLiteral("A user ID has 2 to 8 letters, digits, \"#\" or \"&\".");
    return text;
}

void requireValidId(const QString& clerkId) {
    if (!IsValidClerkId(clerkId))
        throw Error(invalidIdMessage());
}

// Returns whatever work returns. An Error passes through untouched, so messages meant for the
// clerk (such as a duplicate id) keep their text, while any other std::exception, such as an
// SQLite failure, becomes an Error prefixed with "Clerk accounts file: ".
template <class Work>
auto guarded(Work work) {
    try {
        return work();
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("Clerk accounts file: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

// Letters must be upper case, so "ab" fails here and callers upper-case typed text first, as the
// account dialog's userId does. Example: "AB#1" passes; "A" (too short), "ABCDEFGHI" (nine
// characters) and "AB-1" fail.
bool IsValidClerkId(const QString& clerkId) {
    if (clerkId.size() < 2 || clerkId.size() > 8)
        return false;
    for (const QChar c : clerkId) {
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                        c == QLatin1Char('#') || c == QLatin1Char('&');
        if (!ok)
            return false;
    }
    return true;
}

QString CheckNewPassword(const QString& password, const QString& confirmation) {
    // Lengths count QString characters. The checks run in this order, so a too-short password is
    // reported even when the confirmation also differs.
    if (password.size() < MinPasswordLength)
        return QStringLiteral("A password has at least %1 characters.").arg(MinPasswordLength);
    if (password.size() > MaxPasswordLength)
        return QStringLiteral("A password has at most %1 characters.").arg(MaxPasswordLength);
    if (password != confirmation)
        return QStringLiteral("The two passwords do not match.");
    return {};
}

// The id is checked first, and only a valid id reaches the password rules, so at most one message
// comes back.
QString CheckNewAccount(const QString& clerkId, const QString& password,
                        const QString& confirmation) {
    return IsValidClerkId(clerkId) ? CheckNewPassword(password, confirmation) : invalidIdMessage();
}

TClerkAccounts::TClerkAccounts(QString fileName) : m_fileName(std::move(fileName)) {}

QString TClerkAccounts::defaultFile() { return workingDirs().AppDir + QStringLiteral("BRClerks.db"); }

bool TClerkAccounts::isEmpty() const { return clerkIds().isEmpty(); }

// A missing file gives an empty list without creating it; an existing file gets its table before
// the query if it lacks one.
QStringList TClerkAccounts::clerkIds() const {
    if (!QFileInfo::exists(m_fileName))
        return {};
    return guarded([&] {
        SQLite::Database db = openForWriting(m_fileName);
        SQLite::Statement q(db, "SELECT ClerkId FROM Clerks ORDER BY ClerkId");
        QStringList ids;
        while (q.executeStep())
            ids << QString::fromUtf8(q.getColumn(0).getText());
        return ids;
    });
}

// An empty password is false before the file is touched. Any failure opening or reading, a file
// without the table included, also counts as a wrong password. The id is upper-cased for the
// lookup.
bool TClerkAccounts::verify(const QString& clerkId, const QString& password) const {
    if (!QFileInfo::exists(m_fileName) || password.isEmpty())
        return false;
    std::string hash;
    try {
        SQLite::Database db(m_fileName.toStdString(), SQLite::OPEN_READONLY, 3000);
        SQLite::Statement q(db, "SELECT PasswordHash FROM Clerks WHERE ClerkId = ?");
        q.bind(1, clerkId.toUpper().toStdString());
        if (!q.executeStep())
            return false;
        hash = q.getColumn(0).getString();
    } catch (const std::exception&) {
        return false;
    }
    // Hashing and comparison come after the try, so a password library that cannot start throws
    // Error instead of returning false.
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hash.c_str(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

void TClerkAccounts::addClerk(const QString& clerkId, const QString& password) {
    requireValidId(clerkId);
    // The password is passed as its own confirmation, so only the length rules apply here; the
    // dialog has already compared the two typings.
    const QString refusal = CheckNewPassword(password, password);
    if (!refusal.isEmpty())
        throw Error(refusal);
    guarded([&] {
        SQLite::Database db = openForWriting(m_fileName);
        // An explicit lookup, so a duplicate gets a message for the clerk rather than a primary
        // key failure, which guarded would wrap as a file error.
        SQLite::Statement exists(db, "SELECT 1 FROM Clerks WHERE ClerkId = ?");
        exists.bind(1, clerkId.toStdString());
        if (exists.executeStep())
            throw Error(QStringLiteral("User ID %1 already has an account.").arg(clerkId));
        SQLite::Statement q(db, "INSERT INTO Clerks (ClerkId, PasswordHash) VALUES (?, ?)");
        q.bind(1, clerkId.toStdString());
        q.bind(2, hashOf(password));
        q.exec();
    });
}

void TClerkAccounts::resetPassword(const QString& clerkId, const QString& password) {
    const QString refusal = CheckNewPassword(password, password);
    if (!refusal.isEmpty())
        throw Error(refusal);
    guarded([&] {
        SQLite::Database db = openForWriting(m_fileName);
        SQLite::Statement q(db, "UPDATE Clerks SET PasswordHash = ? WHERE ClerkId = ?");
        q.bind(1, hashOf(password));
        q.bind(2, clerkId.toStdString());
        // exec returns the number of rows changed; zero means no row had that id.
        if (q.exec() == 0)
            throw Error(QStringLiteral("User ID %1 has no account.").arg(clerkId));
    });
}

void TClerkAccounts::removeClerk(const QString& clerkId) {
    guarded([&] {
        SQLite::Database db = openForWriting(m_fileName);
        SQLite::Statement q(db, "DELETE FROM Clerks WHERE ClerkId = ?");
        q.bind(1, clerkId.toStdString());
        if (q.exec() == 0)
            throw Error(QStringLiteral("User ID %1 has no account.").arg(clerkId));
    });
}

} // namespace brl
