/*
 * Reads a machine's support-code constants and checks a typed support password against the day's
 * code. SupportConstants::read hands each rule name to RuleReader, which looks each value up in
 * the system settings file before the machine settings, reports unusable values to the error log
 * and keeps the defaults for them. DailySupportCode rearranges the date's digits and applies one
 * rule. TrySupportCode consults the attempts guard first, then compares, records success or
 * failure with the guard and writes one security log line in every case.
 */
#include "shell/core/SupportCode.h"

#include "toolkit/core/AutoLog.h"
#include "shell/core/SecurityLog.h"
#include "toolkit/core/WorkingDirs.h"
#include "toolkit/core/Error.h"

#include <QRegularExpression>

#include <optional>

namespace brl {

namespace {

// A failure to write the error log is ignored, so a bad constant never stops the read.
void reportConstant(const QString& text) {
    // Support finds it in the error log; the dialog itself keeps working with the default.
    try {
        TAutoLog(QStringLiteral("Error.log"), workingDirs().LogsDir)
            .AppendLogLine(QStringLiteral("\"Support constants: %1\"").arg(text));
    } catch (const Error&) {
    }
}

// One rule's factor and addend as stored; the defaults where a value is missing or unusable.
struct RuleReader {
    const TQelRegistry& machine;
    const TQelRegistry& system;

    // Returns nothing when neither file has the name, or when the text is not a whole number of 0
    // or more; from remembers which file gave the text so the report can name it.
    std::optional<qlonglong> number(const QString& name) const {
        const TQelRegistry* from = &system;
        std::optional<QString> text = system.ReadText(name, QLatin1String(SupportKeyPath));
        if (!text) {
            from = &machine;
            text = machine.ReadText(name, QLatin1String(SupportKeyPath));
        }
        if (!text)
            return std::nullopt;
        bool ok = false;
        // Surrounding spaces are dropped first; "-5" is rejected by the value >= 0 test, and "1.5"
        // or "abc" by ok.
        const qlonglong value = text->trimmed().toLongLong(&ok);
        if (ok && value >= 0)
            return value;
        // The value itself is not written: it may be close to the agency's real constant.
        reportConstant(QStringLiteral("%1 in %2 is not a whole number of 0 or more; the default "
                                      "is used.")
                           .arg(name, from->settingsFile()));
        return std::nullopt;
    }

    void read(const QString& rule, int& factor, int& addend) const {
        // The defaults are the struct's initial values passed in by reference, kept so the check
        // below can restore both.
        const int defaultFactor = factor;
        const int defaultAddend = addend;
        const QString factorName = rule + QLatin1String("Factor");
        const QString addendName = rule + QLatin1String("Addend");
        if (const auto f = number(factorName)) {
            // Only the last four digits count, e.g. 10037 is used as 37; a rejected factor leaves
            // the default in place while the addend is still read.
            const qlonglong usable = *f % 10000;
            // Only a factor prime to 10 gives each day of the year its own code.
            if (usable % 2 == 0 || usable % 5 == 0)
                reportConstant(QStringLiteral("%1 is not prime to 10; the default is used.")
                                   .arg(factorName));
            else
                factor = static_cast<int>(usable);
        }
        // Any addend of 0 or more is accepted, reduced the same way, e.g. 12345 becomes 2345.
        if (const auto a = number(addendName))
            addend = static_cast<int>(*a % 10000);
        // Checked after both reads, so a factor of 1 combined with an addend of 0 resets both
        // values of the rule, not just one.
        if (factor == 1 && addend == 0) {
            reportConstant(QStringLiteral("%1 1 with %2 0 makes the date itself the code; the "
                                          "defaults are used.")
                               .arg(factorName, addendName));
            factor = defaultFactor;
            addend = defaultAddend;
        }
    }
};

} // namespace

SupportConstants SupportConstants::read(const TQelRegistry& machine, const QString& systemFile) {
    // The system file is opened afresh on each read; machine is the caller's own settings.
    const TQelRegistry system(systemFile);
    const RuleReader reader{machine, system};
    SupportConstants c;
    reader.read(QStringLiteral("Kelp"), c.kelpFactor, c.kelpAddend);
    reader.read(QStringLiteral("Clerk"), c.clerkFactor, c.clerkAddend);
    return c;
}

int DailySupportCode(const QDate& date, const QString& userId, const SupportConstants& constants) {
    // Tens and units digits, e.g. month 3 and day 7 give m1 0, m2 3, d1 0, d2 7.
    const int m1 = date.month() / 10, m2 = date.month() % 10;
    const int d1 = date.day() / 10, d2 = date.day() % 10;
    if (userId == QLatin1String(ServiceClerkId)) {
        // For that date "KELP" gives n = 7*1000 + 0*100 + 0*10 + 3 = 7003; n stays at most 9999
        // and a factor at most 9999, so the product still fits in an int.
        const int n = d2 * 1000 + m1 * 100 + d1 * 10 + m2;
        return (n * constants.kelpFactor + constants.kelpAddend) % 10000;
    }
    // Any other id gives n = 3*1000 + 0*100 + 0*10 + 7 = 3007 for the same date; the id is
    // compared exactly, so "kelp" takes this rule.
    const int n = m2 * 1000 + d1 * 100 + m1 * 10 + d2;
    return (n * constants.clerkFactor + constants.clerkAddend) % 10000;
}

SupportAttempt TrySupportCode(TAttemptGuard& guard, const SupportConstants& constants,
                              const QDate& today, const QString& loggedOnClerk,
                              const QString& supportId, const QString& typed,
                              const QString& purpose) {
    const QString subject = QLatin1String(SupportCodeSubject);
    const QString who = QStringLiteral("clerk %1, support user ID %2, for %3")
                            .arg(securityLogText(loggedOnClerk), securityLogText(supportId),
                                 securityLogText(purpose));
    // While the guard asks for a wait, the typed text is not looked at and no failure is recorded.
    if (const auto wait = guard.remainingWait(subject); wait.count() > 0) {
        LogSecurityEvent(QStringLiteral("Support password refused unchecked, too soon after "
                                        "failures: %1")
                             .arg(who));
        return {SupportOutcome::MustWait, wait};
    }
    // The pattern refuses empty text, spaces and signs before toLongLong sees them; a run of
    // digits too long for a long long makes ok false and counts as a failure.
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    bool ok = digitsOnly.match(typed).hasMatch();
    const long long number = ok ? typed.toLongLong(&ok) : -1;
    // The code is chosen by the support id typed, not by the logged-on clerk; leading zeros are
    // accepted, e.g. "0042" equals 42.
    if (ok && number == DailySupportCode(today, supportId, constants)) {
        guard.recordSuccess(subject);
        LogSecurityEvent(QStringLiteral("Support password accepted: %1").arg(who));
        return {SupportOutcome::Accepted, std::chrono::milliseconds(0)};
    }
    // Every other case, including non-digit text, adds one failure under the single shared
    // subject, and the wait the guard now asks for is returned with Refused.
    guard.recordFailure(subject);
    LogSecurityEvent(QStringLiteral("Support password failed (%1 in a row): %2")
                         .arg(guard.failures(subject))
                         .arg(who));
    return {SupportOutcome::Refused, guard.remainingWait(subject)};
}

} // namespace brl
