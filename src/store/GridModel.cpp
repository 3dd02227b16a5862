/*
 * Serves one table's rows to a Qt view a page at a time, and builds the configured grids of the
 * data module. A TGridModel starts empty. The view's canFetchMore and fetchMore calls make
 * readPage run one SELECT for the next PageSize rows, which are appended to m_rows; setMasterKey
 * and refresh clear the rows so fetching starts over. Each cached row holds every table field in
 * table order, and its first value is taken as the key. A column either maps to a field index or
 * computes its text from the whole row. makeGridModel picks the columns, link field and order for
 * each GridView.
 */
#include "store/GridModel.h"

#include "store/Codes.h"
#include "store/DM1.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "toolkit/core/Dates.h"

#include <QHash>

#include <memory>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace brl {

TGridModel::TGridModel(TDM1& dm, const QString& table, QList<GridColumn> columns,
                       QString linkField, QString orderField, QObject* parent)
    : QAbstractTableModel(parent), m_dm(dm), m_table(tableDef(table)),
      m_columns(std::move(columns)), m_linkField(std::move(linkField)),
      m_orderField(std::move(orderField)) {
    // Each column is resolved to its field index once, so painting needs no name lookups. A
    // calculated column gets -1, and text() calls its function instead.
    for (const GridColumn& c : m_columns)
        m_fieldOfColumn << (c.calc ? -1 : m_table.fieldIndex(c.field));
    m_atEnd = !m_linkField.isEmpty(); // a detail shows nothing before its master is set
}

void TGridModel::setMasterKey(int key) {
    // On a detail grid a key of 0 makes refresh mark the model at its end, so it shows no rows and
    // reads nothing.
    m_masterKey = key;
    refresh();
}

void TGridModel::refresh() {
    // The reset drops every cached row and tells attached views to forget theirs, so the next
    // fetchMore reads from the first page again. m_masterKey is kept, so a detail stays on its
    // master.
    beginResetModel();
    m_rows.clear();
    m_atEnd = !m_linkField.isEmpty() && m_masterKey == 0;
    endResetModel();
}

// Builds one SELECT over all of the table's fields, filtered by the master key for a detail. It
// returns at most PageSize rows following those already cached.
QList<QVariantList> TGridModel::readPage() {
    const QString key = m_table.keyField();
    QStringList where;
    QVariantList params;
    if (!m_linkField.isEmpty()) {
        where << m_linkField + QStringLiteral(" = ?");
        params << m_masterKey;
    }
    QString order = key;
    QString paging;
    if (m_orderField.isEmpty()) {
        // Paged by key: each page starts where the last ended, whatever the table's size.
        if (!m_rows.isEmpty()) {
            where << key + QStringLiteral(" > ?");
            // As in keyAt, the first value of a cached row is taken as its key. With 300 rows
            // cached and the last key 9120, the next page is "WHERE key > 9120 LIMIT 256".
            params << m_rows.back().front();
        }
        paging = QStringLiteral(" LIMIT %1").arg(PageSize);
    } else {
        // Rows are not in key order here, so pages go by offset: after 512 cached rows the query
        // ends "ORDER BY Name, key LIMIT 256 OFFSET 512". The key as second order gives tied names
        // a fixed order, so pages neither skip nor repeat rows.
        order = m_orderField + QStringLiteral(", ") + key;
        paging = QStringLiteral(" LIMIT %1 OFFSET %2").arg(PageSize).arg(m_rows.size());
    }
    QStringList fields;
    for (const FieldDef& f : m_table.fields)
        fields << f.name;
    // Table and field names go into the text; only values such as the master key and the last key
    // are bound as parameters.
    QString sql = QStringLiteral("SELECT %1 FROM \"%2\"")
                      .arg(fields.join(QStringLiteral(", ")), m_table.tableName());
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + order + paging;
    SQLite::Statement q(m_dm.db(), sql.toStdString());
    bindValues(q, params);
    QList<QVariantList> page;
    while (q.executeStep()) {
        QVariantList values;
        // Values keep the SELECT's field order, which is the table's field order, so
        // m_fieldOfColumn and fieldIndex positions index them directly.
        for (int i = 0; i < q.getColumnCount(); ++i)
            values << columnValue(q.getColumn(i));
        page << values;
    }
    return page;
}

