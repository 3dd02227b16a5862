#pragma once

#include "toolkit/Report.h"

namespace brl {

// The look of the dealer reports: Letter paper with 10 mm margins, Arial 10, the title centred
// in 18 points on the first page, and a page footer with a rule, the printing date and time at
// the left and "Page n" at the right, on every page. A report without rows has no pages.
void FrameDealerReport(Report& report, const QString& title);

// The black band with the dealer's name in white that heads each dealer.
void DealerNameBand(Band& band);

namespace dealerreport {
inline constexpr double LineH = 5;
inline constexpr double HeadingH = 6;
} // namespace dealerreport

} // namespace brl
