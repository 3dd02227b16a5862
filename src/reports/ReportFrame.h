#pragma once

#include "toolkit/Report.h"

#include <QString>

namespace brl {

// The look every list report of the program shares: Letter paper with half-inch margins, the
// title centred in bold, column headings on a silver band, and a page footer with a rule, the
// printing time (after `printedPrefix`) and "Page n". Returns the headings band, named
// "headings", for the report to fill; the report's own line height is `lineHeight` (mm). The
// title is `titlePoints` high: 18 as reports have it, 12 for the history list.
Band& FrameListReport(Report& report, const QString& title, double lineHeight,
                      const QString& printedPrefix = {}, double titlePoints = 18);

} // namespace brl
