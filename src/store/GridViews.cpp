/*
 * Builds, for each GridView, the SqlView that reads its rows and the default columns a grid shows
 * over them. It also builds plain table views and one item's history for the report. Columns name
 * values of a Row: table fields, values the SqlView adds by a join (addColumn), or values it
 * computes per row (addDerived). Status, action and dealer texts therefore come with the rows
 * rather than from per-cell lookups. historyView is shared by the history grid and
 * itemHistoryRows, so both show the same texts.
 */
#include "store/GridViews.h"

#include "store/Codes.h"
#include "store/DM1.h"
#include "toolkit/core/Error.h"

namespace brl {

namespace {

// Longer dealer names are cut to this many characters for the Location text; the grid column
// itself is 21 characters wide.
constexpr int LocationChars = 30;

// One listed column: the field, its title and its width in characters.
struct ColumnSpec {
    const char* field;
    const char* label; // nullptr: the field name
    int width;
};

// The listed columns visible in order, then every other field of the table hidden (labelled
// as given in `hiddenLabels`, else by its name); with none listed, every field visible.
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
        // Fields match case-insensitively, so a listed field is not repeated among the hidden ones
        // whatever its case.
        if (used.contains(f.name.toLower()))
            continue;
        // Hidden fields get width 0. If two hidden labels name the same field, the last one listed
        // wins.
        GridColumn c{f.name, f.name, 0, shown.size() == 0, {}};
        for (const ColumnSpec& h : hiddenLabels)
            if (f.name.compare(QLatin1String(h.field), Qt::CaseInsensitive) == 0)
                c.title = QString::fromLatin1(h.label);
        columns << c;
    }
    return columns;
}

// The field is captured by name, and each Row is read by that name. The stored status code becomes
// its display name.
std::function<QVariant(const Row&)> statusName(const char* field) {
    const QString name = QLatin1String(field);
    return [name](const Row& row) { return QVariant(StatusName(row.value(name).toString())); };
}

// The history rows with their dealer joined (one read for the page, not one per row) and the
// texts the grid and the report show.
SqlView historyView(TDM1& dm) {
    SqlView view(dm, tableDef(QStringLiteral("IvHistry")));
    // The LEFT JOIN keeps history rows that match no dealer; their joined d.DealerIdCode and
    // d.Name come back as NULL.
    view.join(QStringLiteral("LEFT JOIN BRDealer d ON d.DealerIdCode = IvHistry.IvDealerID"))
        .addColumn({QStringLiteral("d.DealerIdCode"), QStringLiteral("DealerIdCode"),
                    FieldType::Integer})
        .addColumn({QStringLiteral("d.Name"), QStringLiteral("DealerName"), FieldType::Char})
        .addDerived(QStringLiteral("DealerNameStr"),
                       [](const Row& row) {
                           // The test uses the joined dealer key rather than the name, so a
                           // matching dealer with a blank name is not shown as "Vault".
                           if (!row.value(QStringLiteral("DealerIdCode")).isValid())
                               return QVariant(QStringLiteral("Vault"));
                           return QVariant(cutText(row.value(QStringLiteral("DealerName")).toString(),
                                                   LocationChars));
                       })
        .addDerived(QStringLiteral("StatStr"), statusName("IvNewStat"))
        .addDerived(QStringLiteral("OldStatStr"), statusName("IvOldStat"))
        .addDerived(QStringLiteral("ActionStr"), [](const Row& row) {
            return QVariant(ActionName(row.value(QStringLiteral("IvAction")).toString()));
        });
    // Linking on IvDetailID makes this the history of one item.
    view.linkTo(QStringLiteral("IvDetailID"));
    return view;
}

} // namespace

SqlView tableView(TDM1& dm, const QString& table, const QString& linkField,
                  const QString& orderField) {
    SqlView view(dm, tableDef(table));
    if (!linkField.isEmpty())
        view.linkTo(linkField);
    if (!orderField.isEmpty())
        view.orderByField(orderField);
    return view;
}

RowOpener itemHistoryRows(TDM1& dm, int detailId) {
    SqlView view = historyView(dm);
    // The master key is set before the opener is taken, so the opener reads only this item's
    // history.
    view.setMasterKey(detailId);
    return view.opener();
}

