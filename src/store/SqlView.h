#pragma once

#include "store/Schema.h"
#include "toolkit/core/RowSource.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace brl {

class TDM1;

// One value of a view's rows: an SQL expression (a field, a joined field) and the name the
// rows give it. Dates read as QDate, timestamps as QDateTime, booleans as bool.
struct SqlColumn {
    QString expression;
    QString name;
    FieldType type = FieldType::Char;
};

// A step of a view's order, before its key. The expression must never be NULL (wrap a
// nullable field in COALESCE): the pages restart after the last row's values, and NULL
// compares with nothing.
struct SqlSortKey {
    QString expression;
    bool descending = false;
};

// Rows of a view in view order, with the sort values (order expressions, then the key) of the
// first and last row: where the following or preceding page restarts.
struct SqlPage {
    std::vector<Row> rows;
    QVariantList first, last; // empty when there are no rows
};

// A keyed SELECT over one table with its joins, read a page at a time: each page restarts after
// the sort values of the previous one ("WHERE key > ? ORDER BY key LIMIT n", or the same over
// a tuple of order values and the key), so a page deep into a million rows costs what the
// first does. Values are bound, the SQL is plain (joins, ORDER BY, LIMIT), and every read goes
// through the store's Query on the data module's connection at the moment of the read.
//
// Rows keep their values as read and make each one a QVariant when it is asked for. Calculated
// fields are worked out from the selected values as each row is read and follow them in the
// row; derived fields follow those and are worked out each time they are asked for. A
// master/detail link shows only the rows whose link field equals the master's key; without a
// master key the view has no rows.
class SqlView {
public:
    // Every field of the table in field order (as "Table.Field"), ordered by its key.
    SqlView(TDM1& dm, const TableDef& table);

    const TableDef& table() const { return *m_table; }
    QString keyName() const { return m_table->keyField(); }

    // "LEFT JOIN BRDealer d ON d.DealerIdCode = IvHistry.IvDealerID"; no values pasted.
    SqlView& join(const QString& clause);
    SqlView& addColumn(SqlColumn column);
    SqlView& addCalculated(const QString& name, std::function<QVariant(const Row&)> calc);
    // A value worked out from the row's own values when asked for (a code's name, a cut text):
    // cheap, and reading nothing else. Anything that reads other tables is calculated.
    SqlView& addDerived(const QString& name, std::function<QVariant(const Row&)> derive);
    // An extra condition with its bound values ("Table.Field = ?").
    SqlView& where(const QString& condition, QVariantList values = {});
    // Orders by these, then by the key.
    SqlView& orderBy(QList<SqlSortKey> keys);
    // Orders by a field of the table, then by the key. Throws Error for an unknown field.
    SqlView& orderByField(const QString& field);
    // Rows whose field equals the master's key. Throws Error for an unknown field.
    SqlView& linkTo(const QString& field);
    bool linked() const { return !m_link.isEmpty(); }
    void setMasterKey(const QVariant& key) { m_masterKey = key; }
    QVariant masterKey() const { return m_masterKey; }

    // The names of the rows' values: the columns, then the calculated fields, then the derived.
    const QStringList& names() const { return m_names; }
    int indexOf(const QString& name) const; // -1 when the rows have no such value
    // A table field by name; throws Error naming the table and the field when it has none.
    const FieldDef& checkedField(const QString& name) const;

    // False while a linked view has no master key.
    bool hasRows() const { return !linked() || m_masterKey.isValid(); }
    int count() const;
    SqlPage first(int limit) const;
    SqlPage after(const QVariantList& sortValues, int limit) const;
    SqlPage startingAt(const QVariantList& sortValues, int limit) const; // that row included
    SqlPage before(const QVariantList& sortValues, int limit) const;     // in view order
    // By position (a jump with no page nearby to restart from).
    SqlPage at(int offset, int limit) const;
    // Where the row with this key stands in view order (the rows before it counted, not read),
    // and its sort values; nothing when the view has no such row.
    struct Position {
        int index = -1;
        QVariantList sortValues;
    };
    std::optional<Position> locate(const QVariant& key) const;

    // The rows in view order as a RowSource that holds one page at a time (reports, export).
    // Each call opens them afresh.
    RowOpener opener(int pageSize = 500) const;

private:
    enum class Towards { After, AtOrAfter, Before };
    QString selectList() const;
    QString baseWhere(QVariantList& values) const;
    QString orderList(bool reversed) const;
    QString restartCondition(const QVariantList& sortValues, Towards towards,
                             QVariantList& values) const;
    QList<SqlSortKey> sortKeys() const;
    SqlPage read(const QString& sql, const QVariantList& values, int limit, bool reversed) const;

    TDM1* m_dm;
    const TableDef* m_table;
    QStringList m_joins;
    QList<SqlColumn> m_columns;
    QStringList m_columnNames;
    QStringList m_names;
    std::vector<std::function<QVariant(const Row&)>> m_calculated;
    std::vector<std::function<QVariant(const Row&)>> m_derived;
    QStringList m_conditions;
    QVariantList m_conditionValues;
    QList<SqlSortKey> m_order;
    QString m_link;
    QVariant m_masterKey;
};

// Cuts a text to at most `length` characters (grid and report columns of a fixed width).
QString cutText(const QString& text, int length);

} // namespace brl
