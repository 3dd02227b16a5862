#pragma once

#include "reports/VaultRptFrame.h"

namespace brl {

// "Summary": every received range with what is used, in stock and received, by series. Prints
// nothing without ranges.
class TrptVaultSum final : public TVaultReport {
public:
    explicit TrptVaultSum(TDM1& dm);

protected:
    RowOpener rows() const override;
};

} // namespace brl
