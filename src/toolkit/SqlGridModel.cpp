/*
 * Serves a read-only table model over an SqlView, reading rows in pages of PageSize. fetchMore
 * appends pages in order, each read after the sort values of the last row read. page() answers
 * data requests from a cache of at most KeptPages pages and reads an evicted page again from a
 * kept neighbour or by position. rowOfKey can extend the count to a distant row by reading only
 * that row's page; the pages between are read on demand. While m_changing is set during resets and
 * inserts, no fetch runs, so listeners cannot re-enter the model mid-change.
 */
#include "toolkit/SqlGridModel.h"

#include "toolkit/core/Error.h"

#include <limits>

namespace brl {

SqlGridModel::SqlGridModel(SqlView view, QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_view(std::move(view)), m_columns(std::move(columns)),
      m_keyIndex(m_view.indexOf(m_view.keyName())) {
    for (const GridColumn& c : m_columns) {
        const int index = c.field.isEmpty() ? -1 : m_view.indexOf(c.field);
        // A misspelt field would show an empty column forever; refuse the grid instead.
        if (!c.field.isEmpty() && index < 0)
            throw Error(QStringLiteral("The table %1 has no field \"%2\".")
                            .arg(m_view.table().tableName(), c.field));
        if (c.field.isEmpty() && !c.calc)
            throw Error(QStringLiteral("A column of the grid over %1 shows nothing.")
                            .arg(m_view.table().tableName()));
        // One entry per column, -1 for a column shown only through its calc, so m_valueOfColumn
        // lines up with m_columns by position.
        m_valueOfColumn << index;
    }
    m_atEnd = !m_view.hasRows();
}

void SqlGridModel::setMasterKey(int key) {
    // 0 becomes a null master key rather than a key of 0.
    m_view.setMasterKey(key == 0 ? QVariant() : QVariant(key));
    refresh();
}

void SqlGridModel::refresh() {
    m_changing = true;
    beginResetModel();
    m_pages.clear();
    m_rowCount = 0;
    m_lastSortValues.clear();
    // An empty view is at its end at once, so nothing is offered to fetch.
    m_atEnd = !m_view.hasRows();
    endResetModel();
    m_changing = false;
}

void SqlGridModel::keep(int number, SqlPage rows) const {
    // Each touch takes a fresh counter value, so the page with the smallest used value is the
    // least recently used.
    m_pages[number] = Page{std::move(rows), ++m_uses};
    // The page just kept is never the one evicted. With KeptPages at 64, keeping a 65th page
    // evicts exactly one.
    while (m_pages.size() > static_cast<std::size_t>(KeptPages)) {
        auto oldest = m_pages.end();
        quint64 least = std::numeric_limits<quint64>::max();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
            if (it->first != number && it->second.used < least) {
                least = it->second.used;
                oldest = it;
            }
        m_pages.erase(oldest);
    }
}

const SqlGridModel::Page& SqlGridModel::page(int number) const {
    if (auto found = m_pages.find(number); found != m_pages.end()) {
        found->second.used = ++m_uses;
        return found->second;
    }
    // Read again from a neighbour kept in memory, else by position (a jump of the scroll bar).
    const auto previous = m_pages.find(number - 1);
    const auto following = m_pages.find(number + 1);
    SqlPage rows;
    // Only a full page before is trusted as a starting point, since a short page ends the rows.
    if (previous != m_pages.end() && previous->second.rows.rows.size() == PageSize)
        rows = m_view.after(previous->second.rows.last, PageSize);
    else if (following != m_pages.end() && !following->second.rows.rows.empty())
        rows = m_view.before(following->second.rows.first, PageSize);
    else
        rows = m_view.at(number * PageSize, PageSize);
    keep(number, std::move(rows));
    return m_pages.at(number);
}

const Row* SqlGridModel::rowPointer(int row) const {
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    // Example: row 600 is index 88 of page 2, since 600 = 2 × 256 + 88. The index check guards a
    // short last page.
    const std::vector<Row>& rows = page(row / PageSize).rows.rows;
    const std::size_t index = static_cast<std::size_t>(row % PageSize);
    return index < rows.size() ? &rows[index] : nullptr;
}

void SqlGridModel::appendPage(int number, SqlPage rows) {
    const int size = static_cast<int>(rows.rows.size());
    // A short page means the view has no more rows, even when it is the first page.
    if (size < PageSize)
        m_atEnd = true;
    if (size == 0)
        return;
    // The count jumps to the end of this page. After rowOfKey, the pages before it may still be
    // unread, and page() reads them when they are asked for.
    const int newCount = number * PageSize + size;
    // The sort values of the highest row read; the next fetchMore restarts after them.
    m_lastSortValues = rows.last;
    // Whoever listens to the change may ask for more rows; they come after it.
    m_changing = true;
    beginInsertRows({}, m_rowCount, newCount - 1);
    keep(number, std::move(rows));
    m_rowCount = newCount;
    endInsertRows();
    m_changing = false;
}

void SqlGridModel::readFirstRows() {
    if (rowCount() == 0 && canFetchMore({}))
        fetchMore({});
}

bool SqlGridModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_atEnd && !m_changing;
}

void SqlGridModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    // Rows are added a whole page at a time, so the count stays on a page boundary until the
    // last page.
    appendPage(m_rowCount / PageSize, m_rowCount == 0
                                          ? m_view.first(PageSize)
                                          : m_view.after(m_lastSortValues, PageSize));
}

