#pragma once

#include "toolkit/ReportDefinition.h"

namespace brl {

// The DMV return address labels: one page per DMV office, each with two identical framed
// labels (name, both address lines, city, state and zip in 24-point bold) with a gap between.
// Rows as DmvLabelRows gives them; a page prints even with no rows.
class TrptShipDmvLabel : public ReportDefinition {
public:
    static const QString Title;

    TrptShipDmvLabel();
};

} // namespace brl