bool TGridModel::canFetchMore(const QModelIndex& parent) const {
    // Only the top level has rows; a flat view asks with an invalid parent.
    return !parent.isValid() && !m_atEnd;
}

void TGridModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || m_atEnd)
        return;
    const QList<QVariantList> page = readPage();
    // A short page means the table is exhausted. A table of exactly 512 rows gives two full pages,
    // and then a third read returns nothing. That read sets m_atEnd and returns before
    // beginInsertRows, which needs at least one row.
    m_atEnd = page.size() < PageSize;
    if (page.isEmpty())
        return;
    // New rows go after the cached ones: a second page of 256 inserts rows 256 to 511.
    beginInsertRows({}, static_cast<int>(m_rows.size()),
                    static_cast<int>(m_rows.size() + page.size() - 1));
    m_rows << page;
    endInsertRows();
}

int TGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

int TGridModel::keyAt(int row) const {
    // A row out of range gives 0, the same value that means "no master" to setMasterKey.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).front().toInt() : 0;
}

// Scans the cached rows, fetches one more page, and scans again until the key is found or no page
// is left. A key not in the table reads every remaining page before returning -1, and attached
// views see each inserted page.
int TGridModel::rowOfKey(int key) {
    for (;;) {
        for (int r = 0; r < m_rows.size(); ++r)
            if (m_rows.at(r).front().toInt() == key)
                return r;
        if (!canFetchMore())
            return -1;
        fetchMore();
    }
}

QVariant TGridModel::value(int row, const QString& field) const {
    // The field is looked up by name on each call. An unknown field, or a row outside the cache,
    // gives an invalid QVariant.
    const int f = m_table.fieldIndex(field);
    if (row < 0 || row >= m_rows.size() || f < 0)
        return {};
    return m_rows.at(row).at(f);
}

QString TGridModel::text(int row, int column) const {
    // The row and column are not checked here; data checks the row before calling.
    const QVariantList& values = m_rows.at(row);
    const GridColumn& c = m_columns.at(column);
    if (c.calc)
        return c.calc(values);
    const int f = m_fieldOfColumn.at(column);
    // A column whose field the table lacks maps to a negative index and shows empty.
    if (f < 0)
        return {};
    const QVariant& v = values.at(f);
    // An invalid value shows as empty text rather than as a converted default such as 0 or False.
    if (!v.isValid())
        return {};
    // Dates and timestamps are read as text and reformatted for display. Booleans are read as
    // integers and show as True or False.
    switch (m_table.fields[static_cast<size_t>(f)].type) {
    case FieldType::Date:
        return formatDate(dateFromSql(v.toString()));
    case FieldType::Timestamp:
        return formatDateTime(timestampFromSql(v.toString()));
    case FieldType::Boolean:
        return v.toInt() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const int f = m_fieldOfColumn.at(index.column());
        // Integer fields are right-aligned. Calculated columns (index -1) and other types use the
        // view's default alignment.
        if (f >= 0 && m_table.fields[static_cast<size_t>(f)].type == FieldType::Integer)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections out of range fall back to the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::UserRole) // the display width in characters
        return m_columns.at(section).widthChars;
    return {};
}

// --- the data module's views ---

