/*
 * Reads one table as pages of rows by keyset paging, with optional joins, conditions, a link to a
 * master row and a sort order. Each row carries its sort values at its end, and the next or
 * previous page restarts from those values rather than from an offset. The chaining setters
 * collect the view. first, after, startingAt, before and at assemble a SELECT from selectList,
 * baseWhere, orderList and, past a restart point, restartCondition, and read turns the results
 * into a page. The row's key is always the last sort key. SqlRowSource walks a copy of the view
 * page by page for opener.
 */
#include "store/SqlView.h"

#include "store/DM1.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoredRows.h"
#include "toolkit/core/Error.h"

#include <algorithm>

namespace brl {

namespace {

const QString Separator = QStringLiteral(", ");

// Binds text as it is: a sort value read back as an empty text must compare as one, where
// Query::bind would store it as NULL.
void bindExactly(Query& q, const QVariantList& values) {
    // Parameters are numbered from 1 in list order, so the values must follow the order of the '?'
    // marks.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        if (values[i].typeId() == QMetaType::QString)
            q.bindText(index, values[i].toString());
        else
            q.bind(index, values[i]);
    }
}

// Reads a view page by page, so a report over a million rows holds one page.
class SqlRowSource final : public RowSource {
public:
    SqlRowSource(SqlView view, int pageSize) : m_view(std::move(view)), m_pageSize(pageSize) {}

    std::optional<Row> next() override {
        // Both counters start at zero, so the first call loads the first page; after that, a page
        // loads only once the current one is used up.
        if (m_next == m_page.rows.size()) {
            if (m_atEnd || !m_view.hasRows())
                return std::nullopt;
            m_page = m_started ? m_view.after(m_page.last, m_pageSize) : m_view.first(m_pageSize);
            m_started = true;
            m_next = 0;
            // Example: with pageSize 100 and 250 rows, pages hold 100, 100 and 50, and after the
            // 50th row no further query runs; with exactly 200 rows a third query returns nothing
            // and ends the walk.
            m_atEnd = static_cast<int>(m_page.rows.size()) < m_pageSize;
            if (m_page.rows.empty())
                return std::nullopt;
        }
        return std::move(m_page.rows[m_next++]);
    }

private:
    SqlView m_view;
    int m_pageSize;
    SqlPage m_page;
    std::size_t m_next = 0;
    bool m_started = false;
    bool m_atEnd = false;
};

} // namespace

QString cutText(const QString& text, int length) {
    return text.size() > length ? text.left(length) : text;
}

SqlView::SqlView(TDM1& dm, const TableDef& table) : m_dm(&dm), m_table(&table) {
    for (const FieldDef& f : table.fields)
        addColumn({table.tableName() + QLatin1Char('.') + f.name, f.name, f.type});
}

SqlView& SqlView::join(const QString& clause) {
    m_joins << clause;
    return *this;
}

// Example: columns a, b and calculated c, then addColumn(d), give names a, b, d, c.
SqlView& SqlView::addColumn(SqlColumn column) {
    // Calculated fields follow the columns in every row.
    m_names.insert(m_columnNames.size(), column.name);
    m_columnNames << column.name;
    m_columns << std::move(column);
    return *this;
}

// Inserted before any derived names, which always come last.
SqlView& SqlView::addCalculated(const QString& name, std::function<QVariant(const Row&)> calc) {
    // Derived fields follow the calculated ones.
    m_names.insert(m_columnNames.size() + static_cast<qsizetype>(m_calculated.size()), name);
    m_calculated.push_back(std::move(calc));
    return *this;
}

SqlView& SqlView::addDerived(const QString& name, std::function<QVariant(const Row&)> derive) {
    m_names << name;
    m_derived.push_back(std::move(derive));
    return *this;
}

SqlView& SqlView::where(const QString& condition, QVariantList values) {
    m_conditions << condition;
    // Values are appended in condition order, matching where their '?' marks fall in the joined
    // text.
    m_conditionValues << values;
    return *this;
}

SqlView& SqlView::orderBy(QList<SqlSortKey> keys) {
    // Replaces any earlier order; sortKeys still adds the key after it.
    m_order = std::move(keys);
    return *this;
}

SqlView& SqlView::orderByField(const QString& field) {
    const FieldDef& f = checkedField(field);
    const QString column = m_table->tableName() + QLatin1Char('.') + f.name;
    // Dates and timestamps are ISO text, so they fall back to '' like text; other types fall back
    // to 0.
    const bool text = f.type == FieldType::Char || f.type == FieldType::Date ||
                      f.type == FieldType::Timestamp;
    // An empty field is stored as NULL; it sorts as the least value, like an empty text.
    return orderBy({{QStringLiteral("COALESCE(%1, %2)")
                         .arg(column, text ? QStringLiteral("''") : QStringLiteral("0"))}});
}

SqlView& SqlView::linkTo(const QString& field) {
    // Throws through checkedField when the table has no such field.
    m_link = m_table->tableName() + QLatin1Char('.') + checkedField(field).name;
    return *this;
}

