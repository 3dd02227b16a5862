#pragma once

#include "reports/VaultRptFrame.h"

namespace brl {

// "Levels": per series the stock received, issued and still in stock, one line each. Prints
// nothing when no range has been received.
class TrptStock final : public TVaultReport {
public:
    explicit TrptStock(TDM1& dm);

protected:
    RowOpener rows() const override;
};

} // namespace brl
