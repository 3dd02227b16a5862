#pragma once

#include "reports/VaultRptFrame.h"

namespace brl {

// "Detail": every item of every received range with its status, by series. The heading band
// of each page names the series of the page's first line. Prints nothing without items.
class TrptVaultDtl final : public TVaultReport {
public:
    explicit TrptVaultDtl(TDM1& dm);
    // Rows per read of the item table (a page of the report holds about fifty lines).
    void setReadSize(int rows) { m_readSize = rows; }

protected:
    RowOpener rows() const override;

private:
    int m_readSize = 500;
};

} // namespace brl
