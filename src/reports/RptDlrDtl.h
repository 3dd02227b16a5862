#pragma once

#include "toolkit/ReportOutput.h"

namespace brl {

// "Dealer Inventory Detail Status": for each dealer a black band with its name, the column
// headings when its first group holds items, then each group (series, received date, serial
// range, count) with the lines of its items of the chosen statuses (serial and status name).
// Rows as dealerDetailRows gives them. No rows, no pages.
class TrptDlrDetail {
public:
    static const QString Title;

    TrptDlrDetail();

    std::shared_ptr<const Report> report() const { return m_report; }
    ReportJob job(RowOpener rows) const { return ReportJob{m_report, std::move(rows), {}}; }

private:
    std::shared_ptr<Report> m_report;
};

} // namespace brl
