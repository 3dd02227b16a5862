#pragma once

#ifndef BRL_STORE_INTERNALS
#error "store/internal is the store's own: post through TDM1 or store/PlainRows.h"
#endif

#include "store/Backend.h"
#include "store/Query.h"
#include "store/Rows.h"
#include "store/Schema.h"
#include "store/SqlValues.h"
#include "store/internal/Tables.h"
#include "toolkit/core/Error.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brl {

// The statement beneath a query (Query.cpp): the row mapping binds and reads fields on it.
backend::Statement& statementOf(Query& query);

// The generic row writers: any row struct in and out of its table, with no rule applied. Only
// the store uses them; TDM1 wraps the ruled tables' posts around them and store/PlainRows.h
// offers them for the tables without rules.

template <class Row>
struct RowMeta {
    const TableDef* table = nullptr;
    std::vector<RowMember<Row>> members; // one per field of the table, same order
};

template <class Row>
const RowMeta<Row>& rowMeta() {
    static const RowMeta<Row> meta = [] {
        const TableDecl<Row>& d = tableDecl<Row>();
        RowMeta<Row> m;
        m.table = &tableDef(QLatin1String(d.fileName));
        for (const FieldDecl<Row>& f : d.fields)
            m.members.push_back(f.member);
        return m;
    }();
    return meta;
}

template <class Row>
int& rowKey(Row& row) {
    return row.*std::get<int Row::*>(rowMeta<Row>().members.front());
}
template <class Row>
int rowKey(const Row& row) {
    return row.*std::get<int Row::*>(rowMeta<Row>().members.front());
}

namespace rowio {

// UTF-8 of the text cut to `size` characters (0: whole) into `out`, which keeps its capacity
// from row to row.
void utf8Into(std::string& out, const QString& text, int size);
// "yyyy-mm-dd" / "yyyy-mm-dd hh:mm:ss" into `out`; empty for an invalid value.
void dateInto(std::string& out, const QDate& date);
void timestampInto(std::string& out, const QDateTime& moment);

// Binds the UTF-8 in `text` (NULL when empty). The statement reads the buffer when it runs,
// so the buffer must outlive the step and stay unchanged until then.
inline void bindText(backend::Statement& q, int index, const std::string& text) {
    if (text.empty())
        q.bindNull(index);
    else
        q.bindTextRef(index, text);
}

// Binds the members of a row; one text buffer per field, reused from row to row.
template <class Row>
class RowBinder {
public:
    RowBinder() : m_buffers(rowMeta<Row>().members.size()) {}

    // Fields from `first` on, at parameters `firstParam`, `firstParam` + 1, ...
    void bind(backend::Statement& q, const Row& row, size_t first, int firstParam) {
        const RowMeta<Row>& meta = rowMeta<Row>();
        for (size_t i = first; i < meta.members.size(); ++i)
            bindField(q, firstParam + static_cast<int>(i - first), row, i, meta);
    }

private:
    void bindField(backend::Statement& q, int index, const Row& row, size_t i,
                   const RowMeta<Row>& meta) {
        std::visit(
            [&](auto pointer) {
                using T = std::remove_cvref_t<decltype(row.*pointer)>;
                const T& value = row.*pointer;
                if constexpr (std::is_same_v<T, int>) {
                    if (value == 0)
                        q.bindNull(index);
                    else
                        q.bindInteger(index, value);
                } else if constexpr (std::is_same_v<T, OptInt>) {
                    if (value)
                        q.bindInteger(index, *value);
                    else
                        q.bindNull(index);
                } else if constexpr (std::is_same_v<T, bool>) {
                    q.bindInteger(index, value ? 1 : 0);
                } else {
                    std::string& buffer = m_buffers[i];
                    if constexpr (std::is_same_v<T, QString>)
                        // A field never holds more than its size: the rest is cut off, as a
                        // field of fixed size always did.
                        utf8Into(buffer, value, meta.table->fields[i].size);
                    else if constexpr (std::is_same_v<T, QDate>)
                        dateInto(buffer, value);
                    else
                        timestampInto(buffer, value);
                    bindText(q, index, buffer);
                }
            },
            meta.members[i]);
    }

