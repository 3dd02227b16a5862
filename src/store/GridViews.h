#pragma once

#include "store/SqlView.h"
#include "toolkit/core/GridColumn.h"

#include <QList>
#include <QString>

namespace brl {

class TDM1;

// The data module's table views, as grids show them.
enum class GridView {
    AgencyTbl,
    DealerTbl,       // by name
    DealerLookupTbl,
    ContactTbl,      // of a dealer
    DMVTbl,
    IvTmPlateTbl,    // by description
    IvMasterTbl,     // of a template; hidden " Series Description" joined from the template
    IvGroupsTbl,     // of a dealer
    IvDetailTbl,     // of a range; "Status" calculated
    GroupDtlTbl,     // of a group; "Status" calculated
    SpDetailTbl,
    IvHistoryTbl,    // of an item; "Location" names the dealer with GridViewOptions::dealerNames
    IvOrdersTbl,
};

// What a view shows beyond its table's own fields.
struct GridViewOptions {
    // IvHistoryTbl: "Location" names the dealer of each row ("Vault" without one); empty
    // otherwise.
    bool dealerNames = false;
};

// A view's rows and its default columns (every other field hidden, hidden fields keep their
// labels). Detail views have no rows until their master key is set.
struct GridViewDef {
    SqlView rows;
    QList<GridColumn> columns;
};
GridViewDef gridViewDef(TDM1& dm, GridView view, const GridViewOptions& options = {});

// Every field of one table, as the window lists them: only the rows of one master when
// linkField is given, ordered by orderField (then the key) or by the key. Throws Error for an
// unknown table or field.
SqlView tableView(TDM1& dm, const QString& table, const QString& linkField = {},
                  const QString& orderField = {});

// The history of one item, oldest first, with the fields the history report prints:
// IvModDate, DealerNameStr (the dealer's name cut to 30 characters, "Vault" without a dealer),
// StatStr and IvClerk (and the rest of the history row).
RowOpener itemHistoryRows(TDM1& dm, int detailId);

} // namespace brl
