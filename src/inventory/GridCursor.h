#pragma once

#include "toolkit/DataGrid.h"
#include "toolkit/SqlGridModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

namespace brl::grids {

// The cursor work the dealer window's lazy lists share.

// Reads the first page, so a list opens on its first row.
inline void readFirstRows(SqlGridModel* model) {
    if (model->rowCount() == 0 && model->canFetchMore({}))
        model->fetchMore({});
}

inline int firstVisibleColumn(const DataGrid* grid) {
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            return c;
    return 0;
}

// Puts the list's cursor on a row; `select` also makes it the selection.
inline void moveCursor(DataGrid* grid, int row, bool select) {
    const QModelIndex index = grid->model()->index(row, firstVisibleColumn(grid));
    grid->selectionModel()->setCurrentIndex(
        index, select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                      : QItemSelectionModel::NoUpdate);
    grid->scrollTo(index);
}

inline int keyOfCurrent(const DataGrid* grid, const SqlGridModel* rows) {
    const int row = grid->currentRowIndex();
    return row < 0 || row >= rows->rowCount() ? 0 : rows->keyAt(row);
}

// Sets the grid on its model with the model's columns; narrow columns still show their whole
// heading.
inline void setUpGrid(DataGrid* grid, SqlGridModel* rows, const char* name) {
    grid->setObjectName(QString::fromLatin1(name));
    // Tab leaves the list for the next control, as in the window's other fields.
    grid->setTabKeyNavigation(false);
    grid->setModel(rows);
    grid->setColumns(rows->columns());
    for (int c = 0; c < rows->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            grid->setColumnWidth(c, std::max(grid->columnWidth(c),
                                             grid->horizontalHeader()->sectionSizeHint(c)));
}

// Selects these rows (sorted) as ranges.
inline void selectRows(DataGrid* grid, SqlGridModel* rows, QList<int> selected) {
    std::sort(selected.begin(), selected.end());
    QItemSelection selection;
    const int lastColumn = rows->columnCount() - 1;
    for (qsizetype i = 0; i < selected.size();) {
        qsizetype j = i;
        while (j + 1 < selected.size() && selected[j + 1] == selected[j] + 1)
            ++j;
        selection.select(rows->index(selected[i], 0), rows->index(selected[j], lastColumn));
        i = j + 1;
    }
    grid->selectionModel()->select(selection, QItemSelectionModel::Select);
}

} // namespace brl::grids
