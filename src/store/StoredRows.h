#pragma once

#include "store/Schema.h"
#include "toolkit/core/RowSource.h"

#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brl {

class Query;

namespace backend {
struct RawValue;
} // namespace backend

using RowFunction = std::function<QVariant(const Row&)>;

// What the rows of one source hold and how each value reads, shared by every block the source
// fills. A row's values, in order: the read columns, the values shared by a whole block, the
// calculated ones, the derived ones.
struct RowShape {
    QStringList names;             // one per value, in that order
    std::vector<FieldType> types;  // one per read column: dates read as QDate, timestamps as
                                   // QDateTime, booleans as bool, the rest as the statement
                                   // gives them (integers qlonglong, reals double, text QString)
    int shared = 0;
    // Worked out once, as each row is read (they may read other tables).
    std::vector<RowFunction> calculated;
    // Worked out from the row's own values each time one is asked for: names of codes, cut
    // texts. Nothing is spent on one a report does not print.
    std::vector<RowFunction> derived;
    // Columns read after the named ones and kept as read, without a name (where the next page
    // of a view restarts).
    int trailing = 0;

    int readColumns() const { return static_cast<int>(types.size()); }
};

// Rows of a query kept as the statement held them: integers and reals as numbers, text as its
// UTF-8 bytes in one buffer. A value is made a QVariant when a row is asked for it. Always
// owned by a shared_ptr: its rows hold it.
class StoredRows final : public RowBlock, public std::enable_shared_from_this<StoredRows> {
public:
    explicit StoredRows(std::shared_ptr<const RowShape> shape, QVariantList shared = {});
    ~StoredRows() override;
    StoredRows(const StoredRows&) = delete;
    StoredRows& operator=(const StoredRows&) = delete;

    void reserve(std::size_t rows);
    // Keeps the query's current result row (its columns from `first` on: the read ones, then
    // the trailing ones) and works out its calculated values.
    void append(Query& query, int first = 0);

    std::size_t size() const { return m_rows; }
    Row row(std::size_t row) const;
    // The trailing columns of a row, as the statement gave them.
    QVariantList trailing(std::size_t row) const;

    QVariant value(std::size_t row, int index) const override;

private:
    struct Cell {
        qint64 data = 0; // the integer, the real's bits, or where the text starts
        int size = 0;    // bytes of text
        unsigned char kind = 0;
    };
    QVariant asRead(const Cell& cell) const;
    const Cell& cell(std::size_t row, int column) const {
        return m_cells[row * static_cast<std::size_t>(m_stride) + static_cast<std::size_t>(column)];
    }

    std::shared_ptr<const RowShape> m_shape;
    QVariantList m_shared;
    int m_stride; // cells per row: read and trailing columns
    std::size_t m_rows = 0;
    std::vector<Cell> m_cells;
    std::string m_text;
    std::vector<QVariant> m_calculated;
    std::vector<backend::RawValue> m_raw; // the row being kept
};

} // namespace brl
