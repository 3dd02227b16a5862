#pragma once

#include "toolkit/ReportOutput.h"

namespace brl {

// The DMV return address labels: one page per DMV office, each with two identical framed
// labels (name, both address lines, city, state and zip in 24-point bold) with a gap between.
// Rows as DmvLabelRows gives them; a page prints even with no rows.
class TrptShipDmvLabel {
public:
    static const QString Title;

    TrptShipDmvLabel();

    std::shared_ptr<const Report> report() const { return m_report; }
    ReportJob job(RowOpener rows) const { return ReportJob{m_report, std::move(rows), {}}; }

private:
    std::shared_ptr<Report> m_report;
};

} // namespace brl
