#pragma once

#include "store/Rows.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace brl {

class Connection;
class Query;

// Rows of Rows.h in and out of their tables, for the query files of the subsystems. Values are
// bound, text is cut to its field's size, empty text and invalid dates are stored as NULL.
//
// Reads take any table. Writes take only the tables without rules (PlainRow): a range, group,
// item or history row goes through TDM1's posts, with its stamp and history row, and posting
// one here does not compile.

// Rows of the table matching `where` (SQL with ? marks for `params`; empty for every row), in
// `orderBy` order (empty: by key).
template <class Row>
QList<Row> selectRows(Connection& connection, const QString& where = {},
                      const QVariantList& params = {}, const QString& orderBy = {});
// The first such row in that order, if any.
template <class Row>
std::optional<Row> firstRow(Connection& connection, const QString& where = {},
                            const QVariantList& params = {}, const QString& orderBy = {});
template <class Row>
std::optional<Row> findRow(Connection& connection, int key);

// "d.DetailIdCode, d.IvMasterID, ..." (no alias: plain names), for a query file's own SELECT
// whose rows readRow reads.
template <class Row>
QString selectList(const QString& alias = {});
// A row from the query's current result row, its fields from column `first` on.
template <class Row>
Row readRow(Query& query, int first = 0);

// Inserts a row without a key (the table gives it one, stored into the row) or writes every
// field of the row with that key (Error when there is none). Returns the key.
template <PlainRow Row>
int postRow(Connection& connection, Row& row);
// Removes the row with that key; Error when there is none.
template <PlainRow Row>
void deleteRow(Connection& connection, int key);

} // namespace brl
