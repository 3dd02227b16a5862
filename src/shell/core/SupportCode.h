#pragma once

#include "shell/core/AttemptGuard.h"
#include "shell/core/QelRegistry.h"

#include <QDate>
#include <QString>

#include <chrono>

namespace brl {

// The support constants of one machine: two rules, each a factor and an addend, kept under
// "\Software\Qel\Support" (KelpFactor, KelpAddend, ClerkFactor, ClerkAddend) with the
// defaults below when missing.
struct SupportConstants {
    int kelpFactor = 37;
    int kelpAddend = 2719;
    int clerkFactor = 53;
    int clerkAddend = 4158;

    // Each value from the system-wide settings file when it has it, otherwise from the machine
    // settings. Reads only. A value that is not a whole number, a negative one, a factor not
    // prime to 10, or a factor of 1 with an addend of 0 (the code would be the date itself) is
    // reported in the error log and its rule's default used instead.
    static SupportConstants read(const TQelRegistry& machine,
                                 const QString& systemFile = QLatin1String(SystemSettingsFile));
};

inline constexpr auto SupportKeyPath = "\\Software\\Qel\\Support";
inline constexpr auto ServiceClerkId = "KELP";

// The day's support code, 0 to 9999, from the tens and units digits of the month (M1 M2) and
// the day (D1 D2):
//   user id "KELP": the number D2 M1 D1 M2 times kelpFactor plus kelpAddend, modulo 10000;
//   any other id:   the number M2 D1 M1 D2 times clerkFactor plus clerkAddend, modulo 10000.
int DailySupportCode(const QDate& date, const QString& userId, const SupportConstants& constants);

// The attempts guard's subject for support codes: one count whatever id is typed, since the id
// is free to choose.
inline constexpr auto SupportCodeSubject = "support code";

enum class SupportOutcome { Accepted, Refused, MustWait };
struct SupportAttempt {
    SupportOutcome outcome;
    std::chrono::milliseconds wait; // before the next support code may be tried
};

// One try of the support code: refused unchecked (MustWait) while the guard says to wait after
// failures; otherwise valid only when every character is a digit and the number is the day's
// code for supportId. Counts the failure or clears the count and writes a security log line
// naming the logged-on clerk, the support id typed and what it unlocks (purpose), never the
// code. Changes no clerk id. Throws Error when the attempts file cannot be written.
SupportAttempt TrySupportCode(TAttemptGuard& guard, const SupportConstants& constants,
                              const QDate& today, const QString& loggedOnClerk,
                              const QString& supportId, const QString& typed,
                              const QString& purpose);

} // namespace brl
