#pragma once

#include "toolkit/ReportDefinition.h"

#include <QStringList>

namespace brl {

// The outstanding orders report: one line per order line still owed to a dealer, in the order
// the rows come. Each row carries the fields
//   DealerName     the dealer's name
//   IvDescription  the series ordered
//   OrderQty       how many were ordered
//   ShipQty        how many were shipped (empty when none)
//   BackOrdered    how many are still to ship
// With no rows it still prints one page with the title and the headings.
class TBackOrderRpt : public ReportDefinition {
public:
    static const QString Title;
    static const QStringList Fields;

    TBackOrderRpt();
};

} // namespace brl
