#include "store/Schema.h"

#include "toolkit/core/Error.h"

namespace brl {

namespace {

using F = FieldType;

FieldDef ch(const char* name, int size) { return {QLatin1String(name), F::Char, size}; }
FieldDef of(const char* name, FieldType type) { return {QLatin1String(name), type, 0}; }
IndexDef ix(const char* name, const char* field) {
    return {QLatin1String(name), QLatin1String(field)};
}

std::vector<TableDef> buildTables() {
    std::vector<TableDef> t;
    t.push_back({QStringLiteral("BRAgency.db"), TableFolder::App, QString(),
                 {of("AgencyIdCode", F::AutoInc), ch("Type", 1), ch("QelCode", 8),
                  ch("DMVLicense", 11), of("County", F::Integer), ch("Name", 35),
                  ch("Address1", 30), ch("Address2", 30), ch("City", 20), ch("State", 2),
                  ch("Zip", 10), ch("Contact", 25), ch("Phone", 15), ch("FaxPhone", 15),
                  ch("EMail", 40)},
                 {}});
    t.push_back({QStringLiteral("BRDealer.db"), TableFolder::App, QStringLiteral("DealerIdCode"),
                 {of("DealerIdCode", F::AutoInc), ch("QelCode", 8), ch("DMVLicense", 11),
                  of("VaultID", F::Integer), of("InstallDate", F::Date), ch("Name", 35),
                  ch("Address1", 30), ch("Address2", 30), ch("City", 20), ch("County", 25),
                  ch("State", 2), ch("Zip", 10), ch("MailAddress1", 30), ch("MailAddress2", 30),
                  ch("MailCity", 20), ch("MailState", 2), ch("MailZip", 10), ch("Phone", 15),
                  ch("PhoneFax", 15), ch("AgencyId", 5), ch("Route", 5), ch("SchedCode", 5)},
                 {ix("byName", "Name")}});
    t.push_back({QStringLiteral("BRContct.db"), TableFolder::App, QStringLiteral("ContactIdCode"),
                 {of("ContactIdCode", F::AutoInc), of("DealerID", F::Integer), ch("Name", 25),
                  ch("Title", 20), ch("Phone", 15), ch("Ext", 4), ch("FAX", 15), ch("EMail", 40)},
                 {ix("byDealerID", "DealerID")}});
    t.push_back({QStringLiteral("BRDMV.db"), TableFolder::App, QStringLiteral("DMVIdCode"),
                 {of("DMVIdCode", F::AutoInc), ch("Name", 35), ch("Address1", 30),
                  ch("Address2", 30), ch("City", 20), ch("County", 25), ch("State", 2),
                  ch("Zip", 10)},
                 {}});
    t.push_back({QStringLiteral("IvTplate.db"), TableFolder::Tables,
                 QStringLiteral("TemplateIdCode"),
                 {of("TemplateIdCode", F::AutoInc), ch("IvDescription", 35), ch("IvType", 1),
                  ch("IvTagType", 2), ch("IvTagCode", 5), of("IvCounty", F::Integer),
                  ch("IvBeginTemplate", 10), ch("IvEndTemplate", 10)},
                 {ix("byIvDescription", "IvDescription"), ix("byIvTagType", "IvTagType")}});
    t.push_back({QStringLiteral("IvMaster.db"), TableFolder::Tables, QStringLiteral("MasterIdCode"),
                 {of("MasterIdCode", F::AutoInc), of("TemplateID", F::Integer),
                  of("AgencyID", F::Integer), ch("IvSerialBeg", 10), ch("IvSerialEnd", 10),
                  of("IvCount", F::Integer), of("IvAvailable", F::Integer),
                  of("IvRcvdDate", F::Date), of("IvModDate", F::Date), ch("IvClerk", 8),
                  of("IvCounty", F::Integer), ch("Ver101", 1)},
                 {ix("byTemplateID", "TemplateID")}});
    t.push_back({QStringLiteral("IvGroups.db"), TableFolder::Tables, QStringLiteral("GroupIdCode"),
                 {of("GroupIdCode", F::AutoInc), of("IvMasterID", F::Integer),
                  of("IvDealerID", F::Integer), ch("IvStat", 1), ch("IvDescription", 35),
                  of("IvCounty", F::Integer), ch("IvSerialBeg", 10), ch("IvSerialEnd", 10),
                  of("IvCount", F::Integer), of("IvAvailable", F::Integer),
                  of("IvRcvdDate", F::Date), of("IvModDate", F::Date), of("IvPrint", F::Boolean),
                  of("IvPrintDate", F::Date), ch("IvClerk", 8), ch("IvPoNum", 12)},
                 {ix("byMasterID", "IvMasterID"), ix("byDealerID", "IvDealerID")}});
    t.push_back({QStringLiteral("IvDetail.db"), TableFolder::Tables, QStringLiteral("DetailIdCode"),
                 {of("DetailIdCode", F::AutoInc), of("IvMasterID", F::Integer),
                  of("IvGroupID", F::Integer), of("IvDealerID", F::Integer), ch("IvSerial", 10),
                  ch("IvStat", 1), ch("IvControlID", 10), ch("IvPoliceID", 12),
                  ch("IvReasonCode", 1), of("IvRcvdDate", F::Date), of("IvAssignDate", F::Date),
                  of("IvIssueDate", F::Date), of("IvModDate", F::Date), ch("IvClerk", 8)},
                 {ix("byMasterID", "IvMasterID"), ix("byGroupID", "IvGroupID"),
                  ix("bySerial", "IvSerial")}});
    t.push_back({QStringLiteral("SpDetail.db"), TableFolder::Tables, QStringLiteral("DetailIdCode"),
                 {of("DetailIdCode", F::AutoInc), ch("BatchNumber", 14), ch("Description", 35),
                  of("IvDetailIdCode", F::Integer), ch("IvBegSerial", 10), ch("IvEndSerial", 10),
                  of("ShipQTY", F::Integer), of("ProcessDate", F::Date)},
                 {}});
    t.push_back({QStringLiteral("IvHistry.db"), TableFolder::Tables,
                 QStringLiteral("HistoryIdCode"),
                 {of("HistoryIdCode", F::AutoInc), of("IvDetailID", F::Integer),
                  of("IvDealerID", F::Integer), ch("IvOldStat", 1), ch("IvNewStat", 1),
                  ch("IvAction", 1), of("IvModDate", F::Timestamp), ch("IvClerk", 8)},
                 {ix("byDetailID", "IvDetailID")}});
    t.push_back({QStringLiteral("IvOrders.db"), TableFolder::Tables, QStringLiteral("IdCode"),
                 {of("IdCode", F::AutoInc), of("DealerID", F::Integer), ch("POnum", 7),
                  ch("CMF", 8), of("IvMasterID", F::Integer), of("IvGroupID", F::Integer),
                  of("IvTemplateID", F::Integer), ch("IvDescription", 35), ch("IvTagCode", 5),
                  ch("IvSerialBeg", 10), ch("IvSerialEnd", 10), of("OrderQty", F::Integer),
                  of("ShipQty", F::Integer), of("BackOrderQty", F::Integer),
                  of("OrderDate", F::Date), of("ShipDate", F::Date), ch("OrderChangeFlag", 1),
                  ch("MVSDealerID", 10), ch("ClerkID", 10)},
                 {}});
    return t;
}

} // namespace

QString TableDef::tableName() const { return fileName.chopped(3); }

const FieldDef* TableDef::field(const QString& name) const {
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &fields[static_cast<size_t>(i)];
}

int TableDef::fieldIndex(const QString& name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

QString TableDef::keyField() const { return fields.front().name; }

const std::vector<TableDef>& tableDefs() {
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

const TableDef& tableDef(const QString& name) {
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

QString createIndexSql(const TableDef& table, const IndexDef& index) {
    return QStringLiteral("CREATE INDEX %1 ON \"%2\" (%3)")
        .arg(index.name, table.tableName(), index.field);
}

QStringList createExtraSql(const TableDef& table) {
    if (!table.primaryKey.isEmpty() || table.fields.front().type != FieldType::AutoInc)
        return {};
    // The agency table has a numbered id but no key, so it takes any number of rows. SQLite
    // numbers only a key column by itself; a trigger gives each new row the next number
    // instead. The program never deletes agency rows, so the highest id plus one never
    // hands out a number twice.
    const QString name = table.tableName();
    const QString id = table.keyField();
    return {QStringLiteral("CREATE TRIGGER %1Number AFTER INSERT ON \"%1\" "
                           "WHEN NEW.%2 IS NULL BEGIN "
                           "UPDATE \"%1\" SET %2 = (SELECT IFNULL(MAX(%2), 0) + 1 FROM \"%1\") "
                           "WHERE rowid = NEW.rowid; END")
                .arg(name, id)};
}

} // namespace brl
