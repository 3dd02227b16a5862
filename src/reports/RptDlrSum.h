#pragma once

#include "toolkit/ReportOutput.h"

class QWidget;

namespace brl {

// "Dealer Inventory Summary": for each dealer (a black band with its name and the column
// headings under it) one line per group: series, received date, serial range, used (count less
// available), on hand and total. Rows as dealerSummaryRows gives them; a dealer without rows
// gets no band. No rows, no pages.
class TrptDlrSummary {
public:
    static const QString Title;

    TrptDlrSummary();

    std::shared_ptr<const Report> report() const { return m_report; }
    ReportJob job(RowOpener rows) const { return ReportJob{m_report, std::move(rows), {}}; }

private:
    std::shared_ptr<Report> m_report;
};

} // namespace brl
