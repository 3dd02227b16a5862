/*
 * Holds each statement on the Clerks and Attempts tables, with values bound by position from 1, so
 * one set serves both the side files and the server. The reads of a whole table, ClerkIdsOf and
 * AttemptsOf, first check that the table exists and return empty without it, because a read
 * connection may see a place never written. The other statements expect the caller to have created
 * the table. Updating or deleting a clerk reports whether any row was changed.
 */
#include "shell/core/AccountQueries.h"

#include "store/Query.h"
#include "store/ServerConnection.h"
#include "store/SideFile.h"

namespace brl {

namespace {

// The table check is asked of the server or of the side file, according to the connection's kind.
bool hasTable(Connection& file, const QString& table) {
    return file.onServer() ? ServerHasTable(file, table) : SideFileHasTable(file, table);
}

} // namespace

void CreateClerksTable(Connection& file) {
    Query(file, QStringLiteral("CREATE TABLE IF NOT EXISTS Clerks ("
                               "ClerkId VARCHAR(8) PRIMARY KEY, "
                               "PasswordHash TEXT NOT NULL)"))
        .exec();
}

QStringList ClerkIdsOf(Connection& file) {
    QStringList ids;
    if (!hasTable(file, QStringLiteral("Clerks")))
        return ids;
    Query q(file, QStringLiteral("SELECT ClerkId FROM Clerks ORDER BY ClerkId"));
    while (q.next())
        ids << q.text(0);
    return ids;
}

std::optional<QString> PasswordHashOf(Connection& file, const QString& clerkId) {
    Query q(file, QStringLiteral("SELECT PasswordHash FROM Clerks WHERE ClerkId = ?"));
    q.bindText(1, clerkId);
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

bool AnyClerk(Connection& file) {
    Query q(file, QStringLiteral("SELECT 1 FROM Clerks LIMIT 1"));
    return q.next();
}

bool ClerkExists(Connection& file, const QString& clerkId) {
    Query q(file, QStringLiteral("SELECT 1 FROM Clerks WHERE ClerkId = ?"));
    q.bindText(1, clerkId);
    return q.next();
}

void InsertClerk(Connection& file, const QString& clerkId, const QString& passwordHash) {
    Query q(file, QStringLiteral("INSERT INTO Clerks (ClerkId, PasswordHash) VALUES (?, ?)"));
    q.bindText(1, clerkId).bindText(2, passwordHash);
    q.exec();
}

bool UpdatePasswordHash(Connection& file, const QString& clerkId, const QString& passwordHash) {
    Query q(file, QStringLiteral("UPDATE Clerks SET PasswordHash = ? WHERE ClerkId = ?"));
    q.bindText(1, passwordHash).bindText(2, clerkId);
    // exec's count of rows changed is zero when no clerk has this id, and the caller turns that
    // into a message.
    return q.exec() > 0;
}

bool DeleteClerk(Connection& file, const QString& clerkId) {
    Query q(file, QStringLiteral("DELETE FROM Clerks WHERE ClerkId = ?"));
    q.bindText(1, clerkId);
    return q.exec() > 0;
}

void CreateAttemptsTable(Connection& file) {
    Query(file, QStringLiteral("CREATE TABLE IF NOT EXISTS Attempts ("
                               "Subject TEXT PRIMARY KEY, "
                               "Failures INTEGER NOT NULL, "
                               "LastFailure BIGINT NOT NULL)"))
        .exec();
}

AttemptRecord AttemptsOf(Connection& file, const QString& subject) {
    if (!hasTable(file, QStringLiteral("Attempts")))
        return {};
    Query q(file, QStringLiteral("SELECT Failures, LastFailure FROM Attempts WHERE Subject = ?"));
    q.bindText(1, subject);
    if (!q.next())
        return {};
    // The columns follow the SELECT's order: Failures as an int, and LastFailure as 64-bit
    // milliseconds.
    return {q.integer(0), q.integer64(1)};
}

// Upsert: a subject's first failure inserts a count of 1, and each later one adds 1 to the stored
// count and replaces LastFailure with the new moment (excluded names the row offered). A stored
// record of 2 failures becomes 3.
void RecordAttemptFailure(Connection& file, const QString& subject, qint64 at) {
    Query q(file, QStringLiteral("INSERT INTO Attempts (Subject, Failures, LastFailure) "
                                 "VALUES (?, 1, ?) ON CONFLICT (Subject) DO UPDATE SET "
                                 "Failures = Attempts.Failures + 1, LastFailure = excluded.LastFailure"));
    q.bindText(1, subject).bind(2, static_cast<qlonglong>(at));
    q.exec();
}

void ClearAttempts(Connection& file, const QString& subject) {
    Query q(file, QStringLiteral("DELETE FROM Attempts WHERE Subject = ?"));
    q.bindText(1, subject);
    q.exec();
}

} // namespace brl
