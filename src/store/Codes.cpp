/*
 * Maps item-status letters and history-action letters to display names through two constant
 * tables. Each table's names are built as QStrings once, on first use, and looked up by the code's
 * first character. ActionFor picks the action letter that a status change records.
 */
#include "store/Codes.h"

#include <array>

namespace brl {

namespace {

struct Code {
    char letter;
    const char* name;
};

constexpr Code statusNames[] = {
    {'A', "Available"}, {'B', "Vault Rtrn"},  {'C', "Pending Damaged"}, {'D', "Damaged"},
    {'G', "Shipped"},   {'K', "Skipped"},     {'M', "Missing"},         {'N', "Unavailable"},
    {'P', "Pending"},   {'Q', "Pending Returned"}, {'R', "Returned"},   {'S', "On Hand"},
    {'T', "Transmitted"}, {'U', "Unassigned"}, {'V', "Reserved"},       {'X', "Voided"},
    {'1', "Printed"},   {'2', "Validated Void"}, {'3', "Non-Validated Void"},
};

constexpr Code actionNames[] = {
    {'A', "Added"},    {'D', "Damaged"},  {'F', "Found"}, {'G', "Shipped"}, {'L', "Lost"},
    {'M', "Moved"},    {'P', "Not Rcvd"}, {'R', "Returned"}, {'T', "Used"}, {'V', "Reserved"},
};

// The names as shared texts, made once: grids and reports name a status on every row.
template <size_t N>
std::array<QString, N> namesOf(const Code (&codes)[N]) {
    std::array<QString, N> names;
    for (size_t i = 0; i < N; ++i)
        names[i] = QLatin1String(codes[i].name);
    return names;
}

template <size_t N>
const QString* sharedName(const Code (&codes)[N], const std::array<QString, N>& names,
                          QChar letter) {
    // A linear scan in table order that compares only the single letter given.
    for (size_t i = 0; i < N; ++i)
        if (letter == QLatin1Char(codes[i].letter))
            return &names[i];
    return nullptr;
}

} // namespace

QString StatusName(const QString& code) {
    if (code.isEmpty())
        return {};
    // This function-local static is built on the first call and then shared. Only the code's first
    // character is looked up, so "AB" is named "Available".
    static const auto names = namesOf(statusNames);
    if (const QString* name = sharedName(statusNames, names, code.front()))
        return *name;
    // An unknown letter keeps the whole code visible; for example, "Z" gives "IvStat ? Z".
    return QStringLiteral("IvStat ? ") + code;
}

QString ActionName(const QString& code) {
    if (code.isEmpty())
        return {};
    static const auto names = namesOf(actionNames);
    const QString* name = sharedName(actionNames, names, code.front());
    // Unlike a status, an unknown action gives empty text.
    return name ? *name : QString();
}

QString ActionFor(const QString& oldStatus, const QString& newStatus) {
    if (newStatus.isEmpty())
        return {};
    switch (newStatus.front().unicode()) {
    case 'A':
        // A return to A from a status starting with M records F (found); a return from any other
        // status records A.
        return oldStatus.startsWith(QLatin1Char('M')) ? QStringLiteral("F") : QStringLiteral("A");
    case 'D':
        return QStringLiteral("D");
    case 'G':
        return QStringLiteral("G");
    case 'M':
        return QStringLiteral("L");
    case 'R':
        return QStringLiteral("R");
    case 'S':
    // S and T both record the action T.
    case 'T':
        return QStringLiteral("T");
    case 'V':
        return QStringLiteral("V");
    // Any other new status, such as P or X, records no action.
    default:
        return {};
    }
}

} // namespace brl
