#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace brl {

class Connection;

// The statements of the clerk accounts file (BRClerks.db) and the log-on attempts file
// (BRLogon.db), values bound; each file opened through store/SideFile.h. The same statements
// run on the tables of the same names on a database server (AccountPlace.h).

// Clerks: ClerkId (the id as typed, upper case) and PasswordHash.
void CreateClerksTable(Connection& file); // when it is not there yet
QStringList ClerkIdsOf(Connection& file);  // by id; none without the table
std::optional<QString> PasswordHashOf(Connection& file, const QString& clerkId);
bool AnyClerk(Connection& file);
bool ClerkExists(Connection& file, const QString& clerkId);
void InsertClerk(Connection& file, const QString& clerkId, const QString& passwordHash);
// False when the id has no account.
bool UpdatePasswordHash(Connection& file, const QString& clerkId, const QString& passwordHash);
bool DeleteClerk(Connection& file, const QString& clerkId);

// Attempts: per subject, the failures in a row and the moment of the last (ms since the epoch).
struct AttemptRecord {
    int failures = 0;
    qint64 lastFailure = 0;
};
void CreateAttemptsTable(Connection& file); // when it is not there yet
AttemptRecord AttemptsOf(Connection& file, const QString& subject); // none without the table
void RecordAttemptFailure(Connection& file, const QString& subject, qint64 at);
void ClearAttempts(Connection& file, const QString& subject);

} // namespace brl
