#pragma once

#include "store/Rows.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "toolkit/core/Error.h"

#include <QList>
#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace brl {

// Moves the row structs of Rows.h in and out of their tables. Each struct is described once
// (its table and a member per field, in field order); the generic routines below read, insert,
// update and delete any of them with bound values.
template <class Row>
struct RowMeta {
    using Member = std::variant<int Row::*, OptInt Row::*, QString Row::*, QDate Row::*,
                                QDateTime Row::*, bool Row::*>;
    const TableDef* table = nullptr;
    std::vector<Member> members; // one per field of the table, same order
};

// Defined for every struct of Rows.h.
template <class Row>
const RowMeta<Row>& rowMeta();
template <> const RowMeta<AgencyRow>& rowMeta<AgencyRow>();
template <> const RowMeta<DealerRow>& rowMeta<DealerRow>();
template <> const RowMeta<ContactRow>& rowMeta<ContactRow>();
template <> const RowMeta<DMVRow>& rowMeta<DMVRow>();
template <> const RowMeta<TemplateRow>& rowMeta<TemplateRow>();
template <> const RowMeta<MasterRow>& rowMeta<MasterRow>();
template <> const RowMeta<GroupRow>& rowMeta<GroupRow>();
template <> const RowMeta<DetailRow>& rowMeta<DetailRow>();
template <> const RowMeta<SpDetailRow>& rowMeta<SpDetailRow>();
template <> const RowMeta<HistoryRow>& rowMeta<HistoryRow>();
template <> const RowMeta<OrderRow>& rowMeta<OrderRow>();

template <class Row>
int& rowKey(Row& row) {
    return row.*std::get<int Row::*>(rowMeta<Row>().members.front());
}
template <class Row>
int rowKey(const Row& row) {
    return row.*std::get<int Row::*>(rowMeta<Row>().members.front());
}

namespace rowio {

template <class Row>
void bindMember(SQLite::Statement& q, int index, const Row& row,
                const typename RowMeta<Row>::Member& member, const FieldDef& field) {
    std::visit(
        [&](auto pointer) {
            using T = std::remove_cvref_t<decltype(row.*pointer)>;
            const T& value = row.*pointer;
            if constexpr (std::is_same_v<T, int>) {
                if (value == 0)
                    q.bind(index);
                else
                    q.bind(index, value);
            } else if constexpr (std::is_same_v<T, OptInt>) {
                if (value)
                    q.bind(index, *value);
                else
                    q.bind(index);
            } else if constexpr (std::is_same_v<T, QString>) {
                // A field never holds more than its size: the rest is cut off, as a field
                // of fixed size always did.
                const QString text = field.size > 0 ? value.left(field.size) : value;
                if (text.isEmpty())
                    q.bind(index);
                else
                    q.bind(index, text.toStdString());
            } else if constexpr (std::is_same_v<T, bool>) {
                q.bind(index, value ? 1 : 0);
            } else {
                bindValue(q, index, QVariant(value));
            }
        },
        member);
}

template <class Row>
void readMember(const SQLite::Column& c, Row& row, const typename RowMeta<Row>::Member& member) {
    std::visit(
        [&](auto pointer) {
            using T = std::remove_cvref_t<decltype(row.*pointer)>;
            T& value = row.*pointer;
            if constexpr (std::is_same_v<T, int>)
                value = c.isNull() ? 0 : c.getInt();
            else if constexpr (std::is_same_v<T, OptInt>)
                value = c.isNull() ? OptInt() : OptInt(c.getInt());
            else if constexpr (std::is_same_v<T, QString>)
                value = columnText(c);
            else if constexpr (std::is_same_v<T, bool>)
                value = !c.isNull() && c.getInt() != 0;
            else if constexpr (std::is_same_v<T, QDate>)
                value = dateFromSql(columnText(c));
            else
                value = timestampFromSql(columnText(c));
        },
        member);
}

} // namespace rowio

// "d.DetailIdCode, d.IvMasterID, ..." (no alias: plain names), for SELECTs that read Rows.
template <class Row>
QString selectList(const QString& alias = {}) {
    QStringList names;
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    for (const FieldDef& f : rowMeta<Row>().table->fields)
        names << prefix + f.name;
    return names.join(QStringLiteral(", "));
}

// Reads a row from the current result row, its fields starting at column `first`.
template <class Row>
Row rowFrom(const SQLite::Statement& q, int first = 0) {
    Row row;
    const auto& meta = rowMeta<Row>();
    for (size_t i = 0; i < meta.members.size(); ++i)
        rowio::readMember(q.getColumn(first + static_cast<int>(i)), row, meta.members[i]);
    return row;
}

