#pragma once

#include "reports/VaultRptFrame.h"

#include <QDate>

namespace brl {

// "Shipping": the dealer groups still in status G whose packing list was printed before the
// cut-off, by series. With none, one page with the title and the cut-off line prints.
class TrptShipping final : public TVaultReport {
public:
    explicit TrptShipping(TDM1& dm);

    // The cut-off of the next runs; the title band shows it as "SHIPPED BEFORE: mm/dd/yyyy".
    void setCutoff(const QDate& cutoff);
    QDate cutoff() const { return m_cutoff; }

protected:
    RowOpener rows() const override;

private:
    QDate m_cutoff;
    ReportElement* m_cutoffText = nullptr;
};

} // namespace brl