GridViewDef gridViewDef(TDM1& dm, GridView view, const GridViewOptions& options) {
    // Every field visible, rows in key order.
    auto all = [&dm](const char* table) {
        const QString name = QLatin1String(table);
        return GridViewDef{tableView(dm, name), columnsOf(tableDef(name), {})};
    };
    switch (view) {
    case GridView::AgencyTbl:
        return all("BRAgency");
    case GridView::DMVTbl:
        return all("BRDMV");
    case GridView::SpDetailTbl:
        return all("SpDetail");
    case GridView::IvOrdersTbl:
        return all("IvOrders");
    case GridView::DealerLookupTbl:
        return all("BRDealer");
    case GridView::DealerTbl:
        return {tableView(dm, QStringLiteral("BRDealer"), {}, QStringLiteral("Name")),
                columnsOf(tableDef(QStringLiteral("BRDealer")),
                          {{"Name", nullptr, 35}, {"City", nullptr, 18}, {"County", nullptr, 0},
                           {"AgencyId", "AgencyID", 0}, {"Route", nullptr, 0},
                           {"SchedCode", nullptr, 0}},
                          {{"QelCode", "Qel Code", 0}, {"DMVLicense", "MVA License", 0},
                           {"PhoneFax", "FAX", 0}})};
    case GridView::ContactTbl:
        return {tableView(dm, QStringLiteral("BRContct"), QStringLiteral("DealerID")),
                columnsOf(tableDef(QStringLiteral("BRContct")),
                          {{"Name", "Contact", 25}, {"Title", nullptr, 20}, {"Phone", nullptr, 15},
                           {"Ext", nullptr, 4}, {"FAX", nullptr, 15}, {"EMail", nullptr, 40}})};
    case GridView::IvTmPlateTbl:
        return {tableView(dm, QStringLiteral("IvTplate"), {}, QStringLiteral("IvDescription")),
                columnsOf(tableDef(QStringLiteral("IvTplate")),
                          {{"IvDescription", " Series Description", 30}},
                          {{"IvTagType", "Tag Type", 0}, {"IvTagCode", "Tag Code", 0},
                           {"IvBeginTemplate", "Begin Template", 0},
                           {"IvEndTemplate", "End Template", 0}, {"IvType", "Inv. Type", 0}})};
    case GridView::IvMasterTbl: {
        SqlView rows = tableView(dm, QStringLiteral("IvMaster"), QStringLiteral("TemplateID"));
        // The template's description is joined into each row, so the hidden " Series Description"
        // column reads it from the page instead of looking the template up per row.
        rows.join(QStringLiteral("LEFT JOIN IvTplate tp ON tp.TemplateIdCode = IvMaster.TemplateID"))
            .addColumn({QStringLiteral("tp.IvDescription"), QStringLiteral("IvDescription"),
                        FieldType::Char});
        QList<GridColumn> columns =
            columnsOf(rows.table(), {{"IvSerialBeg", "Serial Beg", 10},
                                     {"IvSerialEnd", "Serial End", 10}, {"IvCount", "Count", 6},
                                     {"IvAvailable", "Available", 6}});
        // Added by hand, hidden, under the joined value's name.
        columns << GridColumn{QStringLiteral("IvDescription"),
                              QStringLiteral(" Series Description"), 35, false, {}};
        return {rows, columns};
    }
    case GridView::IvGroupsTbl:
        return {tableView(dm, QStringLiteral("IvGroups"), QStringLiteral("IvDealerID")),
                columnsOf(tableDef(QStringLiteral("IvGroups")),
                          {{"IvDescription", "Description", 35}, {"IvSerialBeg", "Serial Beg", 10},
                           {"IvSerialEnd", "Serial End", 10}, {"IvAvailable", "Available", 8},
                           {"IvPoNum", nullptr, 0}})};
    case GridView::IvDetailTbl:
    case GridView::GroupDtlTbl: {
        const bool ofRange = view == GridView::IvDetailTbl;
        SqlView rows = tableView(dm, QStringLiteral("IvDetail"),
                                 ofRange ? QStringLiteral("IvMasterID") : QStringLiteral("IvGroupID"));
        // The status name is derived from IvStat for each row read, so the Status column below
        // names a value rather than computing it.
        rows.addDerived(QStringLiteral("StatStr"), statusName("IvStat"));
        QList<GridColumn> columns = {
            GridColumn{QStringLiteral("IvSerial"),
                       ofRange ? QStringLiteral("Serial Number") : QStringLiteral("Serial"),
                       ofRange ? 10 : 11, true, {}},
            GridColumn{QStringLiteral("StatStr"), QStringLiteral("Status"), ofRange ? 16 : 17,
                       true, {}}};
        // mid(1) drops the shown IvSerial copy, already at the front, and leaves every other field
        // hidden.
        columns << columnsOf(rows.table(), {{"IvSerial", nullptr, 0}}).mid(1);
        return {rows, columns};
    }
    case GridView::IvHistoryTbl: {
        SqlView rows = historyView(dm);
        QList<GridColumn> columns = {
            GridColumn{QStringLiteral("IvModDate"), QStringLiteral("Date/Time"), 24, true, {}},
            // The name itself comes with the row; without dealer names the column stays empty.
            GridColumn{QStringLiteral("DealerNameStr"), QStringLiteral("Location"), 21, true,
                       [names = options.dealerNames](const Row& row) {
                           return names ? row.value(QStringLiteral("DealerNameStr")).toString()
                                        : QString();
                       }},
            GridColumn{QStringLiteral("StatStr"), QStringLiteral("Status"), 17, true, {}},
            GridColumn{QStringLiteral("IvClerk"), QStringLiteral("Clerk"), 8, true, {}},
            GridColumn{QStringLiteral("ActionStr"), QStringLiteral("Action"), 12, false, {}},
            GridColumn{QStringLiteral("OldStatStr"), QStringLiteral("Old Status"), 0, false, {}}};
        // mid(2) drops the shown copies of IvModDate and IvClerk, which already lead the list.
        columns << columnsOf(rows.table(), {{"IvModDate", nullptr, 0}, {"IvClerk", nullptr, 0}})
                       .mid(2);
        return {rows, columns};
    }
    }
    // Reached only for a value outside the enumeration.
    throw Error(QStringLiteral("No such grid view."));
}

} // namespace brl
