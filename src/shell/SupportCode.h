#pragma once

#include <QDate>
#include <QString>

namespace brl {

class TQelRegistry;

// The support constants of one machine: two rules, each a factor and an addend, kept in the
// machine settings under "\Software\Qel\Support" (KelpFactor, KelpAddend, ClerkFactor,
// ClerkAddend) with the defaults below when missing.
struct SupportConstants {
    int kelpFactor = 37;
    int kelpAddend = 2719;
    int clerkFactor = 53;
    int clerkAddend = 4158;

    static SupportConstants read(const TQelRegistry& registry);
};

inline constexpr auto SupportKeyPath = "\\Software\\Qel\\Support";
inline constexpr auto ServiceClerkId = "KELP";

// The day's support code, 0 to 9999, from the tens and units digits of the month (M1 M2) and
// the day (D1 D2):
//   user id "KELP": the number D2 M1 D1 M2 times kelpFactor plus kelpAddend, modulo 10000;
//   any other id:   the number M2 D1 M1 D2 times clerkFactor plus clerkAddend, modulo 10000.
int DailySupportCode(const QDate& date, const QString& userId, const SupportConstants& constants);

} // namespace brl
