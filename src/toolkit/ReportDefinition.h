#pragma once

#include "toolkit/ReportOutput.h"

#include <memory>

class QWidget;

namespace brl {

// What every report class is: a definition built once by its constructor, run over rows any
// number of times. Copies share the definition.
class ReportDefinition {
public:
    std::shared_ptr<const Report> report() const { return m_report; }
    const QString& title() const { return m_report->title; }
    // One run over the rows, which the run opens afresh (preview, each copy, a PDF).
    ReportJob job(RowOpener rows) const { return ReportJob{m_report, std::move(rows), {}}; }
    // The on-screen preview (modal), printed from there.
    void preview(RowOpener rows, QWidget* parent = nullptr) const;
    // One copy on the default printer, without a preview; true when it was printed.
    bool print(RowOpener rows, QWidget* parent = nullptr) const;

protected:
    ReportDefinition() = default;
    ~ReportDefinition() = default;
    ReportDefinition(const ReportDefinition&) = default;
    ReportDefinition& operator=(const ReportDefinition&) = default;

    // The definition the constructor of the report builds.
    std::shared_ptr<Report> m_report = std::make_shared<Report>();
};

} // namespace brl
