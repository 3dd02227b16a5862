#pragma once

#ifndef BRL_STORE_INTERNALS
#error "store/internal is the store's own: post through TDM1 or store/PlainRows.h"
#endif

#include "store/Rows.h"
#include "store/Schema.h"

#include <concepts>
#include <tuple>
#include <variant>
#include <vector>

namespace brl {

// Every row struct, in the order the log-on opens the tables.
using AllRows = std::tuple<AgencyRow, DealerRow, ContactRow, DMVRow, TemplateRow, MasterRow,
                           GroupRow, DetailRow, SpDetailRow, HistoryRow, OrderRow>;

template <class Row>
using RowMember = std::variant<int Row::*, OptInt Row::*, QString Row::*, QDate Row::*,
                               QDateTime Row::*, bool Row::*>;

// One field of a table: its schema entry and the member of the row struct that holds it.
template <class Row>
struct FieldDecl {
    FieldDef def;
    RowMember<Row> member;
};

// One table, declared once (Schema.cpp): the schema (TableDef), the row mapping and the
// default field sizes of forms all follow from it.
template <class Row>
struct TableDecl {
    const char* fileName;
    TableFolder folder;
    const char* primaryKey; // empty for the agency table
    std::vector<FieldDecl<Row>> fields;
    std::vector<IndexDef> indexes;
};

// Defined for every struct of AllRows (Schema.cpp).
template <class Row>
const TableDecl<Row>& tableDecl();

// The makers take only a member whose type fits the field's type, so a declaration whose
// struct and schema disagree does not compile.
namespace decl {

template <class Row>
FieldDecl<Row> key(const char* name, int Row::*member) {
    return {{QLatin1String(name), FieldType::AutoInc, 0}, member};
}

template <class Row>
FieldDecl<Row> text(const char* name, int size, QString Row::*member) {
    return {{QLatin1String(name), FieldType::Char, size}, member};
}

// A reference to another table (int: 0 for none) or a number (OptInt).
template <class Row, class T>
    requires std::same_as<T, int> || std::same_as<T, OptInt>
FieldDecl<Row> integer(const char* name, T Row::*member) {
    return {{QLatin1String(name), FieldType::Integer, 0}, member};
}

template <class Row>
FieldDecl<Row> date(const char* name, QDate Row::*member) {
    return {{QLatin1String(name), FieldType::Date, 0}, member};
}

template <class Row>
FieldDecl<Row> timestamp(const char* name, QDateTime Row::*member) {
    return {{QLatin1String(name), FieldType::Timestamp, 0}, member};
}

template <class Row>
FieldDecl<Row> boolean(const char* name, bool Row::*member) {
    return {{QLatin1String(name), FieldType::Boolean, 0}, member};
}

inline IndexDef index(const char* name, const char* field) {
    return {QLatin1String(name), QLatin1String(field)};
}

} // namespace decl

} // namespace brl