    std::vector<std::string> m_buffers;
};

template <class Row>
void readMember(const backend::Statement& q, int c, Row& row, const RowMember<Row>& member) {
    std::visit(
        [&](auto pointer) {
            using T = std::remove_cvref_t<decltype(row.*pointer)>;
            T& value = row.*pointer;
            if constexpr (std::is_same_v<T, int>)
                value = static_cast<int>(q.integer(c));
            else if constexpr (std::is_same_v<T, OptInt>)
                value = q.isNull(c) ? OptInt() : OptInt(static_cast<int>(q.integer(c)));
            else if constexpr (std::is_same_v<T, QString>)
                value = q.text(c);
            else if constexpr (std::is_same_v<T, bool>)
                value = q.integer(c) != 0;
            else if constexpr (std::is_same_v<T, QDate>)
                value = dateFromSql(q.text(c));
            else
                value = timestampFromSql(q.text(c));
        },
        member);
}

template <class Row> Row rowFrom(const backend::Statement& q, int first) {
    Row row;
    const auto& meta = rowMeta<Row>();
    for (size_t i = 0; i < meta.members.size(); ++i)
        readMember(q, first + static_cast<int>(i), row, meta.members[i]);
    return row;
}

template <class Row>
const QString& insertSql() {
    static const QString sql = [] {
        const TableDef& t = *rowMeta<Row>().table;
        QStringList names, marks;
        for (size_t i = 1; i < t.fields.size(); ++i) {
            names << t.fields[i].name;
            marks << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(t.tableName(), names.join(QStringLiteral(", ")),
                 marks.join(QStringLiteral(", ")));
    }();
    return sql;
}

template <class Row>
const QString& updateSql() {
    static const QString sql = [] {
        const TableDef& t = *rowMeta<Row>().table;
        QStringList sets;
        for (size_t i = 1; i < t.fields.size(); ++i)
            sets << t.fields[i].name + QStringLiteral(" = ?");
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
            .arg(t.tableName(), sets.join(QStringLiteral(", ")), t.keyField());
    }();
    return sql;
}

// The key the table gave the row just inserted (the agency table numbers its rows by a trigger,
// see insertedKeySql).
int keyOfLastInsert(Connection& connection, const TableDef& table);

Error recordNotFound(const TableDef& table, int key);

} // namespace rowio

// Insert and update of one table, their statements borrowed from the connection for the
// writer's life: posting many rows in a row binds and steps, nothing more.
template <class Row>
class RowWriter {
public:
    explicit RowWriter(Connection& connection) : m_connection(connection) {}

    // Inserts the row (its key is assigned by the table) and stores the new key in it.
    int insert(Row& row) {
        if (!m_insert)
            m_insert.emplace(m_connection, rowio::insertSql<Row>());
        backend::Statement& q = statementOf(*m_insert);
        q.reset();
        m_binder.bind(q, row, 1, 1);
        q.exec();
        rowKey(row) = rowio::keyOfLastInsert(m_connection, *rowMeta<Row>().table);
        return rowKey(row);
    }

    // Writes every field of the row whose key it carries. Throws when no such row exists.
    void update(const Row& row) {
        if (!m_update)
            m_update.emplace(m_connection, rowio::updateSql<Row>());
        backend::Statement& q = statementOf(*m_update);
        q.reset();
        const int n = static_cast<int>(rowMeta<Row>().members.size());
        m_binder.bind(q, row, 1, 1);
        q.bindInteger(n, rowKey(row));
        if (q.exec() == 0)
            throw rowio::recordNotFound(*rowMeta<Row>().table, rowKey(row));
    }

    // Inserts a row without a key, updates one with a key.
    int post(Row& row) {
        if (rowKey(row) == 0)
            return insert(row);
        update(row);
        return rowKey(row);
    }

private:
    Connection& m_connection;
    std::optional<Query> m_insert, m_update;
    rowio::RowBinder<Row> m_binder;
};

namespace rowio {

// Removes the row with that key; throws when there was none.
template <class Row>
void remove(Connection& connection, int key) {
    const TableDef& t = *rowMeta<Row>().table;
    Query q(connection, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t.tableName(),
                                                                           t.keyField()));
    q.bind(1, key);
    if (q.exec() == 0)
        throw recordNotFound(t, key);
}

template <class Row>
int post(Connection& connection, Row& row) {
    RowWriter<Row> writer(connection);
    return writer.post(row);
}

} // namespace rowio

} // namespace brl