int SqlView::indexOf(const QString& name) const {
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

const FieldDef& SqlView::checkedField(const QString& name) const {
    const FieldDef* f = m_table->field(name);
    if (!f)
        throw Error(QStringLiteral("The table %1 has no field \"%2\".")
                        .arg(m_table->tableName(), name));
    return *f;
}

QList<SqlSortKey> SqlView::sortKeys() const {
    QList<SqlSortKey> keys = m_order;
    // The key goes last and ascending, breaking ties between rows equal on every other sort value.
    keys << SqlSortKey{m_table->tableName() + QLatin1Char('.') + m_table->keyField()};
    return keys;
}

QString SqlView::selectList() const {
    QStringList list;
    for (const SqlColumn& c : m_columns)
        list << c.expression;
    // The sort values ride at the end of each row: the next page restarts after them.
    for (const SqlSortKey& k : sortKeys())
        list << k.expression;
    return QStringLiteral("SELECT ") + list.join(Separator) + QStringLiteral(" FROM ") +
           m_table->tableName() + (m_joins.isEmpty() ? QString() : QLatin1Char(' ') +
                                                                      m_joins.join(QLatin1Char(' ')));
}

QString SqlView::baseWhere(QVariantList& values) const {
    QStringList conditions = m_conditions;
    values << m_conditionValues;
    if (linked()) {
        conditions << m_link + QStringLiteral(" = ?");
        // The master key is bound after the conditions' values, as its '?' comes after theirs.
        values << m_masterKey;
    }
    return conditions.join(QStringLiteral(" AND "));
}

QString SqlView::orderList(bool reversed) const {
    QStringList list;
    // A descending key read in reverse runs ascending, and the other way round.
    for (const SqlSortKey& k : sortKeys())
        list << k.expression + (k.descending != reversed ? QStringLiteral(" DESC") : QString());
    return QStringLiteral(" ORDER BY ") + list.join(Separator);
}

// The rows after (or before) a tuple of sort values, written out as plain comparisons:
// (a > ? OR (a = ? AND (b > ? OR (b = ? AND key > ?)))).
QString SqlView::restartCondition(const QVariantList& sortValues, Towards towards,
                                  QVariantList& values) const {
    const QList<SqlSortKey> keys = sortKeys();
    if (sortValues.size() != keys.size())
        throw Error(QStringLiteral("The rows of %1 cannot continue from here.")
                        .arg(m_table->tableName()));
    QString condition;
    QVariantList tail;
    // Example with keys (a ascending, key ascending) and values (5, 9), After: the key gives "key
    // > ?" with {9}, then a wraps it as "(a > ? OR (a = ? AND key > ?))" with {5, 5, 9}. AtOrAfter
    // turns only the innermost comparison into ">=", and Before or a descending key swaps > and <.
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        const bool forward = towards != Towards::Before;
        const QString op = (forward != keys[i].descending) ? QStringLiteral(" > ?")
                                                           : QStringLiteral(" < ?");
        const bool last = i == keys.size() - 1;
        const QString& e = keys[i].expression;
        if (last) {
            // op.left(2) keeps " >" or " <", giving " >= ?" or " <= ?".
            condition = e + (towards == Towards::AtOrAfter ? op.left(2) + QStringLiteral("= ?")
                                                           : op);
            tail = {sortValues[i]};
        } else {
            condition = QStringLiteral("(%1%2 OR (%1 = ? AND %3))").arg(e, op, condition);
            // This level's two values precede those of the inner condition, as they do in the
            // text.
            tail = QVariantList{sortValues[i], sortValues[i]} + tail;
        }
    }
    values << tail;
    return condition;
}

SqlPage SqlView::read(const QString& sql, const QVariantList& values, int limit,
                      bool reversed) const {
    SqlPage page;
    Query q(m_dm->connection(), sql);
    bindExactly(q, values);
    auto shape = std::make_shared<RowShape>();
    shape->names = m_names;
    // The types cover the SQL columns only; the calculated and derived functions travel in the
    // shape.
    shape->types.reserve(static_cast<std::size_t>(m_columns.size()));
    for (const SqlColumn& c : m_columns)
        shape->types.push_back(c.type);
    shape->calculated = m_calculated;
    shape->derived = m_derived;
    // The sort values ride at the end of each row: the next page restarts after them.
    shape->trailing = static_cast<int>(m_order.size()) + 1;
    // The trailing count equals sortKeys().size(), the order's keys plus the key, matching what
    // selectList puts at the end.
    const auto rows = std::make_shared<StoredRows>(std::move(shape));
    rows->reserve(static_cast<std::size_t>(std::max(0, limit)));
    while (q.next())
        rows->append(q);
    page.rows.reserve(rows->size());
    for (std::size_t r = 0; r < rows->size(); ++r)
        page.rows.push_back(rows->row(r));
    if (!page.rows.empty()) {
        // first and last are the trailing sort values of the end rows and stay empty on an empty
        // page.
        page.first = rows->trailing(0);
        page.last = rows->trailing(rows->size() - 1);
    }
    // before reads in reverse order so LIMIT takes the rows nearest the restart point; reversing
    // restores view order, and first and last swap with it.
    if (reversed) {
        std::reverse(page.rows.begin(), page.rows.end());
        std::swap(page.first, page.last);
    }
    return page;
}

