#pragma once

#include "toolkit/core/Error.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <string>

namespace SQLite {
class Database;
}

namespace brl::backend {

// What stands behind the store's statement interface (Query.h): the embedded table files
// (SqliteBackend) or a database server (PgBackend). Only the store itself sees these types.

// A value of the current result row as the statement holds it. Text points into the statement
// and stays valid until the next step or reset.
struct RawValue {
    enum class Kind : unsigned char { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    qint64 integer = 0; // Integer (and yes/no as 1 or 0)
    double real = 0;    // Real
    const char* text = nullptr; // Text: UTF-8, `size` bytes
    int size = 0;
};

// One prepared statement. Parameters are 1-based, columns 0-based.
class Statement {
public:
    virtual ~Statement() = default;

    virtual void bindNull(int index) = 0;
    virtual void bindInteger(int index, qint64 value) = 0;
    virtual void bindReal(int index, double value) = 0;
    // UTF-8 text, read when the statement runs: the caller keeps `utf8` alive and unchanged
    // until then (the row writers reuse one buffer per field from row to row).
    virtual void bindTextRef(int index, const std::string& utf8) = 0;
    // UTF-8 text copied at once.
    virtual void bindText(int index, const std::string& utf8) = 0;

    // The next result row; false once they are used up.
    virtual bool step() = 0;
    // Runs a statement without result rows; the number of rows changed.
    virtual int exec() = 0;
    // Ready to run again; the bound values are cleared.
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    // NULL reads as 0; a yes/no column as 1 or 0.
    virtual qint64 integer(int column) const = 0;
    // NULL reads as empty text; dates as "yyyy-mm-dd", moments as "yyyy-mm-dd hh:mm:ss".
    virtual QString text(int column) const = 0;
    // NULL gives an invalid QVariant, integers (and yes/no) qlonglong, reals double, the rest
    // QString as text() reads it.
    virtual QVariant value(int column) const = 0;
    // The same value without a copy: what value() would give, before it is made a QVariant.
    virtual RawValue raw(int column) const = 0;
    // raw() of `count` columns from `first` on, into `values`.
    virtual void rawRow(int first, int count, RawValue* values) const {
        for (int c = 0; c < count; ++c)
            values[c] = raw(first + c);
    }
};

// One connection.
class Backend {
public:
    virtual ~Backend() = default;

    virtual std::unique_ptr<Statement> prepare(const QString& sql) = 0;
    // Runs statements without parameters or rows (transaction control).
    virtual void execute(const QString& sql) = 0;
    virtual qint64 lastInsertId() = 0;
    virtual bool inTransaction() = 0;
    // The statement that opens an outermost write transaction.
    virtual QString beginSql() const = 0;
    // The table files beneath, or null on a server.
    virtual SQLite::Database* sqlite() { return nullptr; }
    // Many rows into `table` in one go, given in the server's copy text: each row ends in a
    // newline, its fields (the `columns`, in order) are separated by tabs, \N is NULL, and a
    // backslash, tab, newline or carriage return inside a field is written \\, \t, \n or \r
    // (CopyText). Inside the open transaction; the table's checks and triggers apply as to an
    // INSERT. Only a server takes rows this way: the table files throw Error.
    virtual void copyRows(const QString& table, const QStringList& columns,
                          const std::string& rows) {
        throw Error(QStringLiteral("Rows are copied in bulk only to a database server"));
    }
};

} // namespace brl::backend
