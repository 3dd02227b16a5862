/*
 * Manages clerk accounts in an AccountPlace. Ids are checked against a fixed alphabet, passwords
 * are stored only as libsodium Argon2id strings, and log-on attempts are counted per id by a
 * TAttemptGuard. That guard uses the same place, or a side file beside the accounts file. A log-on
 * first asks the guard for a wait, then checks the password against the stored hash, then records
 * the outcome and writes a security log line. Additions run in a transaction that checks for
 * existing accounts.
 */
#include "shell/core/ClerkAccounts.h"

#include "shell/core/AccountPlace.h"
#include "shell/core/AccountQueries.h"
#include "shell/core/SecurityLog.h"
#include "toolkit/core/WorkingDirs.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/SideFile.h"
#include "toolkit/core/Error.h"

#include <QFileInfo>

#include <sodium.h>

namespace brl {

namespace {

void ensureSodium() {
    // As a function-local static, sodium_init runs once and a failed start is remembered, so every
    // later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("The password library cannot start"));
}

std::string hashOf(const QString& password) {
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // The library writes a NUL-terminated encoded string, with algorithm, settings and random salt
    // included, into the fixed buffer; a nonzero result means no hash was made.
    if (crypto_pwhash_str_alg(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Error(QStringLiteral("Not enough memory to protect the password"));
    return hash;
}

// Every write path goes through here, so the Clerks table exists before any statement runs on it.
std::unique_ptr<Connection> openForWriting(const AccountPlace& place) {
    std::unique_ptr<Connection> file = place.openForWriting();
    CreateClerksTable(*file);
    return file;
}

// The hash an unknown id is checked against, so that it costs what a known one costs. Made
// once from a random password nobody knows.
const std::string& dummyHash() {
    static const std::string hash = [] {
        ensureSodium();
        unsigned char random[24];
        randombytes_buf(random, sizeof random);
        // The 24 random bytes become a 32-character base64 password that no clerk can know.
        return hashOf(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random),
                                                     sizeof random)
                                              .toBase64()));
    }();
    return hash;
}

bool passwordMatches(const std::string& hash, const QString& password) {
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    // The verifier reads algorithm, settings and salt from the stored string itself, so hashes
    // made with other settings still verify.
    return crypto_pwhash_str_verify(hash.c_str(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

QString attemptSubject(const QString& clerkId) { return QStringLiteral("ID ") + clerkId; }

const QString& invalidIdMessage() {
    static const QString text =
        QStringLiteral("A user ID has 2 to 8 letters, digits, \"#\" or \"&\".");
    return text;
}

void requireValidId(const QString& clerkId) {
    if (!IsValidClerkId(clerkId))
        throw Error(invalidIdMessage());
}

template <class Work>
auto guarded(const AccountPlace& place, Work work) {
    try {
        return work();
    } catch (const Error&) {
        // An Error already worded for the clerk is rethrown unchanged; any other std::exception
        // below is reworded with the place's name.
        throw;
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("Clerk accounts (%1): %2")
                        .arg(place.name(), QString::fromUtf8(e.what())));
    }
}

} // namespace

bool IsValidClerkId(const QString& clerkId) {
    // Only ASCII capitals count: "AB#1" passes, while "ab", "A" and the nine-character "ABCDEFGHI"
    // fail.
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
    if (password.size() < MinPasswordLength)
        return QStringLiteral("A password has at least %1 characters.").arg(MinPasswordLength);
    if (password.size() > MaxPasswordLength)
        return QStringLiteral("A password has at most %1 characters.").arg(MaxPasswordLength);
    if (password != confirmation)
        return QStringLiteral("The two passwords do not match.");
    return {};
}

QString CheckNewAccount(const QString& clerkId, const QString& password,
                        const QString& confirmation) {
    // The id is judged first, so an invalid id gets its own message even when the password would
    // also be refused.
    return IsValidClerkId(clerkId) ? CheckNewPassword(password, confirmation) : invalidIdMessage();
}

// m_place is built from m_fileName, so it relies on m_fileName being declared first. The attempts
// go to BRLogon.db in the same folder, so /data/BRClerks.db gives /data/BRLogon.db.
TClerkAccounts::TClerkAccounts(QString fileName, MillisClock clock)
    : m_fileName(std::move(fileName)), m_place(AccountFile(m_fileName)),
      m_attempts(QFileInfo(m_fileName).absolutePath() + QStringLiteral("/BRLogon.db"),
                 std::move(clock)) {}

// The guard shares the place, so on a server the Attempts table sits beside Clerks; m_fileName
// stays empty.
TClerkAccounts::TClerkAccounts(std::shared_ptr<const AccountPlace> place, MillisClock clock)
    : m_place(std::move(place)), m_attempts(m_place, std::move(clock)) {}

bool TClerkAccounts::isNewInstallation() const { return m_place->isNewInstallation(); }

QString TClerkAccounts::defaultFile() { return workingDirs().AppDir + QStringLiteral("BRClerks.db"); }

bool TClerkAccounts::isEmpty() const { return clerkIds().isEmpty(); }

QStringList TClerkAccounts::clerkIds() const {
    return guarded(*m_place, [&] {
        const std::unique_ptr<Connection> file = m_place->openForReading();
        return file ? ClerkIdsOf(*file) : QStringList();
    });
}

bool TClerkAccounts::verify(const QString& clerkId, const QString& password) const {
    // An empty password is refused at once, before any lookup.
    if (password.isEmpty())
        return false;
    std::string hash;
    try {
        if (const std::unique_ptr<Connection> file = m_place->openForReading()) {
            if (const std::optional<QString> stored = PasswordHashOf(*file, clerkId.toUpper()))
                hash = stored->toStdString();
        }
    } catch (const std::exception&) {
        // Any read failure is treated like an unknown id, so it gives false rather than an
        // exception.
        hash.clear();
    }
    // A stored hash below the program's own settings is logged, then handled like a missing one.
    if (!hash.empty() && !IsStrongEnoughHash(QString::fromStdString(hash))) {
        LogSecurityEvent(QStringLiteral("Password hash of user ID %1 is weaker than the "
                                        "program's own: refused as tampered")
                             .arg(securityLogText(clerkId.toUpper())));
        hash.clear();
    }
    if (hash.empty()) {
        // The result is discarded; only the time spent matters.
        passwordMatches(dummyHash(), password); // the same cost as a real check
        return false;
    }
    return passwordMatches(hash, password);
}

TClerkAccounts::Attempt TClerkAccounts::logOn(const QString& clerkId, const QString& password) {
    const QString id = clerkId.toUpper();
    const QString subject = attemptSubject(id);
    const QString shownId = securityLogText(id);
    // This is checked before the password, so while the wait lasts no password is tried and no
    // failure is counted.
    if (const auto wait = m_attempts.remainingWait(subject); wait.count() > 0) {
        LogSecurityEvent(QStringLiteral("Log-on refused unchecked, too soon after failures: "
                                        "user ID %1")
                             .arg(shownId));
        return {Outcome::MustWait, wait};
    }
    if (verify(id, password)) {
        m_attempts.recordSuccess(subject);
        LogSecurityEvent(QStringLiteral("Log-on: user ID %1").arg(shownId));
        return {Outcome::Accepted, std::chrono::milliseconds(0)};
    }
    // The failure is written before the count is read, so the log includes it: a third failure
    // logs 3, and the returned wait is then about 1 s.
    m_attempts.recordFailure(subject);
    LogSecurityEvent(QStringLiteral("Log-on failed (%1 in a row): user ID %2")
                         .arg(m_attempts.failures(subject))
                         .arg(shownId));
    return {Outcome::Refused, m_attempts.remainingWait(subject)};
}

std::chrono::milliseconds TClerkAccounts::waitBeforeLogOn(const QString& clerkId) const {
    return m_attempts.remainingWait(attemptSubject(clerkId.toUpper()));
}

void TClerkAccounts::addClerk(const QString& clerkId, const QString& password) {
    add(clerkId, password, false);
}

void TClerkAccounts::addFirstClerk(const QString& clerkId, const QString& password) {
    add(clerkId, password, true);
}

void TClerkAccounts::add(const QString& clerkId, const QString& password, bool onlyFirst) {
    requireValidId(clerkId);
    // The password is passed as its own confirmation, so only the length rules can refuse it.
    const QString refusal = CheckNewPassword(password, password);
    if (!refusal.isEmpty())
        throw Error(refusal);
    // The password is hashed before the connection opens, so the transaction holds only the checks
    // and the insert.
    const std::string hash = hashOf(password);
    guarded(*m_place, [&] {
        const std::unique_ptr<Connection> file = openForWriting(*m_place);
        // On a server another workstation may add the same id at the same moment: the loser
        // runs again and finds it there.
        retryingWrites(*file, [&] {
            Transaction transaction = file->transaction();
            // Both checks run in the same transaction as the insert.
            if (onlyFirst && AnyClerk(*file))
                throw Error(QStringLiteral("A clerk account exists already: log on with it."));
            if (ClerkExists(*file, clerkId))
                throw Error(QStringLiteral("User ID %1 already has an account.").arg(clerkId));
            InsertClerk(*file, clerkId, QString::fromStdString(hash));
            transaction.commit();
        });
    });
}

void TClerkAccounts::resetPassword(const QString& clerkId, const QString& password) {
    const QString refusal = CheckNewPassword(password, password);
    if (!refusal.isEmpty())
        throw Error(refusal);
    guarded(*m_place, [&] {
        const std::unique_ptr<Connection> file = openForWriting(*m_place);
        if (!UpdatePasswordHash(*file, clerkId, QString::fromStdString(hashOf(password))))
            throw Error(QStringLiteral("User ID %1 has no account.").arg(clerkId));
    });
}

void TClerkAccounts::removeClerk(const QString& clerkId) {
    guarded(*m_place, [&] {
        const std::unique_ptr<Connection> file = openForWriting(*m_place);
        // DeleteClerk reports whether a row went, and removing an unknown id throws instead of
        // passing quietly.
        if (!DeleteClerk(*file, clerkId))
            throw Error(QStringLiteral("User ID %1 has no account.").arg(clerkId));
    });
}

bool IsStrongEnoughHash(const QString& encoded) {
    // $argon2id$v=19$m=65536,t=2,p=1$salt$hash
    const QStringList parts = encoded.split(QLatin1Char('$'));
    // The example splits on '$' into six parts with an empty first one: "", "argon2id", "v=19",
    // the settings, the salt and the hash.
    if (parts.size() != 6 || !parts[0].isEmpty() || parts[1] != QLatin1String("argon2id") ||
        parts[2] != QLatin1String("v=19"))
        return false;
    const QStringList settings = parts[3].split(QLatin1Char(','));
    if (settings.size() != 3)
        return false;
    qulonglong values[3] = {};
    const char* const names[3] = {"m=", "t=", "p="};
    for (int i = 0; i < 3; ++i) {
        if (!settings[i].startsWith(QLatin1String(names[i])))
            return false;
        bool ok = false;
        values[i] = settings[i].mid(2).toULongLong(&ok);
        if (!ok)
            return false;
    }
    // m is in KiB while the library limit is in bytes; with a 64 MiB limit this gives 65 536, the
    // m of the example.
    const qulonglong memoryKiB = crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024;
    return values[0] >= memoryKiB && values[1] >= crypto_pwhash_OPSLIMIT_INTERACTIVE &&
           values[2] == 1;
}

bool AnyTableHoldsData() {
    for (const TableDef& table : tableDefs()) {
        const QString name = (table.folder == TableFolder::App ? workingDirs().AppDir
                                                               : workingDirs().TablesDir) +
                             table.fileName;
        const QFileInfo info(name);
        if (!info.exists())
            continue;
        // Anything other than a plain file at a table's name counts as data.
        if (!info.isFile())
            return true;
        // An empty file holds no rows, so it is not opened at all.
        if (info.size() == 0)
            continue;
        try {
            if (DatabaseFileHoldsRows(name))
                return true;
        } catch (const std::exception&) {
            return true; // cannot tell: treat it as the agency's data
        }
    }
    return false;
}

bool IsNewInstallation(const QString& accountsFile) {
    // Either an accounts file or any table data makes it an existing installation.
    return !QFileInfo::exists(accountsFile) && !AnyTableHoldsData();
}

} // namespace brl
