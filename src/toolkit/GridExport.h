#pragma once

#include "toolkit/core/Progress.h"

#include <QList>
#include <QString>

class QAbstractItemModel;
class QTableView;

namespace brl {

// What a grid hands out: the titles of its columns and the texts of its rows as the clerk
// reads them (the display texts), whatever model stands behind it.

// Reads every row a lazy model has not read yet.
void fetchAllRows(QAbstractItemModel& model, const Progress& progress = noProgress());

// The rows (all when rows is empty) as tab-separated text with a header line, lines ending
// in "\n": what Copy puts on the clipboard. Tabs and line breaks inside a text become blanks,
// since they would split the field. Columns in the order given.
QString gridTabText(const QAbstractItemModel& model, const QList<int>& columns,
                    const QList<int>& rows = {});

// Every row of the model as a CSV file (a header line, then the rows): see CsvWriter. Reads
// the rows not read yet first. Throws Error when the file cannot be written and Cancelled when
// the progress answers false; either way the target is left as it was.
void writeGridCsv(QAbstractItemModel& model, const QList<int>& columns, const QString& path,
                  const Progress& progress = noProgress());

// The columns a view shows, in the order it shows them.
QList<int> shownColumns(const QTableView& view);

// Gives a view "Copy" (Ctrl+C) and "Export to CSV..." as actions of its pop-up menu.
void addGridExportActions(QTableView& view);
// What those actions do. Copy takes the selected rows, or every row when none is selected.
void copyGridRows(QTableView& view);
// Asks where to save (through the toolkit's file dialogs), writes the file as long work and
// tells the clerk when it could not be written.
void exportGridCsv(QTableView& view);

} // namespace brl