// Prepared insert and update of one table, for posting many rows in a row.
template <class Row>
class RowWriter {
public:
    explicit RowWriter(SQLite::Database& db) : m_db(db) {}

    // Inserts the row (its key is assigned by the table) and stores the new key in it.
    int insert(Row& row) {
        const auto& meta = rowMeta<Row>();
        const TableDef& t = *meta.table;
        if (!m_insert) {
            QStringList names, marks;
            for (size_t i = 1; i < t.fields.size(); ++i) {
                names << t.fields[i].name;
                marks << QStringLiteral("?");
            }
            m_insert = std::make_unique<SQLite::Statement>(
                m_db, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                          .arg(t.tableName(), names.join(QStringLiteral(", ")),
                               marks.join(QStringLiteral(", ")))
                          .toStdString());
        }
        m_insert->reset();
        for (size_t i = 1; i < t.fields.size(); ++i)
            rowio::bindMember(*m_insert, static_cast<int>(i), row, meta.members[i], t.fields[i]);
        m_insert->exec();
        const qint64 rowid = m_db.getLastInsertRowid();
        if (t.primaryKey.isEmpty()) {
            // The table numbers the row itself (see the agency table's trigger).
            SQLite::Statement q(m_db, QStringLiteral("SELECT %1 FROM \"%2\" WHERE rowid = ?")
                                          .arg(t.keyField(), t.tableName())
                                          .toStdString());
            q.bind(1, static_cast<int64_t>(rowid));
            rowKey(row) = q.executeStep() ? q.getColumn(0).getInt() : 0;
        } else {
            rowKey(row) = static_cast<int>(rowid);
        }
        return rowKey(row);
    }

    // Writes every field of the row whose key it carries. Throws when no such row exists.
    void update(const Row& row) {
        const auto& meta = rowMeta<Row>();
        const TableDef& t = *meta.table;
        if (!m_update) {
            QStringList sets;
            for (size_t i = 1; i < t.fields.size(); ++i)
                sets << t.fields[i].name + QStringLiteral(" = ?");
            m_update = std::make_unique<SQLite::Statement>(
                m_db, QStringLiteral("UPDATE \"%1\" SET %2 WHERE %3 = ?")
                          .arg(t.tableName(), sets.join(QStringLiteral(", ")), t.keyField())
                          .toStdString());
        }
        m_update->reset();
        const int n = static_cast<int>(t.fields.size());
        for (int i = 1; i < n; ++i)
            rowio::bindMember(*m_update, i, row, meta.members[static_cast<size_t>(i)],
                              t.fields[static_cast<size_t>(i)]);
        m_update->bind(n, rowKey(row));
        if (m_update->exec() == 0)
            throw Error(QStringLiteral("Record not found: %1 %2 in %3")
                            .arg(t.keyField())
                            .arg(rowKey(row))
                            .arg(t.fileName));
    }

    // Inserts a row without a key, updates one with a key.
    int post(Row& row) {
        if (rowKey(row) == 0)
            return insert(row);
        update(row);
        return rowKey(row);
    }

private:
    SQLite::Database& m_db;
    std::unique_ptr<SQLite::Statement> m_insert, m_update;
};

// Rows of a table matching `where` (SQL with ? marks for `params`; empty for all rows),
// in `orderBy` order (empty: by key).
template <class Row>
QList<Row> selectRows(SQLite::Database& db, const QString& where = {},
                      const QVariantList& params = {}, const QString& orderBy = {}) {
    const TableDef& t = *rowMeta<Row>().table;
    QString sql = QStringLiteral("SELECT %1 FROM \"%2\"").arg(selectList<Row>(), t.tableName());
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY ") + (orderBy.isEmpty() ? t.keyField() : orderBy);
    SQLite::Statement q(db, sql.toStdString());
    bindValues(q, params);
    QList<Row> rows;
    while (q.executeStep())
        rows.append(rowFrom<Row>(q));
    return rows;
}

template <class Row>
std::optional<Row> findRow(SQLite::Database& db, int key) {
    const QList<Row> rows = selectRows<Row>(
        db, rowMeta<Row>().table->keyField() + QStringLiteral(" = ?"), {key});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.front();
}

// Removes the row with that key; false when there was none.
template <class Row>
bool deleteRow(SQLite::Database& db, int key) {
    const TableDef& t = *rowMeta<Row>().table;
    SQLite::Statement q(db, QStringLiteral("DELETE FROM \"%1\" WHERE %2 = ?")
                                .arg(t.tableName(), t.keyField())
                                .toStdString());
    q.bind(1, key);
    return q.exec() > 0;
}

} // namespace brl
