/*
 * Fills each x or e of a serial mask with 9 over a digit and a over anything else.
 */
#include "store/ConvertMask.h"

namespace brl {

QString ConvertMask(const QString& serial, const QString& mask) {
    QString result = mask;
    const qsizetype n = std::min(result.size(), serial.size());
    for (qsizetype p = 0; p < n; ++p) {
        const QChar m = result.at(p);
        if (m != QLatin1Char('x') && m != QLatin1Char('e'))
            continue;
        const QChar s = serial.at(p);
        const bool digit = s >= QLatin1Char('0') && s <= QLatin1Char('9');
        result[p] = digit ? QLatin1Char('9') : QLatin1Char('a');
    }
    // A mask shorter than the serial is returned whole: "xx" against "A12" gives "a9".
    return result.left(serial.size());
}

} // namespace brl
