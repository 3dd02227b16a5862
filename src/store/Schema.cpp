/*
 * Declares each of the eleven tables once, as a TableDecl that ties field names, types and sizes
 * to the members of its row type. From these it derives the plain TableDef list the rest of the
 * store uses. buildTables strips the member bindings in AllRows order, and tableDefs caches the
 * result for the whole run, so the references and field pointers it hands out never move. Name
 * lookups ignore letter case. The SQL builders turn one TableDef into its CREATE TABLE, CREATE
 * INDEX, numbering trigger, partial speed index and key read-back statements.
 */
#include "store/Schema.h"

#include "store/internal/Tables.h"
#include "toolkit/core/Error.h"

namespace brl {

using namespace decl;

// The eleven tables, each declared once: field names, order, declared types, sizes, keys and
// index names are those of the files the agency already has, and must stay so.

template <>
const TableDecl<AgencyRow>& tableDecl<AgencyRow>() {
    using R = AgencyRow;
    // The empty key name makes createTableSql leave out the PRIMARY KEY line and makes
    // createExtraSql add the numbering trigger instead, as long as the first field is AutoInc. The
    // function-local static is built on the first call, and that same object is returned after.
    static const TableDecl<R> t{
        "BRAgency.db", TableFolder::App, "",
        {key("AgencyIdCode", &R::AgencyIdCode), text("Type", 1, &R::Type),
         text("QelCode", 8, &R::QelCode), text("DMVLicense", 11, &R::DMVLicense),
         integer("County", &R::County), text("Name", 35, &R::Name),
         text("Address1", 30, &R::Address1), text("Address2", 30, &R::Address2),
         text("City", 20, &R::City), text("State", 2, &R::State), text("Zip", 10, &R::Zip),
         text("Contact", 25, &R::Contact), text("Phone", 15, &R::Phone),
         text("FaxPhone", 15, &R::FaxPhone), text("EMail", 40, &R::EMail)},
        {}};
    return t;
}

template <>
const TableDecl<DealerRow>& tableDecl<DealerRow>() {
    using R = DealerRow;
    // Text sizes become CHAR(n) declarations, so Name with 35 gives CHAR(35). The byName index is
    // created after the table, through createIndexSql.
    static const TableDecl<R> t{
        "BRDealer.db", TableFolder::App, "DealerIdCode",
        {key("DealerIdCode", &R::DealerIdCode), text("QelCode", 8, &R::QelCode),
         text("DMVLicense", 11, &R::DMVLicense), integer("VaultID", &R::VaultID),
         date("InstallDate", &R::InstallDate), text("Name", 35, &R::Name),
         text("Address1", 30, &R::Address1), text("Address2", 30, &R::Address2),
         text("City", 20, &R::City), text("County", 25, &R::County),
         text("State", 2, &R::State), text("Zip", 10, &R::Zip),
         text("MailAddress1", 30, &R::MailAddress1), text("MailAddress2", 30, &R::MailAddress2),
         text("MailCity", 20, &R::MailCity), text("MailState", 2, &R::MailState),
         text("MailZip", 10, &R::MailZip), text("Phone", 15, &R::Phone),
         text("PhoneFax", 15, &R::PhoneFax), text("AgencyId", 5, &R::AgencyId),
         text("Route", 5, &R::Route), text("SchedCode", 5, &R::SchedCode)},
        {index("byName", "Name")}};
    return t;
}

template <>
const TableDecl<ContactRow>& tableDecl<ContactRow>() {
    using R = ContactRow;
    static const TableDecl<R> t{
        "BRContct.db", TableFolder::App, "ContactIdCode",
        {key("ContactIdCode", &R::ContactIdCode), integer("DealerID", &R::DealerID),
         text("Name", 25, &R::Name), text("Title", 20, &R::Title),
         text("Phone", 15, &R::Phone), text("Ext", 4, &R::Ext), text("FAX", 15, &R::FAX),
         text("EMail", 40, &R::EMail)},
        {index("byDealerID", "DealerID")}};
    return t;
}

template <>
const TableDecl<DMVRow>& tableDecl<DMVRow>() {
    using R = DMVRow;
    static const TableDecl<R> t{
        "BRDMV.db", TableFolder::App, "DMVIdCode",
        {key("DMVIdCode", &R::DMVIdCode), text("Name", 35, &R::Name),
         text("Address1", 30, &R::Address1), text("Address2", 30, &R::Address2),
         text("City", 20, &R::City), text("County", 25, &R::County),
         text("State", 2, &R::State), text("Zip", 10, &R::Zip)},
        {}};
    return t;
}

template <>
const TableDecl<TemplateRow>& tableDecl<TemplateRow>() {
    using R = TemplateRow;
    // TableFolder::Tables puts this file with the inventory tables. Its two indexes are created in
    // the order listed.
    static const TableDecl<R> t{
        "IvTplate.db", TableFolder::Tables, "TemplateIdCode",
        {key("TemplateIdCode", &R::TemplateIdCode),
         text("IvDescription", 35, &R::IvDescription), text("IvType", 1, &R::IvType),
         text("IvTagType", 2, &R::IvTagType), text("IvTagCode", 5, &R::IvTagCode),
         integer("IvCounty", &R::IvCounty), text("IvBeginTemplate", 10, &R::IvBeginTemplate),
         text("IvEndTemplate", 10, &R::IvEndTemplate)},
        {index("byIvDescription", "IvDescription"), index("byIvTagType", "IvTagType")}};
    return t;
}

template <>
const TableDecl<MasterRow>& tableDecl<MasterRow>() {
    using R = MasterRow;
    static const TableDecl<R> t{
        "IvMaster.db", TableFolder::Tables, "MasterIdCode",
        {key("MasterIdCode", &R::MasterIdCode), integer("TemplateID", &R::TemplateID),
         integer("AgencyID", &R::AgencyID), text("IvSerialBeg", 10, &R::IvSerialBeg),
         text("IvSerialEnd", 10, &R::IvSerialEnd), integer("IvCount", &R::IvCount),
         integer("IvAvailable", &R::IvAvailable), date("IvRcvdDate", &R::IvRcvdDate),
         date("IvModDate", &R::IvModDate), text("IvClerk", 8, &R::IvClerk),
         integer("IvCounty", &R::IvCounty), text("Ver101", 1, &R::Ver101)},
        {index("byTemplateID", "TemplateID")}};
    return t;
}

template <>
const TableDecl<GroupRow>& tableDecl<GroupRow>() {
    using R = GroupRow;
    // IvPrint is the only boolean field among the declarations, so this is the one table with a
    // BOOLEAN column.
    static const TableDecl<R> t{
        "IvGroups.db", TableFolder::Tables, "GroupIdCode",
        {key("GroupIdCode", &R::GroupIdCode), integer("IvMasterID", &R::IvMasterID),
         integer("IvDealerID", &R::IvDealerID), text("IvStat", 1, &R::IvStat),
         text("IvDescription", 35, &R::IvDescription), integer("IvCounty", &R::IvCounty),
         text("IvSerialBeg", 10, &R::IvSerialBeg), text("IvSerialEnd", 10, &R::IvSerialEnd),
         integer("IvCount", &R::IvCount), integer("IvAvailable", &R::IvAvailable),
         date("IvRcvdDate", &R::IvRcvdDate), date("IvModDate", &R::IvModDate),
         boolean("IvPrint", &R::IvPrint), date("IvPrintDate", &R::IvPrintDate),
         text("IvClerk", 8, &R::IvClerk), text("IvPoNum", 12, &R::IvPoNum)},
        {index("byMasterID", "IvMasterID"), index("byDealerID", "IvDealerID")}};
    return t;
}

template <>
const TableDecl<DetailRow>& tableDecl<DetailRow>() {
    using R = DetailRow;
    // Three declared indexes; speedIndexes adds byReturned beside them, for this table alone.
    static const TableDecl<R> t{
        "IvDetail.db", TableFolder::Tables, "DetailIdCode",
        {key("DetailIdCode", &R::DetailIdCode), integer("IvMasterID", &R::IvMasterID),
         integer("IvGroupID", &R::IvGroupID), integer("IvDealerID", &R::IvDealerID),
         text("IvSerial", 10, &R::IvSerial), text("IvStat", 1, &R::IvStat),
         text("IvControlID", 10, &R::IvControlID), text("IvPoliceID", 12, &R::IvPoliceID),
         text("IvReasonCode", 1, &R::IvReasonCode), date("IvRcvdDate", &R::IvRcvdDate),
         date("IvAssignDate", &R::IvAssignDate), date("IvIssueDate", &R::IvIssueDate),
         date("IvModDate", &R::IvModDate), text("IvClerk", 8, &R::IvClerk)},
        {index("byMasterID", "IvMasterID"), index("byGroupID", "IvGroupID"),
         index("bySerial", "IvSerial")}};
    return t;
}

template <>
const TableDecl<SpDetailRow>& tableDecl<SpDetailRow>() {
    using R = SpDetailRow;
    static const TableDecl<R> t{
        "SpDetail.db", TableFolder::Tables, "DetailIdCode",
        {key("DetailIdCode", &R::DetailIdCode), text("BatchNumber", 14, &R::BatchNumber),
         text("Description", 35, &R::Description),
         integer("IvDetailIdCode", &R::IvDetailIdCode),
         text("IvBegSerial", 10, &R::IvBegSerial), text("IvEndSerial", 10, &R::IvEndSerial),
         integer("ShipQTY", &R::ShipQTY), date("ProcessDate", &R::ProcessDate)},
        {}};
    return t;
}

template <>
const TableDecl<HistoryRow>& tableDecl<HistoryRow>() {
    using R = HistoryRow;
    // IvModDate here is a timestamp rather than a date, so its column is declared TIMESTAMP,
    // unlike the DATE fields of the other tables.
    static const TableDecl<R> t{
        "IvHistry.db", TableFolder::Tables, "HistoryIdCode",
        {key("HistoryIdCode", &R::HistoryIdCode), integer("IvDetailID", &R::IvDetailID),
         integer("IvDealerID", &R::IvDealerID), text("IvOldStat", 1, &R::IvOldStat),
         text("IvNewStat", 1, &R::IvNewStat), text("IvAction", 1, &R::IvAction),
         timestamp("IvModDate", &R::IvModDate), text("IvClerk", 8, &R::IvClerk)},
        {index("byDetailID", "IvDetailID")}};
    return t;
}

template <>
const TableDecl<OrderRow>& tableDecl<OrderRow>() {
    using R = OrderRow;
    // The key is named IdCode, not after the table. keyField reads the key from the first field,
    // so code that needs the key name asks keyField rather than building the name.
    static const TableDecl<R> t{
        "IvOrders.db", TableFolder::Tables, "IdCode",
        {key("IdCode", &R::IdCode), integer("DealerID", &R::DealerID),
         text("POnum", 7, &R::POnum), text("CMF", 8, &R::CMF),
         integer("IvMasterID", &R::IvMasterID), integer("IvGroupID", &R::IvGroupID),
         integer("IvTemplateID", &R::IvTemplateID),
         text("IvDescription", 35, &R::IvDescription), text("IvTagCode", 5, &R::IvTagCode),
         text("IvSerialBeg", 10, &R::IvSerialBeg), text("IvSerialEnd", 10, &R::IvSerialEnd),
         integer("OrderQty", &R::OrderQty), integer("ShipQty", &R::ShipQty),
         integer("BackOrderQty", &R::BackOrderQty), date("OrderDate", &R::OrderDate),
         date("ShipDate", &R::ShipDate), text("OrderChangeFlag", 1, &R::OrderChangeFlag),
         text("MVSDealerID", 10, &R::MVSDealerID), text("ClerkID", 10, &R::ClerkID)},
        {}};
    return t;
}

namespace {

// Copies the file name, folder, key name and indexes, and takes each field's def in declaration
// order while dropping its member pointer, so the result carries no row type. That order is the
// column order of CREATE TABLE, and it puts the key field first.
template <class Row>
TableDef schemaOf(const TableDecl<Row>& d) {
    TableDef t{QLatin1String(d.fileName), d.folder, QLatin1String(d.primaryKey), {}, d.indexes};
    for (const FieldDecl<Row>& f : d.fields)
        t.fields.push_back(f.def);
    return t;
}

std::vector<TableDef> buildTables() {
    // AllRows is default-constructed only to give std::apply one value per row type. decltype of
    // each value picks that type's declaration, and the pack expansion keeps the tuple's order,
    // which becomes the order of tableDefs.
    return std::apply(
        [](auto... rows) {
            return std::vector<TableDef>{schemaOf(tableDecl<decltype(rows)>())...};
        },
        AllRows{});
}

} // namespace

// Drops the last three characters, so "IvMaster.db" gives "IvMaster"; this relies on every file
// name ending in ".db".
QString TableDef::tableName() const { return fileName.chopped(3); }

const FieldDef* TableDef::field(const QString& name) const {
    const int i = fieldIndex(name);
    // The pointer points into fields and stays valid while this TableDef lives and its fields are
    // unchanged; for the cached tableDefs that is the whole run.
    return i < 0 ? nullptr : &fields[static_cast<size_t>(i)];
}

const FieldDef& TableDef::requireField(const QString& name) const {
    if (const FieldDef* f = field(name))
        return *f;
    throw Error(QStringLiteral("Unknown field %1 in table %2").arg(name, tableName()));
}

int TableDef::fieldIndex(const QString& name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Takes the first field as the key, so fields must not be empty; each declaration lists key(...)
// first.
QString TableDef::keyField() const { return fields.front().name; }

const std::vector<TableDef>& tableDefs() {
    // Built on the first call. C++ runs the initialisation of a function-local static only once,
    // even when threads reach it together.
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

const TableDef& tableDef(const QString& name) {
    // Accepts either form, so "IvMaster.db", "ivmaster" and "IVMASTER.DB" all find the same table.
    // The first match in tableDefs order is returned.
    for (const TableDef& t : tableDefs())
        if (t.fileName.compare(name, Qt::CaseInsensitive) == 0 ||
            t.tableName().compare(name, Qt::CaseInsensitive) == 0)
            return t;
    throw Error(QStringLiteral("Unknown table ") + name);
}

QString declaredType(const FieldDef& field) {
    switch (field.type) {
    case FieldType::AutoInc: // SQLite numbers a key only when it is declared INTEGER
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Char:
        return QStringLiteral("CHAR(%1)").arg(field.size);
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Timestamp:
        return QStringLiteral("TIMESTAMP");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    }
    return {};
}

QString createTableSql(const TableDef& table) {
    QStringList lines;
    // For BRDealer the first line is CREATE TABLE "BRDealer" ( and each field line ends with a
    // comma. The line PRIMARY KEY(DealerIdCode AUTOINCREMENT)) then closes both the key and the
    // statement. For BRAgency the last field line, EMail CHAR(40)), closes it instead.
    lines << QStringLiteral("CREATE TABLE \"%1\" (").arg(table.tableName());
    for (size_t i = 0; i < table.fields.size(); ++i) {
        const FieldDef& f = table.fields[i];
        const bool last = i + 1 == table.fields.size();
        // Without a key line the last field closes the statement.
        const QString end = !last ? QStringLiteral(",")
                            : table.primaryKey.isEmpty() ? QStringLiteral(")")
                                                         : QStringLiteral(",");
        lines << f.name + QLatin1Char(' ') + declaredType(f) + end;
    }
    // AUTOINCREMENT: a deleted row's number is never handed out again, so runs of
    // consecutive item ids stay meaningful.
    if (!table.primaryKey.isEmpty())
        lines << QStringLiteral("PRIMARY KEY(%1 AUTOINCREMENT))").arg(table.primaryKey);
    return lines.join(QLatin1Char('\n'));
}

// Only the table name is quoted; the index and field names go in as written.
QString createIndexSql(const TableDef& table, const IndexDef& index) {
    return QStringLiteral("CREATE INDEX %1 ON \"%2\" (%3)")
        .arg(index.name, table.tableName(), index.field);
}

QStringList createExtraSql(const TableDef& table) {
    // Among the eleven declarations only the agency table has an empty key, so it is the one table
    // that can get the trigger, and only if its first field is AutoInc.
    if (!table.primaryKey.isEmpty() || table.fields.front().type != FieldType::AutoInc)
        return {};
    // The agency table has a numbered id but no key, so it takes any number of rows. SQLite
    // numbers only a key column by itself; a trigger gives each new row the next number
    // instead. The program never deletes agency rows, so the highest id plus one never
    // hands out a number twice.
    const QString name = table.tableName();
    const QString id = table.keyField();
    // The trigger fires after each insert that left the id NULL, and sets the id on that row only.
    // MAX skips the new row's NULL, so with ids 1, 2 and 5 on file the new row gets 6, and an
    // empty table gives IFNULL(NULL, 0) + 1 = 1. For BRAgency the trigger is named BRAgencyNumber.
    return {QStringLiteral("CREATE TRIGGER %1Number AFTER INSERT ON \"%1\" "
                           "WHEN NEW.%2 IS NULL BEGIN "
                           "UPDATE \"%1\" SET %2 = (SELECT IFNULL(MAX(%2), 0) + 1 FROM \"%1\") "
                           "WHERE rowid = NEW.rowid; END")
                .arg(name, id)};
}

QList<SpeedIndex> speedIndexes(const TableDef& table) {
    // Matched by name, so every other table gets an empty list.
    if (table.tableName().compare(QLatin1String("IvDetail"), Qt::CaseInsensitive) != 0)
        return {};
    // The items dealers sent back ("B") are a handful among a million: the Return List, the
    // vault-return fill and their counts read them through this partial index, which only a
    // change into or out of "B" touches. Queries name the status as the literal 'B' so that
    // SQLite can prove the index applies.
    return {{QStringLiteral("byReturned"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS byReturned ON \"%1\" (IvMasterID, IvSerial) "
                            "WHERE IvStat = 'B'")
                 .arg(table.tableName())}};
}

QString insertedKeySql(const TableDef& table) {
    // The trigger writes the id after the insert, so the engine's last row id is not the key
    // itself; this query reads the key back from the row with that rowid.
    return QStringLiteral("SELECT %1 FROM \"%2\" WHERE rowid = ?")
        .arg(table.keyField(), table.tableName());
}

} // namespace brl
