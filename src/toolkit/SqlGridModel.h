#pragma once

#include "store/GridViews.h"
#include "store/SqlView.h"
#include "toolkit/core/GridColumn.h"

#include <QAbstractTableModel>
#include <QList>

#include <map>

namespace brl {

class TDM1;

// The program's read-only grid model over an SqlView: rows come in pages of PageSize as the
// view scrolls (canFetchMore/fetchMore), each page restarting after the sort values of the
// one before, so a range of a million items opens at once. Pages already read are kept up to
// KeptPages and read again when scrolled back to (memory stays flat whatever the clerk
// scrolls or exports). A row far ahead (rowOfKey) is found by counting the rows before it in
// SQL, not by reading the pages between.
//
// Texts: dates mm/dd/yyyy, date-times with the time, booleans True/False; a column's calc,
// when it has one, makes its text from the row at the moment it is shown.
class SqlGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Throws Error when a column names a value the view's rows do not have.
    SqlGridModel(SqlView view, QList<GridColumn> columns, QObject* parent = nullptr);

    // Shows the rows of one master row (of a linked view); 0 shows none.
    void setMasterKey(int key);
    int masterKey() const { return m_view.masterKey().toInt(); }
    // Reads the rows again from the first page (after posts).
    void refresh();

    // The key of a row; 0 beyond the rows read.
    int keyAt(int row) const;
    // The row holding a key (reading the page it is on); -1 when the view has no such row.
    int rowOfKey(int key);
    // A value of a row by name; null beyond the rows read or for an unknown name.
    QVariant value(int row, const QString& field) const;
    // The whole row (empty beyond the rows read).
    Row rowAt(int row) const;
    const GridColumn& column(int column) const { return m_columns.at(column); }
    const QList<GridColumn>& columns() const { return m_columns; }
    const SqlView& view() const { return m_view; }
    // Reads on to the last row, so that rowCount() counts them all (copy, export, select all).
    void fetchAll();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;
    // Reads the first page when nothing is read yet, so a list opens on its first row.
    void readFirstRows();

    static constexpr int PageSize = 256;
    static constexpr int KeptPages = 64;

private:
    struct Page {
        SqlPage rows;
        quint64 used = 0;
    };
    const Row* rowPointer(int row) const;
    const Page& page(int number) const;
    void keep(int number, SqlPage rows) const;
    void appendPage(int number, SqlPage rows);
    QString text(const Row& row, int column) const;

    SqlView m_view;
    QList<GridColumn> m_columns;
    QList<int> m_valueOfColumn; // index into the row's values, -1 for none
    int m_keyIndex;
    int m_rowCount = 0;
    bool m_atEnd = false;
    bool m_changing = false;
    QVariantList m_lastSortValues; // of row m_rowCount - 1: where fetchMore restarts
    mutable std::map<int, Page> m_pages;
    mutable quint64 m_uses = 0;
};

// The grid of one of the data module's views with its default columns. Detail views start
// empty until setMasterKey.
SqlGridModel* makeGridModel(TDM1& dm, GridView view, QObject* parent = nullptr,
                            const GridViewOptions& options = {});

} // namespace brl
