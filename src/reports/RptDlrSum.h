#pragma once

#include "toolkit/ReportDefinition.h"

namespace brl {

// "Dealer Inventory Summary": for each dealer (a black band with its name and the column
// headings under it) one line per group: series, received date, serial range, used (count less
// available), on hand and total. Rows as dealerSummaryRows gives them; a dealer without rows
// gets no band. No rows, no pages.
class TrptDlrSummary : public ReportDefinition {
public:
    static const QString Title;

    TrptDlrSummary();
};

} // namespace brl
