#pragma once

#include "toolkit/ReportOutput.h"

#include <QStringList>

class QWidget;

namespace brl {

// The outstanding orders report: one line per order line still owed to a dealer, in the order
// the rows come. Each row carries the fields
//   DealerName     the dealer's name
//   IvDescription  the series ordered
//   OrderQty       how many were ordered
//   ShipQty        how many were shipped (empty when none)
//   BackOrdered    how many are still to ship
// With no rows it still prints one page with the title and the headings.
class TBackOrderRpt {
public:
    static const QString Title;
    static const QStringList Fields;

    TBackOrderRpt();

    std::shared_ptr<const Report> report() const { return m_report; }
    ReportJob job(RowOpener rows) const;
    // Opens the preview (modal); the rows are read afresh for each run and let go after it.
    void preview(RowOpener rows, QWidget* parent = nullptr) const;

private:
    std::shared_ptr<Report> m_report;
};

} // namespace brl
