#pragma once

#include "reports/VaultRptFrame.h"

#include <QDate>

namespace brl {

// "Returns": the serials of class A plates returned or pending return between two dates,
// eight to a line in Courier New; the last page's footer gives the total. Made afresh for each
// request, so its counts always start at nought. Prints nothing without such items.
class TrptVaultRtn final : public TVaultReport {
public:
    TrptVaultRtn(TDM1& dm, const QDate& from, const QDate& to);

    // Rows read by the last run so far: once it has printed, the total returned.
    int rowsSeen() const { return *m_seen; }

protected:
    RowOpener rows() const override;

private:
    QDate m_from, m_to;
    std::shared_ptr<int> m_seen = std::make_shared<int>(0);
};

} // namespace brl
