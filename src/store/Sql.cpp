#include "store/SqlValues.h"

#include "toolkit/core/Dates.h"

namespace brl {

QString sqlDate(const QDate& date) { return formatIsoDate(date); }

QString sqlTimestamp(const QDateTime& moment) { return formatIsoTimestamp(moment); }

QDate dateFromSql(const QString& text) { return parseIsoDate(text); }

QDateTime timestampFromSql(const QString& text) { return parseIsoTimestamp(text); }

QString columnText(const SQLite::Column& column) {
    if (column.isNull())
        return {};
    return QString::fromUtf8(column.getText(), column.getBytes());
}

void bindValue(SQLite::Statement& statement, int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        statement.bind(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        statement.bind(index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::ULongLong:
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        statement.bind(index, value.toDouble());
        return;
    case QMetaType::QDate:
        if (!value.toDate().isValid())
            statement.bind(index);
        else
            statement.bind(index, sqlDate(value.toDate()).toStdString());
        return;
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid())
            statement.bind(index);
        else
            statement.bind(index, sqlTimestamp(value.toDateTime()).toStdString());
        return;
    default: {
        const QString text = value.toString();
        if (text.isEmpty())
            statement.bind(index);
        else
            statement.bind(index, text.toStdString());
    }
    }
}

void bindValues(SQLite::Statement& statement, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        bindValue(statement, i + 1, values.at(i));
}

QVariant columnValue(const SQLite::Column& column) {
    if (column.isNull())
        return {};
    if (column.isInteger())
        return QVariant(static_cast<qlonglong>(column.getInt64()));
    if (column.isFloat())
        return QVariant(column.getDouble());
    return QVariant(columnText(column));
}

} // namespace brl
