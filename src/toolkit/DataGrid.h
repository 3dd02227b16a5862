#pragma once

#include "toolkit/core/GridColumn.h"

#include <QHash>
#include <QList>
#include <QTableView>

namespace brl {

// The program's read-only grid: whole rows are selected; Ctrl+click adds or removes a row,
// Shift+click selects a range, a plain click selects only that row. A right click offers
// "Select all" and "Unselect all" when enabled, and always "Copy" (Ctrl+C) and "Export to
// CSV..." (toolkit/GridExport.h). Column widths are given in characters.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    // Widths of the model's columns in characters of the grid's font (10 when a column gives
    // none): n characters are n of the widest digit or capital, and a column is never narrower
    // than its heading; hidden columns are not shown.
    void setColumns(const QList<GridColumn>& columns);
    // The width a cell adds to its text (margins and the grid line).
    int cellMargins() const;
    // Multiple selection with the pop-up menu; captions as the window wants them
    // ("Select all" or "&Select all").
    void enableMultiSelect(const QString& selectAllCaption = QStringLiteral("Select all"),
                           const QString& unselectAllCaption = QStringLiteral("Unselect all"));
    // The selected rows in the order the clerk selected them.
    QList<int> selectedRowsInOrder() const;
    int currentRowIndex() const;
    // Puts the cursor on a row (on its first shown column) and scrolls to it; `select` also
    // makes that row the selection, otherwise the selection stays as the clerk made it.
    void moveCursor(int row, bool select);
    // Adds these rows to the selection, runs of consecutive rows as one range each.
    void selectRowRanges(QList<int> rows);
    void setModel(QAbstractItemModel* model) override;

public slots:
    void selectAllRows();
    void unselectAllRows();

signals:
    // A row was double-clicked.
    void rowActivated(int row);
    // The selection changed (by the clerk or by Select all / Unselect all).
    void rowSelectionChanged();

private:
    int widestCharWidth() const;
    int firstVisibleColumn() const;
    void noteSelection(const QItemSelection& selected, const QItemSelection& deselected);

    QHash<int, quint64> m_selectedAt; // row -> when it was selected
    quint64 m_selections = 0;
    QList<GridColumn> m_columns;
};

} // namespace brl
