#pragma once

#include "toolkit/ReportOutput.h"

namespace brl {

// The dealers' shipping labels: a page per row of shippingLabelRows (PackListQueries.h) with
// two identical framed labels (the dealer's id, name, address, schedule and route) in large
// bold type. With no rows it still prints one empty page.
class TrptShipLabel {
public:
    static const QString Title;

    TrptShipLabel();

    std::shared_ptr<const Report> report() const { return m_report; }
    ReportJob job(RowOpener rows) const { return ReportJob{m_report, std::move(rows), {}}; }

private:
    std::shared_ptr<Report> m_report;
};

} // namespace brl
