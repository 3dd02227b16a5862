/*
 * Tests serials against a series' templates, counts them forward and orders them. Counting works
 * on a copy cut to SerialLength: countingPositions picks the characters that change, least
 * significant first, and stepForward adds one with carry. count repeats that step and either keeps
 * a wrapped serial (AddToSerial) or reports the overflow (AddToSerialWithin). Ordering compares a
 * key of letters followed by digits.
 */
#include "inventory/core/Serials.h"

#include <QList>

namespace brl {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isUpperLetter(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

// The counting positions of a converted mask within a serial of `length` characters (0-based),
// least significant first: every digit position from the right, then every letter position
// from the right; position 0 never counts.
QList<int> countingPositions(const QString& convertedMask, int length) {
    QList<int> positions;
    // Only positions held by both the serial and the mask count. With mask "a9a99" and a
    // 5-character serial, the list is 4, 3, 1, then the letter at 2; position 0 is left out.
    const int last = std::min(length, static_cast<int>(convertedMask.size())) - 1;
    for (const QChar kind : {QLatin1Char('9'), QLatin1Char('a')})
        for (int i = last; i >= 1; --i)
            if (convertedMask.at(i) == kind)
                positions << i;
    return positions;
}

QChar skipIOQ(QChar c) {
    // Only carries pass through here, so the first increment of a letter position can still land
    // on I, O or Q.
    if (c == QLatin1Char('I') || c == QLatin1Char('O') || c == QLatin1Char('Q'))
        return QChar(c.unicode() + 1);
    return c;
}

// One step forward; false when the carry leaves the most significant position.
bool stepForward(QString& serial, const QList<int>& positions) {
    QChar& first = serial[positions.front()];
    first = QChar(first.unicode() + 1);
    for (qsizetype p = 0; p < positions.size(); ++p) {
        QChar& c = serial[positions.at(p)];
        // '9' + 1 and 'Z' + 1 are the characters just past each range. For "AH9" over mask "aa9",
        // position 2 becomes 0 and the carry turns H into I, skipped to J, giving "AJ0".
        if (c == QLatin1Char('9' + 1))
            c = QLatin1Char('0');
        else if (c == QLatin1Char('Z' + 1))
            c = QLatin1Char('A');
        else
            return true;
        // The carry off the last listed position is dropped after the wrap, so the serial has
        // already rolled over: "A99" over mask "a99" becomes "A00".
        if (p + 1 == positions.size())
            return false;
        QChar& next = serial[positions.at(p + 1)];
        next = skipIOQ(QChar(next.unicode() + 1));
    }
    return true;
}

std::optional<QString> count(const QString& serial, const QString& convertedMask, int steps,
                             bool stopAtOverflow) {
    QString result = serial.left(SerialLength);
    const QList<int> positions = countingPositions(convertedMask, static_cast<int>(result.size()));
    // Without counting positions every step would change nothing, so the cut serial comes back as
    // it is.
    if (positions.isEmpty())
        return result;
    for (int i = 0; i < steps; ++i)
        if (!stepForward(result, positions) && stopAtOverflow)
            return std::nullopt;
    return result;
}

QString sortKey(const QString& serial) {
    QString letters, digits;
    // For example, "1A2B" gives the key "AB12".
    for (const QChar c : serial.left(SerialLength)) {
        if (isUpperLetter(c))
            letters += c;
        else if (isDigit(c))
            digits += c;
    }
    return letters + digits;
}

} // namespace

bool SerialFitsTemplate(const QString& serial, const QString& beginTemplate,
                        const QString& endTemplate, const QString& tagType) {
    const QString s = serial.left(SerialLength);
    const bool tagA = tagType == QLatin1String("A");
    if (tagA && (s.contains(QLatin1Char('I')) || s.contains(QLatin1Char('Q'))))
        return false;
    if (s.contains(QLatin1Char(' ')))
        return false;
    // Template "A999e" admits 5 characters, or 4 with its one "e" position left off; any other
    // length fails.
    if (s.size() != beginTemplate.size() &&
        s.size() + beginTemplate.count(QLatin1Char('e')) != beginTemplate.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar b = beginTemplate.at(i);
        const QChar c = s.at(i);
        if (isUpperLetter(b)) {
            // A shorter end template refuses the serial at any letter position it does not cover.
            if (i >= endTemplate.size() || c < b || c > endTemplate.at(i))
                return false;
        } else if (i == 0 && tagA) {
            if (c != b)
                return false;
        } else if (b == QLatin1Char('9')) {
            if (!isDigit(c))
                return false;
        } else if (b == QLatin1Char('a')) {
            if (!isUpperLetter(c))
                return false;
        }
    }
    return true;
}

QString AddToSerial(const QString& serial, const QString& convertedMask, int steps) {
    // count returns nothing only when stopAtOverflow is set, so a value is always present here.
    return *count(serial, convertedMask, steps, false);
}

std::optional<QString> AddToSerialWithin(const QString& serial, const QString& convertedMask,
                                         int steps) {
    return count(serial, convertedMask, steps, true);
}

int CompareSerials(const QString& a, const QString& b) {
    const QString ka = sortKey(a);
    const QString kb = sortKey(b);
    // Keys hold only A-Z and 0-9, so comparing UTF-16 code units is the byte order.
    return ka.compare(kb, Qt::CaseSensitive) < 0 ? -1 : (ka == kb ? 0 : 1);
}

} // namespace brl
