#pragma once

#include "toolkit/ReportDefinition.h"

namespace brl {

// "AVAILABLE, MISSING, DAMAGED, SKIPPED INVENTORY REPORT": one line per run of consecutive
// serials of one series and status in the vault (series, received date, range, and the run's
// count under its status), a blank line between series. Rows as dealerAuditRows gives them.
// With no rows it still prints one page with its header and headings.
class TqrDealerAudit : public ReportDefinition {
public:
    static const QString Title;

    TqrDealerAudit();
};

} // namespace brl