namespace {

// One listed column: the field, its title and its width in characters.
struct ColumnSpec {
    const char* field;
    const char* label; // nullptr: the field name
    int width;
};

// The listed columns visible in order, then every other field hidden (labelled as given in
// `hiddenLabels`, else by its name).
QList<GridColumn> columnsOf(const TableDef& table, std::initializer_list<ColumnSpec> shown,
                            std::initializer_list<ColumnSpec> hiddenLabels = {}) {
    QList<GridColumn> columns;
    QStringList used;
    for (const ColumnSpec& s : shown) {
        const QString field = QLatin1String(s.field);
        columns << GridColumn{field, s.label ? QString::fromLatin1(s.label) : field, s.width,
                              true, {}};
        used << field.toLower();
    }
    for (const FieldDef& f : table.fields) {
        // Fields match case-insensitively, so a shown "AgencyId" takes the table's field whatever
        // its case and is not repeated among the hidden ones.
        if (used.contains(f.name.toLower()))
            continue;
        // Hidden fields get width 0. When nothing is listed as shown, every field is visible in
        // table order, as the all() views use.
        GridColumn c{f.name, f.name, 0, shown.size() == 0, {}};
        // If two hidden labels name the same field, the last one listed wins.
        for (const ColumnSpec& h : hiddenLabels)
            if (f.name.compare(QLatin1String(h.field), Qt::CaseInsensitive) == 0)
                c.title = QString::fromLatin1(h.label);
        columns << c;
    }
    return columns;
}

GridColumn calculated(const char* label, int width, bool visible,
                      std::function<QString(const QVariantList&)> calc) {
    // A calculated column has no field name. The constructor maps it to -1, and text() passes the
    // row's whole value list to calc.
    return GridColumn{QString(), QString::fromLatin1(label), width, visible, std::move(calc)};
}

std::function<QString(const QVariantList&)> statusOf(const TableDef& table, const char* field) {
    // The field index is resolved once, when the grid is built. The lambda then reads that
    // position of each row and turns the stored status code into its name.
    const int f = table.fieldIndex(QLatin1String(field));
    return [f](const QVariantList& v) { return StatusName(v.at(f).toString()); };
}

} // namespace

