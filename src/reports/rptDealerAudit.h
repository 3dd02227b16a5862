#pragma once

#include "toolkit/ReportOutput.h"

class QWidget;

namespace brl {

// "AVAILABLE, MISSING, DAMAGED, SKIPPED INVENTORY REPORT": one line per run of consecutive
// serials of one series and status in the vault (series, received date, range, and the run's
// count under its status), a blank line between series. Rows as dealerAuditRows gives them.
// With no rows it still prints one page with its header and headings.
class TqrDealerAudit {
public:
    static const QString Title;

    TqrDealerAudit();

    std::shared_ptr<const Report> report() const { return m_report; }
    ReportJob job(RowOpener rows) const { return ReportJob{m_report, std::move(rows), {}}; }
    // The on-screen preview (modal), printed from there.
    void preview(RowOpener rows, QWidget* parent = nullptr) const;

private:
    std::shared_ptr<Report> m_report;
};

} // namespace brl
