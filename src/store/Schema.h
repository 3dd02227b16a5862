#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace brl {

// The eleven table files: the profile tables live in AppDir, the inventory tables in TablesDir.
// Each file holds one table named like the file without ".db", so SQL on the logged-on
// connection names tables plainly (IvMaster, BRDealer). IvOrders.db may also hold the small
// record table of applied host files (store/AppliedFiles.h), which no check counts as the
// file's table.
enum class TableFolder { App, Tables };

enum class FieldType { AutoInc, Char, Integer, Date, Timestamp, Boolean };

struct FieldDef {
    QString name;
    FieldType type;
    int size = 0; // characters, for Char
};

struct IndexDef {
    QString name;
    QString field;
};

struct TableDef {
    QString fileName;    // "IvMaster.db"
    TableFolder folder;
    QString primaryKey;  // empty for the agency table
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes; // created one by one in this order

    QString tableName() const;                 // "IvMaster"
    const FieldDef* field(const QString& name) const; // by name, case-insensitive
    // The same for builders of grids and forms: an unknown name throws Error naming the table
    // and the field, so a misspelt column fails when its window is built.
    const FieldDef& requireField(const QString& name) const;
    int fieldIndex(const QString& name) const; // -1 when missing
    QString keyField() const;                  // the AUTOINC field (first field)
};

// Every table in the order the log-on opens them: the four profile tables, then the seven
// inventory tables.
const std::vector<TableDef>& tableDefs();
// By table or file name, case-insensitive; throws Error for an unknown name.
const TableDef& tableDef(const QString& name);

// The statement lines that create a table: "CREATE TABLE", the fields one per line, the key
// line. Joined with newlines.
QString createTableSql(const TableDef& table);
// "CREATE INDEX byName ON "BRDealer" (Name)".
QString createIndexSql(const TableDef& table, const IndexDef& index);
// Statements that follow the table's creation and are not indexes (the agency id trigger).
QStringList createExtraSql(const TableDef& table);
// Indexes the program keeps beside a table's declared ones for its own queries' speed. They
// are not part of the table's layout: a file without one is sound, and gets it when opened.
struct SpeedIndex {
    QString name;
    QString sql; // CREATE INDEX IF NOT EXISTS ..., with the table's name
};
QList<SpeedIndex> speedIndexes(const TableDef& table);

// For a table numbered by its trigger (no key column): the query that reads the number of the
// row just inserted, given the engine's last inserted row id as its one parameter.
QString insertedKeySql(const TableDef& table);

// "CHAR(35)", "INTEGER", "DATE"... the declared type kept in the file.
QString declaredType(const FieldDef& field);

} // namespace brl
