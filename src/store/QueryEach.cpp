/*
 * Runs one SQL statement for each of several sets of parameter values and reads the rows of all
 * sets as one stream, with m_set naming the set the current row came from. On the table files it
 * runs a single Query for each set in turn, resetting and rebinding it between sets. On a server
 * it rewrites the statement once, turning each ? into a column of unnested arrays. A lateral join
 * then runs the statement for every set in one execution, with rows ordered by set.
 */
#include "store/QueryEach.h"

#include "store/ServerArrays.h"
#include "store/SqlValues.h"
#include "toolkit/core/Error.h"

#include <QStringList>

namespace brl {

namespace {

bool isNullValue(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

bool isWholeNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// The server's type of a parameter: the type of the values the sets give it.
QString serverTypeOf(const QList<QVariantList>& sets, int parameter) {
    // The first set with a non-null value at that position decides the type, and text is used when
    // every set has NULL there. Sets {1, null} and {2, "a"} give bigint for parameter 0 and text
    // for parameter 1.
    for (const QVariantList& set : sets) {
        if (parameter >= set.size() || isNullValue(set.at(parameter)))
            continue;
        const QVariant& value = set.at(parameter);
        if (isWholeNumber(value))
            return QStringLiteral("bigint");
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return QStringLiteral("double precision");
        case QMetaType::QDate:
            return QStringLiteral("date");
        case QMetaType::QDateTime:
            return QStringLiteral("timestamp");
        default:
            return QStringLiteral("text");
        }
    }
    return QStringLiteral("text");
}

// One value as Query::bind binds it, into an array of the server: NULL for a null value, an
// empty text or an invalid date.
void appendValue(ServerArray& array, const QVariant& value) {
    if (isNullValue(value)) {
        array.appendNull();
        return;
    }
    if (value.typeId() == QMetaType::Bool) {
        array.appendInteger(value.toBool() ? 1 : 0);
        return;
    }
    if (isWholeNumber(value)) {
        array.appendInteger(value.toLongLong());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Reals go as 17-digit text, as the statement's own binds send them, so the array keeps
        // each double exact.
        array.appendText(QByteArray::number(value.toDouble(), 'g', 17).toStdString());
        return;
    case QMetaType::QDate:
        array.appendText(sqlDate(value.toDate()).toStdString());
        return;
    case QMetaType::QDateTime:
        array.appendText(sqlTimestamp(value.toDateTime()).toStdString());
        return;
    default:
        array.appendText(value.toString().toStdString());
    }
}

} // namespace

// Copies quoted text, quoted names and comments unchanged, and replaces each ? outside them with
// prefix and a number. A bare ? takes one more than the highest number so far, and ?N keeps N. "a
// = ? AND b = ?3 AND c = ?" with prefix "x.p" gives "a = x.p1 AND b = x.p3 AND c = x.p4", with
// parameters 4.
QString parametersAsColumns(const QString& sql, const QString& prefix, int& parameters) {
    QString out;
    out.reserve(sql.size() + 32);
    parameters = 0;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    const auto copyTo = [&](qsizetype stop) {
        out += QStringView(sql).mid(i, stop - i);
        i = stop;
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text or name; a doubled quote stands for one inside it.
            qsizetype j = i + 1;
            // An unterminated quote runs to the end of the text.
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            copyTo(std::min(j, n));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // A -- comment is copied up to its newline, which the next pass copies as an ordinary
            // character.
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            copyTo(end < 0 ? n : end);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            copyTo(end < 0 ? n : end + 2);
        } else if (c == QLatin1Char('?')) {
            qsizetype j = i + 1;
            while (j < n && sql.at(j).isDigit())
                ++j;
            const int number = j > i + 1 ? sql.mid(i + 1, j - i - 1).toInt() : parameters + 1;
            parameters = std::max(parameters, number);
            out += prefix + QString::number(number);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QueryEach::QueryEach(Connection& connection, const QString& sql, QList<QVariantList> sets)
    : m_connection(connection), m_sql(sql), m_sets(std::move(sets)),
      m_server(connection.onServer()) {
    // On the table files nothing is prepared here, because next() runs each set itself; on a
    // server with no sets m_query stays empty and next() gives false at once.
    if (!m_server || m_sets.isEmpty())
        return;
    // SELECT x.set, q.* FROM unnest(the arrays) WITH ORDINALITY x(p1, ..., set)
    //   CROSS JOIN LATERAL (the statement for x's values, its rows numbered) q
    //   ORDER BY x.set, q.row
    int parameters = 0;
    const QString inner = parametersAsColumns(sql, QStringLiteral("x.brl_p"), parameters);
    QStringList arrays, columns;
    for (int p = 0; p < parameters; ++p) {
        // Each parameter becomes one array of its value from every set, cast to the type
        // serverTypeOf picks, e.g. ?1::bigint[].
        arrays << QStringLiteral("?%1::%2[]").arg(p + 1).arg(serverTypeOf(m_sets, p));
        columns << QStringLiteral("brl_p%1").arg(p + 1);
    }
    columns << QStringLiteral("brl_set");
    // WITH ORDINALITY numbers the sets from 1 as brl_set and row_number() numbers each set's rows,
    // so rows come grouped by set in set order, then by brl_row.
    const QString each =
        QStringLiteral("SELECT x.brl_set, q.* FROM unnest(%1) WITH ORDINALITY AS x(%2) "
                       "CROSS JOIN LATERAL (SELECT s.*, row_number() OVER () AS brl_row "
                       "FROM (%3) s) q ORDER BY x.brl_set, q.brl_row")
            .arg(arrays.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")), inner);
    m_query.emplace(m_connection, each);
    for (int p = 0; p < parameters; ++p) {
        ServerArray array;
        for (const QVariantList& set : std::as_const(m_sets))
            appendValue(array, p < set.size() ? set.at(p) : QVariant());
        // The literal is bound as plain text and cast to an array by the ::type[] in the SQL.
        m_query->bindText(p + 1, QString::fromStdString(array.literal()));
    }
}

bool QueryEach::next() {
    if (m_server) {
        if (!m_query || !m_query->next())
            return false;
        // Column 0 is brl_set, counted from 1, so subtracting 1 gives the index into m_sets.
        m_set = m_query->integer64(0) - 1;
        return true;
    }
    // Moves on to the next set until one yields a row, so sets without rows are skipped. The Query
    // is made for the first set and reset for each later one.
    for (;;) {
        if (m_query && m_query->next())
            return true;
        if (m_set + 1 >= m_sets.size())
            return false;
        ++m_set;
        if (!m_query)
            m_query.emplace(m_connection, m_sql);
        else
            m_query->reset();
        m_query->bindAll(m_sets.at(m_set));
    }
}

QVariant QueryEach::value(int column) const {
    return m_query->value(at(column));
}

QString QueryEach::text(int column) const {
    return m_query->text(at(column));
}

int QueryEach::integer(int column) const {
    return m_query->integer(at(column));
}

bool QueryEach::isNull(int column) const {
    return m_query->isNull(at(column));
}

} // namespace brl
