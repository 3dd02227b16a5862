#pragma once

#include "toolkit/ReportDefinition.h"

namespace brl {

// "Dealer Inventory Detail Status": for each dealer a black band with its name, the column
// headings when its first group holds items, then each group (series, received date, serial
// range, count) with the lines of its items of the chosen statuses (serial and status name).
// Rows as dealerDetailRows gives them. No rows, no pages.
class TrptDlrDetail : public ReportDefinition {
public:
    static const QString Title;

    TrptDlrDetail();
};

} // namespace brl
