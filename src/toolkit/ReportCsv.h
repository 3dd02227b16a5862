#pragma once

#include "toolkit/core/Progress.h"
#include "toolkit/ReportOutput.h"

#include <QList>
#include <QString>

namespace brl {

// A column of a report's rows as a CSV file: one text element of the detail band that shows
// row data (a field or a computed text), headed by the column heading printed above it.
struct ReportCsvColumn {
    QString title;
    const ReportElement* element = nullptr;
};

// The detail band's field and computed elements in the order the report defines them. Each is
// headed by the fixed text of the column header band that stands most over it; without one,
// by its field (or element) name.
QList<ReportCsvColumn> reportCsvColumns(const Report& report);

// The report's detail rows, read afresh, as a CSV file (see CsvWriter): the values alone, as
// the report shows them, without the prefixes printed before them; the report's own csvColumns
// when it gives them. A row whose detail band its hook suppresses is no detail row and is left
// out. Returns the number of rows.
// Throws Error when the file cannot be written or the rows lack a field the report shows
// (checkReportFields), and Cancelled when the progress answers false;
// either way the target is left as it was.
qint64 writeReportCsv(const ReportJob& job, const QString& path,
                      const Progress& progress = noProgress());

} // namespace brl
