#include "toolkit/DataGrid.h"

#include "toolkit/GridExport.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>

#include <algorithm>

namespace brl {

LazyRowModel::LazyRowModel(QList<GridColumn> columns, RowOpener open, QObject* parent,
                           int batchSize)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_open(std::move(open)),
      m_batchSize(std::max(1, batchSize)) {
    m_source = m_open();
    m_atEnd = !m_source;
    // The first batch at once: a window can look at the first rows before any view asks.
    fetchMore({});
}

void LazyRowModel::reopen() {
    beginResetModel();
    m_rows.clear();
    m_source = m_open();
    m_atEnd = !m_source;
    endResetModel();
    fetchMore({});
}

int LazyRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LazyRowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant LazyRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return displayText(row(index.row()).value(m_columns.at(index.column()).field));
}

QVariant LazyRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_columns.at(section).title;
}

bool LazyRowModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_atEnd;
}

void LazyRowModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || m_atEnd)
        return;
    std::vector<Row> batch;
    while (static_cast<int>(batch.size()) < m_batchSize) {
        std::optional<Row> next = m_source->next();
        if (!next) {
            m_atEnd = true;
            m_source.reset();
            break;
        }
        batch.push_back(std::move(*next));
    }
    if (batch.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
    std::move(batch.begin(), batch.end(), std::back_inserter(m_rows));
    endInsertRows();
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    addGridExportActions(*this);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowActivated(index.row());
    });
}

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    m_columns = columns;
    const int charWidth = fontMetrics().averageCharWidth();
    constexpr int UnsizedChars = 10;
    for (int i = 0; i < columns.size(); ++i) {
        const int chars = columns[i].widthChars > 0 ? columns[i].widthChars : UnsizedChars;
        setColumnWidth(i, chars * charWidth + 8);
        setColumnHidden(i, !columns[i].visible);
    }
}

void DataGrid::enableMultiSelect(const QString& selectAllCaption,
                                 const QString& unselectAllCaption) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* selectAll = new QAction(selectAllCaption, this);
    auto* unselectAll = new QAction(unselectAllCaption, this);
    connect(selectAll, &QAction::triggered, this, &DataGrid::selectAllRows);
    connect(unselectAll, &QAction::triggered, this, &DataGrid::unselectAllRows);
    // Ahead of Copy and Export.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    QAction* first = actions().isEmpty() ? nullptr : actions().first();
    insertActions(first, {selectAll, unselectAll, separator});
}

void DataGrid::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    m_selectedAt.clear();
    if (!model)
        return;
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DataGrid::noteSelection);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_selectedAt.clear(); });
    if (!m_columns.isEmpty())
        setColumns(m_columns);
}

void DataGrid::noteSelection(const QItemSelection& selected, const QItemSelection& deselected) {
    if (!selectionModel()->hasSelection()) {
        m_selectedAt.clear();
    } else {
        for (const QItemSelectionRange& range : deselected)
            for (int r = range.top(); r <= range.bottom(); ++r)
                if (!selectionModel()->isRowSelected(r, {}))
                    m_selectedAt.remove(r);
    }
    for (const QItemSelectionRange& range : selected)
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (!m_selectedAt.contains(r))
                m_selectedAt.insert(r, ++m_selections);
    emit rowSelectionChanged();
}

QList<int> DataGrid::selectedRowsInOrder() const {
    std::vector<std::pair<quint64, int>> order;
    if (selectionModel())
        for (auto it = m_selectedAt.constBegin(); it != m_selectedAt.constEnd(); ++it)
            if (selectionModel()->isRowSelected(it.key(), {}))
                order.emplace_back(it.value(), it.key());
    std::sort(order.begin(), order.end());
    QList<int> rows;
    for (const auto& [when, row] : order)
        rows.append(row);
    return rows;
}

int DataGrid::currentRowIndex() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void DataGrid::selectAllRows() {
    if (!model())
        return;
    // Select all means every row, also those not read yet.
    while (model()->canFetchMore({}))
        model()->fetchMore({});
    selectAll();
}

void DataGrid::unselectAllRows() {
    if (selectionModel())
        selectionModel()->clearSelection();
}

} // namespace brl