TGridModel* makeGridModel(TDM1& dm, GridView view, QObject* parent) {
    // Each model takes the caller's parent. A link or order of "" becomes an empty string, which
    // means no master filter or plain key order.
    auto model = [&](const char* table, QList<GridColumn> columns, const char* link = "",
                     const char* order = "") {
        return new TGridModel(dm, QLatin1String(table), std::move(columns), QLatin1String(link),
                              QLatin1String(order), parent);
    };
    // Every field visible, rows in key order.
    auto all = [](const char* table) { return columnsOf(tableDef(QLatin1String(table)), {}); };
    switch (view) {
    case GridView::AgencyTbl:
        return model("BRAgency", all("BRAgency"));
    case GridView::DMVTbl:
        return model("BRDMV", all("BRDMV"));
    case GridView::SpDetailTbl:
        return model("SpDetail", all("SpDetail"));
    case GridView::IvOrdersTbl:
        return model("IvOrders", all("IvOrders"));
    case GridView::DealerLookupTbl:
        return model("BRDealer", all("BRDealer"));
    case GridView::DealerTbl:
        // Dealers are listed by name. The shown fields come first, and three of the hidden fields
        // get their own labels.
        return model("BRDealer",
                     columnsOf(tableDef(QStringLiteral("BRDealer")),
                               {{"Name", nullptr, 35}, {"City", nullptr, 18}, {"County", nullptr, 0},
                                {"AgencyId", "AgencyID", 0}, {"Route", nullptr, 0},
                                {"SchedCode", nullptr, 0}},
                               {{"QelCode", "Qel Code", 0}, {"DMVLicense", "MVA License", 0},
                                {"PhoneFax", "FAX", 0}}),
                     "", "Name");
    case GridView::ContactTbl:
        // Contacts of one dealer: the grid reads nothing until setMasterKey gives it a dealer key.
        return model("BRContct",
                     columnsOf(tableDef(QStringLiteral("BRContct")),
                               {{"Name", "Contact", 25}, {"Title", nullptr, 20},
                                {"Phone", nullptr, 15}, {"Ext", nullptr, 4}, {"FAX", nullptr, 15},
                                {"EMail", nullptr, 40}}),
                     "DealerID");
    case GridView::IvTmPlateTbl:
        return model("IvTplate",
                     columnsOf(tableDef(QStringLiteral("IvTplate")),
                               {{"IvDescription", " Series Description", 30}},
                               {{"IvTagType", "Tag Type", 0}, {"IvTagCode", "Tag Code", 0},
                                {"IvBeginTemplate", "Begin Template", 0},
                                {"IvEndTemplate", "End Template", 0}, {"IvType", "Inv. Type", 0}}),
                     "", "IvDescription");
    case GridView::IvMasterTbl: {
        const TableDef& t = tableDef(QStringLiteral("IvMaster"));
        QList<GridColumn> columns =
            columnsOf(t, {{"IvSerialBeg", "Serial Beg", 10}, {"IvSerialEnd", "Serial End", 10},
                          {"IvCount", "Count", 6}, {"IvAvailable", "Available", 6}});
        const int templateField = t.fieldIndex(QStringLiteral("TemplateID"));
        // The cache is shared by every copy of the std::function and lives as long as the model,
        // so each template's description is looked up once per id, not once per painted cell.
        // refresh does not clear it, so a template renamed later keeps its old text in this grid.
        auto names = std::make_shared<QHash<int, QString>>();
        columns << calculated(" Series Description", 35, false,
                              [&dm, names, templateField](const QVariantList& v) {
                                  const int id = v.at(templateField).toInt();
                                  if (!names->contains(id)) {
                                      const auto row = dm.templateRow(id);
                                      names->insert(id, row ? row->IvDescription : QString());
                                  }
                                  return names->value(id);
                              });
        return model("IvMaster", columns, "TemplateID");
    }
    case GridView::IvGroupsTbl:
        return model("IvGroups",
                     columnsOf(tableDef(QStringLiteral("IvGroups")),
                               {{"IvDescription", "Description", 35},
                                {"IvSerialBeg", "Serial Beg", 10}, {"IvSerialEnd", "Serial End", 10},
                                {"IvAvailable", "Available", 8}, {"IvPoNum", nullptr, 0}}),
                     "IvDealerID");
    case GridView::IvDetailTbl:
    case GridView::GroupDtlTbl: {
        // Both views read IvDetail; ofRange picks the range or group link and the titles and
        // widths.
        const bool ofRange = view == GridView::IvDetailTbl;
        const TableDef& t = tableDef(QStringLiteral("IvDetail"));
        QList<GridColumn> columns = {
            GridColumn{QStringLiteral("IvSerial"),
                       ofRange ? QStringLiteral("Serial Number") : QStringLiteral("Serial"),
                       ofRange ? 10 : 11, true, {}},
            calculated("Status", ofRange ? 16 : 17, true, statusOf(t, "IvStat"))};
        // columnsOf puts the shown IvSerial first. mid(1) drops that copy, already at the front,
        // and keeps every other field hidden after Serial and Status.
        for (const GridColumn& c : columnsOf(t, {{"IvSerial", nullptr, 0}}).mid(1))
            columns << c;
        return model("IvDetail", columns, ofRange ? "IvMasterID" : "IvGroupID");
    }
    case GridView::IvHistoryTbl: {
        const TableDef& t = tableDef(QStringLiteral("IvHistry"));
        const int dealerField = t.fieldIndex(QStringLiteral("IvDealerID"));
        const int actionField = t.fieldIndex(QStringLiteral("IvAction"));
        QList<GridColumn> columns = {
            GridColumn{QStringLiteral("IvModDate"), QStringLiteral("Date/Time"), 24, true, {}},
            calculated("Location", 21, true,
                       [&dm, dealerField](const QVariantList& v) {
                           // GetDealerName is called each time the cell is painted, with no cache.
                           // While the dealer lookup is closed, the column is empty.
                           return dm.dealerLookupOpen() ? dm.GetDealerName(v.at(dealerField).toString())
                                                        : QString();
                       }),
            calculated("Status", 17, true, statusOf(t, "IvNewStat")),
            GridColumn{QStringLiteral("IvClerk"), QStringLiteral("Clerk"), 8, true, {}},
            calculated("Action", 12, false,
                       [actionField](const QVariantList& v) {
                           return ActionName(v.at(actionField).toString());
                       }),
            calculated("Old Status", 0, false, statusOf(t, "IvOldStat"))};
        for (const GridColumn& c :
             columnsOf(t, {{"IvModDate", nullptr, 0}, {"IvClerk", nullptr, 0}}).mid(2))
            columns << c;
        return model("IvHistry", columns, "IvDetailID");
    }
    }
    // Reached only for a value outside the enumeration; the caller then gets no model.
    return nullptr;
}

} // namespace brl