int SqlView::count() const {
    if (!hasRows())
        return 0;
    QVariantList values;
    const QString where = baseWhere(values);
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + m_table->tableName();
    if (!m_joins.isEmpty())
        sql += QLatin1Char(' ') + m_joins.join(QLatin1Char(' '));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    Query q(m_dm->connection(), sql);
    bindExactly(q, values);
    return q.next() ? q.integer(0) : 0;
}

SqlPage SqlView::first(int limit) const {
    if (!hasRows())
        return {};
    QVariantList values;
    const QString where = baseWhere(values);
    // LIMIT is bound last, after the condition values.
    values << limit;
    return read(selectList() + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) +
                    orderList(false) + QStringLiteral(" LIMIT ?"),
                values, limit, false);
}

SqlPage SqlView::after(const QVariantList& sortValues, int limit) const {
    if (!hasRows())
        return {};
    QVariantList values;
    // An empty base condition is dropped so the joined WHERE has no empty term.
    QStringList where{baseWhere(values)};
    where.removeAll(QString());
    where << restartCondition(sortValues, Towards::After, values);
    values << limit;
    return read(selectList() + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")) +
                    orderList(false) + QStringLiteral(" LIMIT ?"),
                values, limit, false);
}

SqlPage SqlView::startingAt(const QVariantList& sortValues, int limit) const {
    if (!hasRows())
        return {};
    QVariantList values;
    QStringList where{baseWhere(values)};
    where.removeAll(QString());
    where << restartCondition(sortValues, Towards::AtOrAfter, values);
    values << limit;
    return read(selectList() + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")) +
                    orderList(false) + QStringLiteral(" LIMIT ?"),
                values, limit, false);
}

SqlPage SqlView::before(const QVariantList& sortValues, int limit) const {
    // A limit of zero or less returns nothing without a query.
    if (!hasRows() || limit <= 0)
        return {};
    QVariantList values;
    QStringList where{baseWhere(values)};
    where.removeAll(QString());
    where << restartCondition(sortValues, Towards::Before, values);
    values << limit;
    return read(selectList() + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")) +
                    orderList(true) + QStringLiteral(" LIMIT ?"),
                values, limit, true);
}

SqlPage SqlView::at(int offset, int limit) const {
    if (!hasRows())
        return {};
    QVariantList values;
    const QString where = baseWhere(values);
    // Bound in the order of their marks: limit, then offset.
    values << limit << offset;
    return read(selectList() + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) +
                    orderList(false) + QStringLiteral(" LIMIT ? OFFSET ?"),
                values, limit, false);
}

std::optional<SqlView::Position> SqlView::locate(const QVariant& key) const {
    if (!hasRows())
        return std::nullopt;
    QStringList sortList;
    for (const SqlSortKey& k : sortKeys())
        sortList << k.expression;
    QString from = QStringLiteral(" FROM ") + m_table->tableName();
    if (!m_joins.isEmpty())
        from += QLatin1Char(' ') + m_joins.join(QLatin1Char(' '));
    QVariantList values;
    QStringList where{baseWhere(values)};
    where.removeAll(QString());
    where << m_table->tableName() + QLatin1Char('.') + m_table->keyField() + QStringLiteral(" = ?");
    values << key;
    Position position;
    {
        // The enclosing block ends this Query before the counting one is made.
        Query q(m_dm->connection(), QStringLiteral("SELECT ") + sortList.join(Separator) + from +
                                        QStringLiteral(" WHERE ") +
                                        where.join(QStringLiteral(" AND ")));
        bindExactly(q, values);
        // A key outside the view's conditions or link gives nullopt.
        if (!q.next())
            return std::nullopt;
        for (int s = 0; s < sortList.size(); ++s)
            position.sortValues << q.value(s);
    }
    QVariantList countValues;
    QStringList countWhere{baseWhere(countValues)};
    countWhere.removeAll(QString());
    // Counting the rows that sort before this one gives its zero-based index in view order.
    countWhere << restartCondition(position.sortValues, Towards::Before, countValues);
    Query q(m_dm->connection(), QStringLiteral("SELECT COUNT(*)") + from + QStringLiteral(" WHERE ") +
                                    countWhere.join(QStringLiteral(" AND ")));
    bindExactly(q, countValues);
    position.index = q.next() ? q.integer(0) : 0;
    return position;
}

RowOpener SqlView::opener(int pageSize) const {
    return [view = *this, pageSize]() -> std::unique_ptr<RowSource> {
        // The view is copied, so later changes to this view reach no source it made; a page size
        // below 1 becomes 1.
        return std::make_unique<SqlRowSource>(view, std::max(1, pageSize));
    };
}

} // namespace brl
