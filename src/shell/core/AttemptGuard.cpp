/*
 * Keeps the log-on failure counts for TAttemptGuard in an AccountPlace, either a side file or a
 * server. Reads use a read connection and give an empty record when no file exists yet. Writes use
 * a write connection, which makes the place first. Each access is wrapped, so any failure comes
 * back as an Error naming the place. The wait is worked out from the stored count and last-failure
 * moment, compared with a clock that callers may supply.
 */
#include "shell/core/AttemptGuard.h"

#include "shell/core/AccountPlace.h"
#include "shell/core/AccountQueries.h"
#include "store/Query.h"
#include "store/SideFile.h"

#include "toolkit/core/WorkingDirs.h"
#include "toolkit/core/Error.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace brl {

namespace {

template <class Work>
auto guarded(const AccountPlace& place, Work work) {
    try {
        return work();
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("Log-on attempts (%1): %2")
                        .arg(place.name(), QString::fromUtf8(e.what())));
    }
}

using Record = AttemptRecord;

Record recordOf(const AccountPlace& place, const QString& subject) {
    return guarded(place, [&] {
        const std::unique_ptr<Connection> file = place.openForReading();
        return file ? AttemptsOf(*file, subject) : Record{};
    });
}

} // namespace

std::chrono::milliseconds WaitAfterFailures(int failures) {
    if (failures < FreeAttempts)
        return std::chrono::milliseconds(0);
    // For 3 failures the shift is 0, giving 1 s; 4 gives 2 s, 5 gives 4 s, and 8 would give 32 s,
    // which is cut to LongestWait. Limiting the shift to 15 keeps it bounded for any count.
    const int doublings = std::min(failures - FreeAttempts, 15);
    return std::min(std::chrono::milliseconds(1000LL << doublings), LongestWait);
}

TAttemptGuard::TAttemptGuard(QString fileName, MillisClock clock)
    : TAttemptGuard(AccountFile(std::move(fileName)), std::move(clock)) {}

TAttemptGuard::TAttemptGuard(std::shared_ptr<const AccountPlace> place, MillisClock clock)
    : m_place(std::move(place)), m_clock(std::move(clock)) {
    if (!m_clock)
        m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

QString TAttemptGuard::defaultFile() { return workingDirs().AppDir + QStringLiteral("BRLogon.db"); }

std::chrono::milliseconds TAttemptGuard::remainingWait(const QString& subject) const {
    const Record r = recordOf(*m_place, subject);
    const std::chrono::milliseconds wait = WaitAfterFailures(r.failures);
    // A clock set back does not lengthen the wait beyond its full length.
    const std::chrono::milliseconds left(r.lastFailure + wait.count() - now());
    // With the last failure at 10 000 and a 4 s wait, a now of 12 500 leaves 1 500. A clock moved
    // back to 5 000 would give 9 000, which is clamped to 4 000.
    return std::clamp(left, std::chrono::milliseconds(0), wait);
}

int TAttemptGuard::failures(const QString& subject) const {
    return recordOf(*m_place, subject).failures;
}

void TAttemptGuard::recordFailure(const QString& subject) {
    guarded(*m_place, [&] {
        const std::unique_ptr<Connection> file = m_place->openForWriting();
        CreateAttemptsTable(*file);
        RecordAttemptFailure(*file, subject, now());
    });
}

void TAttemptGuard::recordSuccess(const QString& subject) {
    // With nothing to clear, skipping the write keeps a success from creating the file or opening
    // a write connection.
    if (recordOf(*m_place, subject).failures == 0)
        return;
    guarded(*m_place, [&] {
        const std::unique_ptr<Connection> file = m_place->openForWriting();
        ClearAttempts(*file, subject);
    });
}

void CreateOwnerOnlyFile(const QString& fileName) {
    if (QFileInfo::exists(fileName))
        return;
    // A NewOnly open fails if the file appeared since the check above; the file then exists, so
    // nothing is thrown.
    QFile file(fileName);
    // Created with these rights, so there is no moment when others may read it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        !QFileInfo::exists(fileName))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2")
                        .arg(fileName, file.errorString()));
}

} // namespace brl