void SqlGridModel::fetchAll() {
    while (canFetchMore())
        fetchMore();
}

int SqlGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

int SqlGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

int SqlGridModel::keyAt(int row) const {
    const Row* r = rowPointer(row);
    return r && m_keyIndex >= 0 ? r->valueAt(m_keyIndex).toInt() : 0;
}

int SqlGridModel::rowOfKey(int key) {
    const std::optional<SqlView::Position> position = m_view.locate(key);
    if (!position)
        return -1;
    const int row = position->index;
    if (row < m_rowCount)
        return row;
    if (m_changing) // asked by a listener while the rows change
        return -1;
    // Read the page the row is on, around the row itself: the rows between stay unread until
    // the clerk scrolls to them.
    const int number = row / PageSize;
    const int inPage = row - number * PageSize;
    // Example: a key at row 700 is on page 2, 188 rows into it. The 188 rows before the key and 68
    // rows from it make up the page.
    SqlPage rows = m_view.before(position->sortValues, inPage);
    SqlPage rest = m_view.startingAt(position->sortValues, PageSize - inPage);
    // When the key is the page's first row, nothing comes before it, so the page's first sort
    // values come from the rest.
    if (rows.rows.empty())
        rows.first = rest.first;
    if (!rest.rows.empty())
        rows.last = rest.last;
    std::move(rest.rows.begin(), rest.rows.end(), std::back_inserter(rows.rows));
    appendPage(number, std::move(rows));
    return row;
}

Row SqlGridModel::rowAt(int row) const {
    const Row* r = rowPointer(row);
    return r ? *r : Row();
}

QVariant SqlGridModel::value(int row, const QString& field) const {
    const Row* r = rowPointer(row);
    const int index = m_view.indexOf(field);
    return r && index >= 0 ? r->valueAt(index) : QVariant();
}

QString SqlGridModel::text(const Row& row, int column) const {
    const GridColumn& c = m_columns.at(column);
    if (c.calc)
        return c.calc(row);
    // A column without a calc always has a field index here, because the constructor refused any
    // other.
    return displayText(row.valueAt(m_valueOfColumn.at(column)));
}

QVariant SqlGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)
        return {};
    const Row* row = rowPointer(index.row());
    if (!row)
        return {};
    if (role == Qt::DisplayRole)
        return text(*row, index.column());
    const int value = m_valueOfColumn.at(index.column());
    // Only plain LongLong field values are right-aligned; calc columns and other types keep the
    // view's default alignment.
    if (!m_columns.at(index.column()).calc && value >= 0 &&
        row->valueAt(value).typeId() == QMetaType::LongLong)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant SqlGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::UserRole) // the display width in characters
        return m_columns.at(section).widthChars;
    return {};
}

SqlGridModel* makeGridModel(TDM1& dm, GridView view, QObject* parent,
                            const GridViewOptions& options) {
    GridViewDef def = gridViewDef(dm, view, options);
    return new SqlGridModel(std::move(def.rows), std::move(def.columns), parent);
}

} // namespace brl
