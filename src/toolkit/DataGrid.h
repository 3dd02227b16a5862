#pragma once

#include "toolkit/core/GridColumn.h"
#include "toolkit/core/RowSource.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QTableView>

#include <memory>
#include <vector>

namespace brl {

// A read-only table over a RowSource that reads its rows in batches as the view scrolls
// towards them (canFetchMore/fetchMore), so a grid over a million items opens at once.
// Reopening (reset) reads the rows afresh: after the window has changed them.
class LazyRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    LazyRowModel(QList<GridColumn> columns, RowOpener open, QObject* parent = nullptr,
                 int batchSize = 200);

    // Reads the rows again from the start.
    void reopen();
    const Row& row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    const QList<GridColumn>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    QList<GridColumn> m_columns;
    RowOpener m_open;
    std::unique_ptr<RowSource> m_source;
    std::vector<Row> m_rows;
    int m_batchSize;
    bool m_atEnd = false;
};

// The program's read-only grid: whole rows are selected; Ctrl+click adds or removes a row,
// Shift+click selects a range, a plain click selects only that row. A right click offers
// "Select all" and "Unselect all" when enabled, and always "Copy" (Ctrl+C) and "Export to
// CSV..." (toolkit/GridExport.h). Column widths are given in characters.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    // Widths of the model's columns in characters of the grid's font (10 when a column gives
    // none); hidden columns are not shown.
    void setColumns(const QList<GridColumn>& columns);
    // Multiple selection with the pop-up menu; captions as the window wants them
    // ("Select all" or "&Select all").
    void enableMultiSelect(const QString& selectAllCaption = QStringLiteral("Select all"),
                           const QString& unselectAllCaption = QStringLiteral("Unselect all"));
    // The selected rows in the order the clerk selected them.
    QList<int> selectedRowsInOrder() const;
    int currentRowIndex() const;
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
    void noteSelection(const QItemSelection& selected, const QItemSelection& deselected);

    QHash<int, quint64> m_selectedAt; // row -> when it was selected
    quint64 m_selections = 0;
    QList<GridColumn> m_columns;
};

} // namespace brl
