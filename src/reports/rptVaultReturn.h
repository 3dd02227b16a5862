#pragma once

#include "reports/VaultRptFrame.h"

namespace brl {

// "Vault Returns": the items dealers have sent back to the vault (status B), with the
// returning dealer's name. With none, one page with the title and the headings prints.
class TrptVaultReturns final : public TVaultReport {
public:
    explicit TrptVaultReturns(TDM1& dm);

protected:
    RowOpener rows() const override;
};

} // namespace brl
