/*
 * Both entry points build a fresh job over the given rows; print asks printReport for one copy
 * without a preview.
 */
#include "toolkit/ReportDefinition.h"

#include "toolkit/ReportPreview.h"

namespace brl {

void ReportDefinition::preview(RowOpener rows, QWidget* parent) const {
    ReportPreview::preview(job(std::move(rows)), parent);
}

bool ReportDefinition::print(RowOpener rows, QWidget* parent) const {
    return printReport(job(std::move(rows)), 1, false, parent);
}

} // namespace brl
