#pragma once

#include "toolkit/core/GridColumn.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace brl {

class TDM1;
struct TableDef;

// A read-only grid over one table, optionally the detail of a master row (only rows whose
// link field equals the master key), that fetches its rows in pages as the view scrolls: a
// batch of a million items opens at once. Dates show as mm/dd/yyyy.
class TGridModel : public QAbstractTableModel {
public:
    // orderField empty: rows in key order (paged by key, fast on any size); otherwise by that
    // field, then key (for the small tables listed by name).
    TGridModel(TDM1& dm, const QString& table, QList<GridColumn> columns,
               QString linkField = {}, QString orderField = {}, QObject* parent = nullptr);

    // Shows the rows of one master row; 0 shows none.
    void setMasterKey(int key);
    int masterKey() const { return m_masterKey; }
    // Reads the rows again from the first page (after posts).
    void refresh();

    int keyAt(int row) const;
    // The row holding a key, fetching further pages until it is found; -1 when absent.
    int rowOfKey(int key);
    QVariant value(int row, const QString& field) const;
    const GridColumn& column(int column) const { return m_columns.at(column); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    static constexpr int PageSize = 256;

private:
    QString text(int row, int column) const;
    QList<QVariantList> readPage();

    TDM1& m_dm;
    const TableDef& m_table;
    QList<GridColumn> m_columns;
    QList<int> m_fieldOfColumn; // -1 for calculated columns
    QString m_linkField, m_orderField;
    int m_masterKey = 0;
    QList<QVariantList> m_rows;
    bool m_atEnd = false;
};

// The grids of the data module's table views, with their default columns (hidden fields keep
// their labels). Detail views start empty until setMasterKey.
enum class GridView {
    AgencyTbl,
    DealerTbl,       // by name
    DealerLookupTbl,
    ContactTbl,      // of a dealer
    DMVTbl,
    IvTmPlateTbl,    // by description
    IvMasterTbl,     // of a template; hidden calculated " Series Description"
    IvGroupsTbl,     // of a dealer
    IvDetailTbl,     // of a range; "Status" calculated
    GroupDtlTbl,     // of a group; "Status" calculated
    SpDetailTbl,
    IvHistoryTbl,    // of an item; "Location" shows the dealer while the dealer lookup is open
    IvOrdersTbl,
};

TGridModel* makeGridModel(TDM1& dm, GridView view, QObject* parent = nullptr);

} // namespace brl
