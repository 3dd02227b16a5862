#pragma once

#include <QString>
#include <QStringList>

#include <string_view>

namespace brl {

struct TableDef;

// The store's SQL as a database server (PostgreSQL) takes it. The query files are written
// once, for both the table files and the server; where the two dialects differ the server's
// connection turns each statement into its own form here:
// - parameters "?" and "?N" become "$N" (a bare "?" takes the number after the highest one
//   so far, as SQLite numbers them);
// - IFNULL(a, b) becomes COALESCE(a, b);
// - LIKE becomes ILIKE: SQLite's LIKE ignores the letter case of ASCII letters;
// - a yes/no field compared with the literal 0 or 1 ("IvPrint = 0") is compared with FALSE or
//   TRUE, since the server keeps yes/no as a real boolean;
// - a quoted table or field name ("IvDetail") is written in lower case, as the server folds
//   unquoted ones; other quoted names ("C") stay as they are.
// - an INSERT into one of the tables gets "RETURNING" its key, so that the key of the row it
//   made is known without asking the server again (returnsKey).
// Text in single quotes and comments are left as they are.
struct ServerSql {
    QString text;
    int parameters = 0; // the highest parameter number used
    bool returnsKey = false; // an INSERT that returns the key of each row it made
    // The names given by AS (not a CAST's type), as written: the server folds them to lower
    // case, and the connection gives result columns back their spelling.
    QStringList names;
};
ServerSql serverSql(const QString& sql);

// The statements that make one table on a server when it is not there yet: the table with its
// key as an identity column, text sizes as CHECK constraints, dates as DATE, moments as
// TIMESTAMP(0), yes/no as BOOLEAN; then its declared indexes and the program's speed indexes.
// Text compares byte by byte (COLLATE "C"), so rows sort as they do in the table files.
QStringList serverCreateSql(const TableDef& table);

// An index's name on the server. Index names there are one namespace for every table, so a
// declared name that two tables use ("byMasterID") takes the table's name in front
// ("IvDetail_byMasterID"); every other keeps its declared name.
QString serverIndexName(const TableDef& table, const QString& declaredName);

// Appends a value in the text format of the server's COPY: backslash, tab, newline and
// carriage return escaped. `Bytes` is std::string or QByteArray.
template <class Bytes> void appendCopyText(Bytes& out, std::string_view value) {
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

} // namespace brl
