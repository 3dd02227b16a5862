#pragma once

#include "maintenance/core/TableImport.h"
#include "toolkit/ReportDefinition.h"

class QWidget;

namespace brl {

// "Import of Paradox Tables": what an import did, one line each, under section headings: the
// source and outcome, the rows read, written and refused per table, every refused record with
// its reason, the cross-checks with their mismatches, and remarks on the files. Previewed,
// printed, saved as PDF and its lines as CSV.
class TrptTableImport : public ReportDefinition {
public:
    static const QString Title;

    TrptTableImport();

    // The report of one result (copied: the job outlives the caller's result).
    ReportJob job(const ImportResult& result) const;
    void preview(const ImportResult& result, QWidget* parent = nullptr) const;
};

// The report's lines: Section, Subject, Read, Written, Refused, Detail.
std::vector<QVariantList> importReportLines(const ImportResult& result);
QStringList importReportFields();

} // namespace brl
