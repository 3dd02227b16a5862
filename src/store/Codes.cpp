#include "store/Codes.h"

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

template <size_t N>
const char* lookup(const Code (&codes)[N], QChar letter) {
    for (const Code& c : codes)
        if (letter == QLatin1Char(c.letter))
            return c.name;
    return nullptr;
}

} // namespace

QString StatusName(const QString& code) {
    if (code.isEmpty())
        return {};
    if (const char* name = lookup(statusNames, code.front()))
        return QLatin1String(name);
    return QStringLiteral("IvStat ? ") + code;
}

QString ActionName(const QString& code) {
    if (code.isEmpty())
        return {};
    const char* name = lookup(actionNames, code.front());
    return name ? QLatin1String(name) : QString();
}

QString ActionFor(const QString& oldStatus, const QString& newStatus) {
    if (newStatus.isEmpty())
        return {};
    switch (newStatus.front().unicode()) {
    case 'A':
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
    case 'T':
        return QStringLiteral("T");
    case 'V':
        return QStringLiteral("V");
    default:
        return {};
    }
}

} // namespace brl
