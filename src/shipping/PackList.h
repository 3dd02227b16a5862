#pragma once

#include "toolkit/ReportDefinition.h"

#include <QSet>

#include <memory>
#include <optional>

namespace brl {

// The dealer packing list: one list per dealer, each starting a page, over the rows of
// packingListRows (PackListQueries.h): the dealer's ship-to address beside the agency's, a line
// per group (quantity, series, first and last serial, purchase order, boxes to initial), and the
// lines to sign for receipt. The headings repeat on the pages a long list runs over. Nothing
// prints without rows. With barcodes, each group's line carries the Code 128 of its first and
// of its last serial under them.
class TrptPackList : public ReportDefinition {
public:
    static const QString Title;
    static const QString UncheckedNote;

    explicit TrptPackList(bool barcodes = true);

    // The dealers whose shipment was checked by scanning before it was sealed. Once set, the
    // list of any other dealer says on its last line that it was not checked.
    void setCheckedDealers(const QSet<qint64>& dealerIds);

private:
    std::shared_ptr<std::optional<QSet<qint64>>> m_checked;
};

} // namespace brl
