#pragma once

#include "store/Query.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace brl {

// One SELECT asked for many sets of values at once, for a routine that looks up a thousand
// things in a row (the serials of a status batch). The SQL is written for one set, with
// parameters ?1 ... ?k, and each set gives its k values as Query::bind takes them. The rows
// come set by set in the order the sets were given, and within a set in the statement's own
// order; set() tells which set the current row answers.
//
// On the table files the statement runs once per set, each run a lookup in this process. On a
// database server every set goes to the server in one statement (the values as arrays, the SQL
// run for each of them), so the lookups cost one trip to the server instead of one each.
class QueryEach {
public:
    QueryEach(Connection& connection, const QString& sql, QList<QVariantList> sets);
    QueryEach(const QueryEach&) = delete;
    QueryEach& operator=(const QueryEach&) = delete;

    // Steps to the next result row of any set; false once the rows of every set are used up.
    bool next();
    // The set (0-based, in the order given) the current row answers.
    qsizetype set() const { return m_set; }

    QVariant value(int column) const;
    QString text(int column) const; // NULL reads as empty text
    int integer(int column) const;  // NULL reads as 0
    bool isNull(int column) const;

private:
    int at(int column) const { return m_server ? column + 1 : column; }

    Connection& m_connection;
    QString m_sql;
    QList<QVariantList> m_sets;
    bool m_server = false;
    std::optional<Query> m_query;
    qsizetype m_set = -1;
};

// The SQL of a statement written for one set of values (parameters ?N or ?) with each
// parameter N replaced by `prefix` followed by N; text in quotes and comments stays as it is.
// `parameters` receives the highest parameter number.
QString parametersAsColumns(const QString& sql, const QString& prefix, int& parameters);

} // namespace brl
