#include "toolkit/core/RowSource.h"

#include <algorithm>

#include "toolkit/core/Dates.h"

#include <cmath>

namespace brl {

Row::Row(QStringList names, QVariantList values)
    : m_names(std::move(names)), m_values(std::move(values)) {}

Row::Row(QStringList names, std::shared_ptr<const RowBlock> block, std::size_t row)
    : m_names(std::move(names)), m_block(std::move(block)), m_row(row) {}

QVariant Row::value(const QString& field) const {
    const qsizetype size = m_names.size();
    // Callers mostly spell a name as the row does: that costs one comparison of equal texts.
    for (qsizetype i = 0; i < size; ++i)
        if (m_names[i] == field)
            return valueAt(static_cast<int>(i));
    for (qsizetype i = 0; i < size; ++i)
        if (m_names[i].compare(field, Qt::CaseInsensitive) == 0)
            return valueAt(static_cast<int>(i));
    return {};
}

QVariant Row::valueAt(int index) const {
    if (index < 0 || index >= m_names.size())
        return {};
    if (m_block)
        return m_block->value(m_row, index);
    return m_values.value(index);
}

QVariantList Row::values() const {
    if (!m_block)
        return m_values;
    QVariantList values;
    values.reserve(m_names.size());
    for (qsizetype i = 0; i < m_names.size(); ++i)
        values << m_block->value(m_row, static_cast<int>(i));
    return values;
}

bool Row::has(const QString& field) const {
    return m_names.contains(field, Qt::CaseInsensitive);
}

ListRowSource::ListRowSource(QStringList names, std::vector<QVariantList> rows)
    : m_names(std::move(names)), m_rows(std::move(rows)) {}

std::optional<Row> ListRowSource::next() {
    if (m_next >= m_rows.size())
        return std::nullopt;
    return Row(m_names, m_rows[m_next++]);
}

QString displayText(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return formatDate(value.toDate());
    case QMetaType::QDateTime:
        return formatDateTime(value.toDateTime());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return QString::number(static_cast<long long>(number));
        return QString::number(number);
    }
    default:
        return value.toString();
    }
}

} // namespace brl
