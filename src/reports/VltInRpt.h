#pragma once

#include "reports/VaultRptFrame.h"

namespace brl {

// "In Vault": the vault's count sheet. One block per received range that still has available
// items: the series on a silver band, then the first and last available serial, the range's
// available count, a box to tick and room to write the count found. With no such range, one
// page with the title and the headings prints. With barcodes, the Code 128 of the first and of
// the last serial print under the range's serials.
class TrptInVault final : public TVaultReport {
public:
    explicit TrptInVault(TDM1& dm, bool barcodes = true);

protected:
    RowOpener rows() const override;
};

} // namespace brl
