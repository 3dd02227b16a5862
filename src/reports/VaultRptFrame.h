#pragma once

#include "toolkit/ReportDefinition.h"

#include <QStringList>

#include <memory>

class QWidget;

namespace brl {

class TDM1;

// The page every vault report shares: US Letter, portrait, Arial 10, the given margins, and a
// page footer with a rule along its top edge and the printing date and time at its left (on the
// last page too). With `pageNumberInFooter` the footer also carries "Page n" at its right.
// The footer's elements are named "printed" and "page".
void FrameVaultReport(Report& report, const QString& title, double margin, bool pageNumberInFooter);

// The title alone, centred in Arial 18 on the first page ("title" band and element).
Band& VaultTitleBand(Report& report, double height = 12);

// A page header on every page: the title centred in Arial 18 and "Page n" at its right
// ("pageHeader" band; elements "title" and "page"). The report adds what goes under the title
// and ends the band with VaultHeaderRule.
Band& VaultPageHeader(Report& report);
// A rule across the band at its foot; the band takes the given height.
void VaultHeaderRule(const Report& report, Band& band, double height);

// A text cell of a report's line that shows a field's value, named after the column heading
// over it, so the detail rows saved as CSV are headed like the printed columns.
ReportElement& column(Band& band, const QRectF& rect, const QString& heading, const QString& field);

// The parts common to the eight vault reports: the definition, the series the next run covers
// (empty: all), and the way to preview or print one run. Each report reads its own rows.
class TVaultReport : public ReportDefinition {
public:
    explicit TVaultReport(TDM1& dm);
    virtual ~TVaultReport();
    TVaultReport(const TVaultReport&) = delete;
    TVaultReport& operator=(const TVaultReport&) = delete;

    // The series filter of the next runs: descriptions, bound as values.
    void setSeries(QStringList series) { m_series = std::move(series); }
    const QStringList& series() const { return m_series; }

    // One run: the definition as it stands and its rows, read afresh when the run opens them.
    ReportJob job() const;
    // Opens the preview (modal) on a fresh run.
    void preview(QWidget* parent = nullptr) const;
    // Prints one copy on the default printer.
    void print(QWidget* parent = nullptr) const;

protected:
    virtual RowOpener rows() const = 0;

    TDM1& m_dm;

private:
    QStringList m_series;
};

// Titles, as the reports print them.
namespace VaultTitles {
inline const QString Levels = QStringLiteral("Agency Inventory Levels");
inline const QString Shipping = QStringLiteral("Qel Agency In-Transit Inventory");
inline const QString Detail = QStringLiteral("Vault Inventory Detail Status");
inline const QString Summary = QStringLiteral("Vault Inventory Summary");
inline const QString InVault = QStringLiteral("Vault Inventory");
inline const QString Quarterly = QStringLiteral("Vault Quarterly Inventory Report");
inline const QString Returns = QStringLiteral("Vault Inventory Return Report");
inline const QString VaultReturns = QStringLiteral("Vault Return Inventory");
} // namespace VaultTitles

} // namespace brl
