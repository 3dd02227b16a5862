#pragma once

#include "toolkit/ReportOutput.h"

class QWidget;

namespace brl {

// "Qel Agency Dealer Listing": one line per dealer with its first contact's name, title,
// phone and extension, under bold headings on a silver band. Rows as dealerListRows gives them.
class TrptDlrList {
public:
    static const QString Title;

    TrptDlrList();

    std::shared_ptr<const Report> report() const { return m_report; }
    ReportJob job(RowOpener rows) const { return ReportJob{m_report, std::move(rows), {}}; }
    // The on-screen preview (modal), printed from there.
    void preview(RowOpener rows, QWidget* parent = nullptr) const;

private:
    std::shared_ptr<Report> m_report;
};

} // namespace brl
