#pragma once

#include "toolkit/ReportOutput.h"

namespace brl {

// The dealer packing list: one list per dealer, each starting a page, over the rows of
// packingListRows (PackListQueries.h): the dealer's ship-to address beside the agency's, a line
// per group (quantity, series, first and last serial, purchase order, boxes to initial), and the
// lines to sign for receipt. The headings repeat on the pages a long list runs over. Nothing
// prints without rows.
class TrptPackList {
public:
    static const QString Title;

    TrptPackList();

    std::shared_ptr<const Report> report() const { return m_report; }
    ReportJob job(RowOpener rows) const { return ReportJob{m_report, std::move(rows), {}}; }

private:
    std::shared_ptr<Report> m_report;
};

} // namespace brl
