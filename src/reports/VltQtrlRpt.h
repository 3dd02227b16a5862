#pragma once

#include "reports/VaultRptFrame.h"

#include <QDate>

namespace brl {

// "Quarterly": the ranges received between two dates with what is on hand, issued, missing,
// damaged and returned of each, by series. Prints nothing without such ranges.
class TrptVaultQtrl final : public TVaultReport {
public:
    explicit TrptVaultQtrl(TDM1& dm);

    // The dates of the next runs (both included); the page header shows them.
    void setDates(const QDate& from, const QDate& to);

protected:
    RowOpener rows() const override;

private:
    QDate m_from, m_to;
    ReportElement* m_range = nullptr;
};

// "From " + from + " Through " + to, as the quarterly and returns reports head their pages.
QString dateRangeLine(const QDate& from, const QDate& to);

} // namespace brl
