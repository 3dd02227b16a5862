/*
 * Saves a report's detail rows as a CSV file. reportCsvColumns builds columns from the detail
 * band's field and computed text elements, heading each with the column-header label that overlaps
 * it most across the page. writeReportCsv uses those columns unless the report gives its own
 * csvColumns. It writes a title line, then one line for each row that the detail band's hook would
 * let print. The first row read is checked against the report's fields, and the file is committed
 * only after the last row.
 */
#include "toolkit/ReportCsv.h"

#include "toolkit/core/Csv.h"
#include "toolkit/core/Error.h"
#include "toolkit/ReportLayout.h"

#include <algorithm>

namespace brl {

namespace {

// The column header's fixed text that overlaps the element most across the page, if any.
QString headingOver(const Report& report, const ReportElement& element) {
    // Without an enabled column header there is no heading, so the caller falls back to the field
    // or element name.
    if (!report.columnHeader.enabled)
        return {};
    QString best;
    // Starting at 0 means a label must overlap by a positive width, so one that only touches or
    // lies beside the element never wins. Example: a label at 10–40 mm over an element at 30–60 mm
    // overlaps by 10; a label at 35–70 mm overlaps by 25 and wins.
    double bestOverlap = 0;
    for (const ReportElement& label : report.columnHeader.elements) {
        // Only fixed labels count; field, page-number and date texts in the header vary and make
        // no heading.
        if (label.kind != ReportElement::Kind::Text || label.source != TextSource::Fixed)
            continue;
        const double overlap = std::min(label.rect.right(), element.rect.right())
                               - std::max(label.rect.left(), element.rect.left());
        // The comparison is strict, so on a tie the earlier label in the band keeps the column.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = label.text.trimmed();
        }
    }
    return best;
}

QString valueOf(const ReportElement& element, const Row& row) {
    // Only the value is taken, without element.text, so the file leaves out the prefix the page
    // prints; a computed element without a function gives an empty cell.
    if (element.source == TextSource::Computed)
        return element.compute ? element.compute(row) : QString();
    return displayText(row.value(element.field));
}

} // namespace

QList<ReportCsvColumn> reportCsvColumns(const Report& report) {
    QList<ReportCsvColumn> columns;
    for (const ReportElement& element : report.detail.elements) {
        if (element.kind != ReportElement::Kind::Text
            || (element.source != TextSource::Field && element.source != TextSource::Computed))
            continue;
        QString title = headingOver(report, element);
        if (title.isEmpty())
            title = element.source == TextSource::Field ? element.field : element.name;
        // The pointer points into the detail band's deque, which never moves its elements, so it
        // stays valid while the Report lives.
        columns.append({title, &element});
    }
    return columns;
}

qint64 writeReportCsv(const ReportJob& job, const QString& path, const Progress& progress) {
    const Report& report = *job.report;
    std::vector<ReportCsvField> columns;
    if (!report.csvColumns.empty()) {
        columns = report.csvColumns;
    } else {
        for (const ReportCsvColumn& column : reportCsvColumns(report))
            columns.push_back({column.title, [element = column.element](const Row& row) {
                                   return valueOf(*element, row);
                               }});
    }
    if (columns.empty())
        throw Error(QStringLiteral("The report has no columns of data to save."));
    const auto isDetailRow = [&report](const Row& row) {
        // A row counts as a detail row exactly when its detail band would print; without a hook,
        // every row counts.
        if (!report.detail.beforePrint)
            return true;
        // The file has no pages, so the hook runs as if on page 1 and not at the end of the
        // report.
        BandContext context(row, 1, false);
        return report.detail.beforePrint(context);
    };
    const std::unique_ptr<RowSource> rows = job.openRows();
    CsvWriter csv(path);
    QStringList titles;
    for (const ReportCsvField& column : columns)
        titles.append(column.title);
    csv.write(titles);
    qint64 count = 0;
    bool checked = false;
    // A null row source leaves a file with only the title line.
    while (rows) {
        const std::optional<Row> row = rows->next();
        if (!row)
            break;
        // The check runs on the first row read, even when that row's detail band is suppressed.
        if (!checked) {
            // The report as printed would show a field these rows lack: its file would too.
            checkReportFields(report, *row);
            checked = true;
        }
        if (!isDetailRow(*row))
            continue;
        QStringList values;
        for (const ReportCsvField& column : columns)
            values.append(column.value(*row));
        csv.write(values);
        // Answering false throws before commit, so the target file is not replaced.
        if (!progress(++count, 0))
            throw Cancelled();
    }
    csv.commit();
    return count;
}

} // namespace brl
