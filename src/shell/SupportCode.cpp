/*
 * Reads the four support constants from the machine settings, replacing unusable values with the
 * defaults, and computes the day's support code from the date, the user id and those constants.
 */
#include "shell/SupportCode.h"

#include "shell/QelRegistry.h"

namespace brl {

namespace {

// Only a factor prime to 10 gives each day of the year its own code.
int usableFactor(qlonglong value, int fallback) {
    const qlonglong f = value % 10000;
    // Uses only the last four digits: 10037 gives 37, which is kept, while 10 is even and gives
    // the fallback.
    return f <= 0 || f % 2 == 0 || f % 5 == 0 ? fallback : static_cast<int>(f);
}

int usableAddend(qlonglong value, int fallback) {
    // A negative value gives the fallback; otherwise the last four digits are used, so 12345 gives
    // 2345.
    return value < 0 ? fallback : static_cast<int>(value % 10000);
}

} // namespace

SupportConstants SupportConstants::read(const TQelRegistry& registry) {
    const SupportConstants defaults;
    const QString key = QLatin1String(SupportKeyPath);
    auto number = [&](const char* name, int fallback) {
        return registry.ReadSetting(QLatin1String(name), SettingKind::Integer, key, fallback)
            .toLongLong();
    };
    SupportConstants c;
    c.kelpFactor = usableFactor(number("KelpFactor", defaults.kelpFactor), defaults.kelpFactor);
    c.kelpAddend = usableAddend(number("KelpAddend", defaults.kelpAddend), defaults.kelpAddend);
    c.clerkFactor = usableFactor(number("ClerkFactor", defaults.clerkFactor), defaults.clerkFactor);
    c.clerkAddend = usableAddend(number("ClerkAddend", defaults.clerkAddend), defaults.clerkAddend);
    return c;
}

int DailySupportCode(const QDate& date, const QString& userId, const SupportConstants& constants) {
    const int m1 = date.month() / 10, m2 = date.month() % 10;
    const int d1 = date.day() / 10, d2 = date.day() % 10;
    if (userId == QLatin1String(ServiceClerkId)) {
        // For "KELP" on 25 March, m1=0, m2=3, d1=2, d2=5, so n=5023; with the defaults,
        // 5023*37+2719 = 188570, which gives 8570.
        const int n = d2 * 1000 + m1 * 100 + d1 * 10 + m2;
        return (n * constants.kelpFactor + constants.kelpAddend) % 10000;
    }
    const int n = m2 * 1000 + d1 * 100 + m1 * 10 + d2;
    return (n * constants.clerkFactor + constants.clerkAddend) % 10000;
}

} // namespace brl
