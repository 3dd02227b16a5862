/*
 * A read-only QTableView that selects whole rows, sizes columns in characters and records the
 * order in which rows were selected. noteSelection, connected in setModel, stamps each newly
 * selected row with a rising counter in m_selectedAt and drops rows no longer selected;
 * selectedRowsInOrder sorts by that stamp. setModel clears the stamps and reapplies the stored
 * column list, so setColumns may be called before or after the model is set.
 */
#include "toolkit/DataGrid.h"

#include "toolkit/GridExport.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStyle>

#include <algorithm>

namespace brl {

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
    // Only a valid index reports a row.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowActivated(index.row());
    });
}

int DataGrid::widestCharWidth() const {
    // The grids hold numbers, dates and upper-case codes and names: a column of n characters
    // fits n of the widest of those, whatever the mix (an average width cut "3105417").
    static const QString Chars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    // E.g. if the widest of these characters is 11 pixels, a 7-character column gets 77 pixels
    // before margins.
    for (const QChar c : Chars)
        widest = std::max(widest, metrics.horizontalAdvance(c));
    return widest;
}

// For a focus-frame margin of 2 pixels this gives 2 * (2 + 1) + 2 = 8 pixels per cell.
int DataGrid::cellMargins() const {
    // The delegate's text margin on each side, the grid line and a pixel of air.
    return 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
}

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    // Kept so that setModel can apply the same widths and hidden flags to a later model.
    m_columns = columns;
    const int charWidth = widestCharWidth();
    constexpr int UnsizedChars = 10;
    for (int i = 0; i < columns.size(); ++i) {
        const int chars = columns[i].widthChars > 0 ? columns[i].widthChars : UnsizedChars;
        // Never narrower than the heading either.
        const int heading = model() && i < model()->columnCount()
                                ? horizontalHeader()->sectionSizeHint(i)
                                : 0;
        // A column giving no width gets 10 characters; e.g. with 11-pixel characters and 8 pixels
        // of margins, that is 10 * 11 + 8 = 118 pixels, unless the heading's size hint is wider.
        // Headings count only once a model supplies that column.
        setColumnWidth(i, std::max(chars * charWidth + cellMargins(), heading));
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
    // The new actions go in front of the first existing one (the copy and export actions added in
    // the constructor), or at the end when there are none.
    QAction* first = actions().isEmpty() ? nullptr : actions().first();
    insertActions(first, {selectAll, unselectAll, separator});
}

void DataGrid::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    // The stamps refer to rows of the previous model.
    m_selectedAt.clear();
    if (!model)
        return;
    // Each new model comes with a new selection model, so this connection is made again on every
    // call.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DataGrid::noteSelection);
    // A reset renumbers the rows, so the stamps are dropped.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_selectedAt.clear(); });
    if (!m_columns.isEmpty())
        setColumns(m_columns);
}

void DataGrid::noteSelection(const QItemSelection& selected, const QItemSelection& deselected) {
    // When nothing is selected any more, the map is simply cleared instead of walking the
    // deselected ranges.
    if (!selectionModel()->hasSelection()) {
        m_selectedAt.clear();
    } else {
        // A deselected row leaves the map only when the selection no longer covers it as a whole
        // row.
        for (const QItemSelectionRange& range : deselected)
            for (int r = range.top(); r <= range.bottom(); ++r)
                if (!selectionModel()->isRowSelected(r, {}))
                    m_selectedAt.remove(r);
    }
    // A row that is already stamped keeps its first stamp, so it does not move to the end when it
    // is selected again by a wider range.
    for (const QItemSelectionRange& range : selected)
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (!m_selectedAt.contains(r))
                m_selectedAt.insert(r, ++m_selections);
    emit rowSelectionChanged();
}

QList<int> DataGrid::selectedRowsInOrder() const {
    // Pairs are (stamp, row), so sorting them orders by selection time; e.g. rows 7, 2 and 5
    // selected in that order come back as 7, 2, 5.
    std::vector<std::pair<quint64, int>> order;
    // Stamped rows that are no longer selected are skipped.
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

int DataGrid::firstVisibleColumn() const {
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c))
            return c;
    // Falls back to column 0 when every column is hidden.
    return 0;
}

void DataGrid::moveCursor(int row, bool select) {
    const QModelIndex index = model()->index(row, firstVisibleColumn());
    // Without select, only the current index moves (NoUpdate), and the existing selection stays as
    // it is.
    selectionModel()->setCurrentIndex(
        index, select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                      : QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

void DataGrid::selectRowRanges(QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int lastColumn = model()->columnCount() - 1;
    // Groups the sorted rows into runs of consecutive numbers; e.g. rows 5, 3, 4 and 9 become the
    // ranges 3..5 and 9..9, each spanning every column.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(model()->index(rows[i], 0), model()->index(rows[j], lastColumn));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::Select);
}

void DataGrid::selectAllRows() {
    if (!model())
        return;
    // Select all means every row, also those not read yet.
    while (model()->canFetchMore({}))
        model()->fetchMore({});
    // The resulting selectionChanged goes through noteSelection, which stamps the rows top to
    // bottom.
    selectAll();
}

void DataGrid::unselectAllRows() {
    // Clearing a non-empty selection emits selectionChanged, so noteSelection empties the stamps
    // and rowSelectionChanged goes out.
    if (selectionModel())
        selectionModel()->clearSelection();
}

} // namespace brl
