#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brl {

class Row;

// The values of many rows kept together, as a source read them: a value becomes a QVariant only
// when a row is asked for it, so a report pays for the fields it prints, not for every field of
// every row. Rows hold the block they come from (shared) and their place in it.
class RowBlock {
public:
    virtual ~RowBlock() = default;
    // The value at `index` of the row names() of row number `row`; null past the row's values.
    virtual QVariant value(std::size_t row, int index) const = 0;
};

// One row of a result: named values. The names are shared between the rows of one source
// (Qt's implicit sharing), so a row costs little more than its values.
class Row {
public:
    Row() = default;
    Row(QStringList names, QVariantList values);
    // Row number `row` of a block, its values named by `names`.
    Row(QStringList names, std::shared_ptr<const RowBlock> block, std::size_t row);

    // The value of a field, names compared without regard to case; null when absent.
    QVariant value(const QString& field) const;
    // The value at a position of names(); null past the end.
    QVariant valueAt(int index) const;
    bool has(const QString& field) const;
    const QStringList& names() const { return m_names; }
    // Every value, in the order of names().
    QVariantList values() const;

private:
    QStringList m_names;
    QVariantList m_values;
    std::shared_ptr<const RowBlock> m_block;
    std::size_t m_row = 0;
};

// Rows handed out one at a time, so reports and grids never hold a whole table. A SQLite
// query, a file or a test's list all fit behind it.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The next row, or nothing once the rows are used up.
    virtual std::optional<Row> next() = 0;
};

// Rows kept in memory: fixtures and small lists.
class ListRowSource final : public RowSource {
public:
    ListRowSource(QStringList names, std::vector<QVariantList> rows);
    std::optional<Row> next() override;

private:
    QStringList m_names;
    std::vector<QVariantList> m_rows;
    std::size_t m_next = 0;
};

// Rows made by a function that answers nothing at the end: generated rows and adapters.
class FunctionRowSource final : public RowSource {
public:
    explicit FunctionRowSource(std::function<std::optional<Row>()> next) : m_next(std::move(next)) {}
    std::optional<Row> next() override { return m_next(); }

private:
    std::function<std::optional<Row>()> m_next;
};

// A value as a clerk reads it: dates mm/dd/yyyy, date-times with the time, whole numbers
// without a decimal point, booleans True/False, null as empty.
QString displayText(const QVariant& value);

// Opens the rows afresh each time it is called; a report that is printed twice or previewed
// and then printed reads its rows again.
using RowOpener = std::function<std::unique_ptr<RowSource>()>;

} // namespace brl
