#pragma once

#include "toolkit/DataGrid.h"
#include "toolkit/SqlGridModel.h"

#include <QHeaderView>

#include <algorithm>

namespace brl::grids {

// The cursor work the dealer window's lazy lists share.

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

} // namespace brl::grids
