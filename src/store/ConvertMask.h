#pragma once

#include <QString>

namespace brl {

// A series' serial mask made concrete for one serial: each "x" and "e" within the serial's
// length becomes "9" over a digit and "a" over anything else; the result is cut to the serial's
// length. "AAAxxxx" against "BCD1234" gives "AAA9999".
QString ConvertMask(const QString& serial, const QString& mask);

} // namespace brl
