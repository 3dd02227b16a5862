#pragma once

#include "toolkit/ReportDefinition.h"

namespace brl {

// The DMV return shipping list, "Packing List": for each DMV office, on a page of its own, the
// office as the addressee ("Ship To:"), the agency's address as the sender, the batch number,
// one ruled line per run of the batch (quantity, description, first and last serial, boxes
// for "Packed By" and "Received By") and the lines to sign on receipt. Rows as
// ShippingListRows gives them; nothing prints for no rows. With barcodes, each run's line
// carries the Code 128 of its first and of its last serial under them.
class TrptShpList : public ReportDefinition {
public:
    static const QString Title;

    explicit TrptShpList(bool barcodes = true);
};

} // namespace brl
