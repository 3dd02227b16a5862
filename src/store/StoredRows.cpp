/*
 * Keeps the rows of a query compactly and makes each value a QVariant only when it is asked for.
 * append copies the statement's current row through rawRow into fixed-size cells: integers and
 * reals in place, text appended to one shared UTF-8 buffer with its offset and length in the cell.
 * It then runs the shape's calculated functions on the new row and stores their results. value
 * walks an index through the shape's four parts in order: typed read columns, values shared by the
 * block, stored calculated values, then derived functions run on each call.
 */
#include "store/StoredRows.h"

#include "store/Backend.h"
#include "store/Query.h"
#include "store/Sql.h"

#include <bit>

namespace brl {

backend::Statement& statementOf(Query& query);

namespace {

using Kind = backend::RawValue::Kind;

// A value that is null stays null. A date or timestamp text that does not parse also reads as
// null, and a boolean is true for any nonzero integer.
QVariant typed(const QVariant& value, FieldType type) {
    if (!value.isValid())
        return {};
    switch (type) {
    case FieldType::Date: {
        const QDate date = dateFromSql(value.toString());
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case FieldType::Timestamp: {
        const QDateTime moment = timestampFromSql(value.toString());
        return moment.isValid() ? QVariant(moment) : QVariant();
    }
    case FieldType::Boolean:
        return QVariant(value.toLongLong() != 0);
    default:
        return value;
    }
}

} // namespace

// The stride counts read and trailing cells only; for example, 5 field types and 2 trailing
// columns give 7 cells per row. Shared, calculated and derived values take no cell.
StoredRows::StoredRows(std::shared_ptr<const RowShape> shape, QVariantList shared)
    : m_shape(std::move(shape)), m_shared(std::move(shared)),
      m_stride(m_shape->readColumns() + m_shape->trailing) {}

StoredRows::~StoredRows() = default;

void StoredRows::reserve(std::size_t rows) {
    m_cells.reserve(rows * static_cast<std::size_t>(m_stride));
    // One stored calculated value per row and function.
    m_calculated.reserve(rows * m_shape->calculated.size());
}

void StoredRows::append(Query& query, int first) {
    // m_raw is reused from row to row. Text pointers in it point into the statement's current row,
    // so the text is copied into m_text before the next step.
    m_raw.resize(static_cast<std::size_t>(m_stride));
    statementOf(query).rawRow(first, m_stride, m_raw.data());
    for (const backend::RawValue& raw : m_raw) {
        Cell cell;
        cell.kind = static_cast<unsigned char>(raw.kind);
        switch (raw.kind) {
        case Kind::Null:
            break;
        case Kind::Integer:
            cell.data = raw.integer;
            break;
        case Kind::Real:
            // The real's bit pattern shares the 64-bit slot with integers; asRead casts it back.
            cell.data = std::bit_cast<qint64>(raw.real);
            break;
        case Kind::Text:
            // For text, data holds the byte offset into m_text and size holds the byte count.
            cell.data = static_cast<qint64>(m_text.size());
            cell.size = raw.size;
            m_text.append(raw.text, static_cast<std::size_t>(raw.size));
            break;
        }
        m_cells.push_back(cell);
    }
    // The row is counted before its calculated values exist, so row(added) and value() already
    // answer for it while they are worked out.
    const std::size_t added = m_rows++;
    if (!m_shape->calculated.empty()) {
        const Row current = row(added);
        for (const RowFunction& calc : m_shape->calculated)
            m_calculated.push_back(calc(current));
    }
}

Row StoredRows::row(std::size_t row) const {
    // shared_from_this needs the block to be owned by a shared_ptr and throws bad_weak_ptr
    // otherwise.
    return Row(m_shape->names, shared_from_this(), row);
}

QVariantList StoredRows::trailing(std::size_t row) const {
    QVariantList values;
    values.reserve(m_shape->trailing);
    for (int c = m_shape->readColumns(); c < m_stride; ++c)
        values << asRead(cell(row, c));
    return values;
}

QVariant StoredRows::asRead(const Cell& cell) const {
    switch (static_cast<Kind>(cell.kind)) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return QVariant(static_cast<qlonglong>(cell.data));
    case Kind::Real:
        return QVariant(std::bit_cast<double>(cell.data));
    case Kind::Text:
        return QVariant(QString::fromUtf8(m_text.data() + cell.data, cell.size));
    }
    return {};
}

// Index example with 3 read columns, 1 shared value, 2 calculated and 1 derived: index 5 becomes 2
// after the read columns and 1 after the shared value, so it is the second calculated value.
QVariant StoredRows::value(std::size_t row, int index) const {
    if (row >= m_rows || index < 0)
        return {};
    const int read = m_shape->readColumns();
    if (index < read)
        return typed(asRead(cell(row, index)), m_shape->types[static_cast<std::size_t>(index)]);
    index -= read;
    if (index < m_shape->shared)
        return m_shared.value(index);
    index -= m_shape->shared;
    const int calculated = static_cast<int>(m_shape->calculated.size());
    if (index < calculated) {
        // A calculated value asks for the ones after it before they are worked out: null.
        const std::size_t at = row * m_shape->calculated.size() + static_cast<std::size_t>(index);
        return at < m_calculated.size() ? m_calculated[at] : QVariant();
    }
    index -= calculated;
    // A derived value is recomputed on every call over a fresh Row, and nothing is cached.
    if (index < static_cast<int>(m_shape->derived.size()))
        return m_shape->derived[static_cast<std::size_t>(index)](this->row(row));
    return {};
}

} // namespace brl
