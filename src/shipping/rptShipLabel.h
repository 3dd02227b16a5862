#pragma once

#include "toolkit/ReportDefinition.h"

namespace brl {

// The dealers' shipping labels: a page per row of shippingLabelRows (PackListQueries.h) with
// two identical framed labels (the dealer's id, name, address, schedule and route) in large
// bold type. With no rows it still prints one empty page.
class TrptShipLabel : public ReportDefinition {
public:
    static const QString Title;

    TrptShipLabel();
};

} // namespace brl
