#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace brl {

class AccountPlace;

// Milliseconds since the epoch; tests pass a clock of their own.
using MillisClock = std::function<qint64()>;

// Failed attempts allowed before each further one has to wait.
inline constexpr int FreeAttempts = 3;
inline constexpr std::chrono::milliseconds LongestWait{30'000};

// How long the next attempt waits after `failures` failures in a row: nothing for the first
// FreeAttempts, then 1 s, doubling with each further failure, at most LongestWait.
std::chrono::milliseconds WaitAfterFailures(int failures);

// Counts failed attempts per subject (a typed user id, or the support code) in a small file of
// its own beside the clerk accounts (or, with the tables on a server, in a table there that
// every workstation counts in), so that closing and reopening a dialog or restarting the
// program does not reset them. A success clears its subject's count.
class TAttemptGuard {
public:
    explicit TAttemptGuard(QString fileName, MillisClock clock = {});
    explicit TAttemptGuard(std::shared_ptr<const AccountPlace> place, MillisClock clock = {});

    // AppDir + "BRLogon.db".
    static QString defaultFile();

    qint64 now() const { return m_clock(); }

    // How long before the subject may be tried again; zero when it may now. Reads only (never
    // creates the file). A damaged file or a server that cannot be reached throws Error.
    std::chrono::milliseconds remainingWait(const QString& subject) const;
    int failures(const QString& subject) const;

    // Each throws Error when the file cannot be written.
    void recordFailure(const QString& subject);
    void recordSuccess(const QString& subject);

private:
    std::shared_ptr<const AccountPlace> m_place;
    MillisClock m_clock;
};

// Creates an empty file that only its owner can read and write, unless it exists already: for
// files that will hold secrets, before anything is written into them.
void CreateOwnerOnlyFile(const QString& fileName);

} // namespace brl
