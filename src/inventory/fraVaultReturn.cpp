/*
 * Builds the Return List page from two models: a paged SQL list of returned items and a plain item
 * model of per-series counts from VaultReturnCounts. Nothing is read until refresh; the first
 * refresh attaches the item model to its grid and connects the cursor to itemChanged, which shows
 * the name of the dealer of the current item. Each refresh reads both lists again.
 */
#include "inventory/fraVaultReturn.h"

#include "inventory/core/DealerQueries.h"
#include "inventory/GridCursor.h"
#include "store/DM1.h"
#include "toolkit/DataGrid.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/SqlGridModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace brl {

using namespace grids;

TVaultReturnFra::TVaultReturnFra(TDM1& dm, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_items(new DataGrid(this)), m_counts(new DataGrid(this)),
      m_countRows(new QStandardItemModel(0, 2, this)), m_dealer(new QLabel(this)) {
    setObjectName(QStringLiteral("VaultReturnFra"));
    m_itemRows = new SqlGridModel(
        ReturnedItemsView(dm),
        {GridColumn{QStringLiteral("IvDescription"), QStringLiteral("Description"), 35, true, {}},
         GridColumn{QStringLiteral("IvSerial"), QStringLiteral("Serial"), 11, true, {}}},
        this);
    // The grid gets its rows at the first refresh: a list shown with a model reads its first
    // page even on a page not in front, and the returned items are sought among every item.
    m_items->setObjectName(QStringLiteral("ReturnItemGrid"));
    m_countRows->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Count")});
    m_counts->setObjectName(QStringLiteral("ReturnCountGrid"));
    // Tab leaves the count grid instead of moving between its cells.
    m_counts->setTabKeyNavigation(false);
    m_counts->setModel(m_countRows);
    m_counts->setColumns({GridColumn{QString(), QStringLiteral("Description"), 35, true, {}},
                          GridColumn{QString(), QStringLiteral("Count"), 8, true, {}}});
    m_dealer->setObjectName(QStringLiteral("ReturningDealer"));

    auto* refreshButton = makeButton(QStringLiteral("&View/Refresh"),
                                     QStringLiteral("Read the returned items again"), this);
    refreshButton->setObjectName(QStringLiteral("RefreshButton"));
    connect(refreshButton, &QPushButton::clicked, this, &TVaultReturnFra::refresh);

    auto* top = new QHBoxLayout;
    top->addWidget(refreshButton);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Returning Dealer:"), this));
    top->addWidget(m_dealer, 1);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_items, 3);
    lists->addWidget(m_counts, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
}

void TVaultReturnFra::refresh() {
    // Only on the first refresh: later refreshes find the model in place, so itemChanged is
    // connected once.
    if (m_items->model() != m_itemRows) {
        setUpGrid(m_items, m_itemRows, "ReturnItemGrid");
        connect(m_items->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &TVaultReturnFra::itemChanged);
    }
    m_itemRows->refresh();
    m_itemRows->readFirstRows();
    if (m_itemRows->rowCount() > 0)
        m_items->moveCursor(0, true);
    // The counts are rebuilt from nothing on each refresh.
    m_countRows->removeRows(0, m_countRows->rowCount());
    for (const ReturnCount& count : VaultReturnCounts(m_dm.connection())) {
        auto* number = new QStandardItem(QString::number(count.count));
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_countRows->appendRow({new QStandardItem(count.description), number});
    }
    // Called directly because the cursor may already sit on row 0, where moving it fires no row
    // change.
    itemChanged();
}

void TVaultReturnFra::itemChanged() {
    const int row = m_items->currentRowIndex();
    // An empty list or no current row leaves the dealer label as it was.
    if (row < 0 || row >= m_itemRows->rowCount())
        return;
    // Unchanged when the dealer is not on file any more.
    const int dealerId = m_itemRows->value(row, QStringLiteral("IvDealerID")).toInt();
    if (const std::optional<DealerRow> dealer = DealerById(m_dm.connection(), dealerId))
        m_dealer->setText(dealer->Name);
}

} // namespace brl
