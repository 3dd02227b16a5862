/*
 * Builds the Dealer List page as two linked grids: the chosen dealer's id is the master key of the
 * group list, and the group under its cursor is the master key of the item list. m_shownDealer and
 * m_shownGroup remember what is loaded, so repeated signals and direct calls read each list only
 * once; setting either to -1 forces the next call to read. Show Detail opens a modal view of the
 * current item, and Update Detail asks for a dealer status, applies it to the selected items under
 * a progress dialog, reads both lists again with the selection restored and emits itemsChanged.
 */
#include "inventory/fraInv_Dlr.h"

#include "inventory/BR_EdtDtl.h"
#include "inventory/DealerCombo.h"
#include "inventory/core/DealerStatus.h"
#include "inventory/DlrInvStatusChange.h"
#include "inventory/GridCursor.h"
#include "store/DM1.h"
#include "store/GridViews.h"
#include "toolkit/ActOnce.h"
#include "toolkit/DataGrid.h"
#include "toolkit/LongWork.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/WindowKeys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brl {

using namespace grids;

namespace {

// The group list shows description, serials and the count on hand; the rest stays hidden.
SqlGridModel* makeGroupRows(TDM1& dm, QObject* parent) {
    // Every column of the stored view keeps its setting except IvPoNum, which is hidden.
    GridViewDef def = gridViewDef(dm, GridView::IvGroupsTbl);
    for (GridColumn& column : def.columns)
        if (column.field == QLatin1String("IvPoNum"))
            column.visible = false;
    return new SqlGridModel(std::move(def.rows), std::move(def.columns), parent);
}

} // namespace

TInvDlrFra::TInvDlrFra(TDM1& dm, QString clerk, QString reportsDir, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_clerk(std::move(clerk)), m_reportsDir(std::move(reportsDir)),
      m_dealer(new DealerCombo(dm, this)), m_groups(new DataGrid(this)),
      m_items(new DataGrid(this)) {
    setObjectName(QStringLiteral("InvDlrFra"));
    m_dealer->setObjectName(QStringLiteral("DealerCombo"));
    m_groupRows = makeGroupRows(dm, this);
    m_itemRows = makeGridModel(dm, GridView::GroupDtlTbl, this);
    setUpGrid(m_groups, m_groupRows, "GroupGrid");
    setUpGrid(m_items, m_itemRows, "ItemGrid");
    // Several items can be selected at once, which Update Detail works on.
    m_items->enableMultiSelect();
    setHint(m_groups, QStringLiteral("Inventory currently assigned to selected dealer"));

    m_showDetail = makeButton(QStringLiteral("&Show Detail"),
                              QStringLiteral("Show inventory detail at dealer"), this);
    m_updateDetail = makeButton(QStringLiteral("&Update Detail"),
                                QStringLiteral("Update inventory detail at dealer"), this);
    m_showDetail->setObjectName(QStringLiteral("ShowDetailButton"));
    m_updateDetail->setObjectName(QStringLiteral("UpdateDetailButton"));

    // A dealer picked in the combo is loaded here and then passed on to the window.
    connect(m_dealer, &DealerCombo::dealerChosen, this, [this](int dealerId) {
        showDealer(dealerId);
        emit dealerChosen(dealerId);
    });
    connect(m_groups->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TInvDlrFra::groupChanged);
    connect(m_items, &DataGrid::rowSelectionChanged, this, &TInvDlrFra::updateButtons);
    connect(m_items, &DataGrid::rowActivated, this, &TInvDlrFra::showDetail);
    connect(m_showDetail, &QPushButton::clicked, this, &TInvDlrFra::showDetail);
    ActOnce::connect(m_updateDetail, this, &TInvDlrFra::updateDetail);

    auto* dealerLabel = new QLabel(QStringLiteral("Dealer:"), this);
    dealerLabel->setBuddy(m_dealer);
    auto* top = new QHBoxLayout;
    top->addWidget(dealerLabel);
    top->addWidget(m_dealer);
    top->addSpacing(12);
    top->addWidget(m_showDetail);
    top->addWidget(m_updateDetail);
    top->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_groups, 3);
    lists->addWidget(m_items, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    setTabOrder(m_dealer, m_showDetail);
    setTabOrder(m_showDetail, m_updateDetail);
    setTabOrder(m_updateDetail, m_groups);
    setTabOrder(m_groups, m_items);
    updateButtons();
}

int TInvDlrFra::currentGroupId() const { return keyOfCurrent(m_groups, m_groupRows); }
int TInvDlrFra::currentDetailId() const { return keyOfCurrent(m_items, m_itemRows); }

void TInvDlrFra::showDealer(int dealerId) {
    // The combo is moved only when it shows another dealer.
    if (m_dealer->dealerId() != dealerId)
        m_dealer->showDealer(dealerId);
    // Already loaded: no reread; since m_shownDealer starts at -1, the first call always reads,
    // even for dealer 0.
    if (dealerId == m_shownDealer)
        return;
    m_shownDealer = dealerId;
    m_groupRows->setMasterKey(dealerId);
    m_groupRows->readFirstRows();
    // Forces groupChanged to read items even when the new first group has the old group's id, and
    // with an empty list it reads with key 0.
    m_shownGroup = -1;
    if (m_groupRows->rowCount() > 0)
        m_groups->moveCursor(0, true);
    groupChanged();
}

bool TInvDlrFra::selectGroup(int groupId) {
    const int row = groupId > 0 ? m_groupRows->rowOfKey(groupId) : -1;
    if (row < 0)
        return false;
    m_groups->moveCursor(row, true);
    // Called directly as well as through the cursor signal; the m_shownGroup check turns the
    // second call into a no-op.
    groupChanged();
    return true;
}

void TInvDlrFra::groupChanged() {
    const int groupId = currentGroupId();
    // An unchanged group keeps its items and their selection.
    if (groupId == m_shownGroup)
        return;
    m_shownGroup = groupId;
    m_itemRows->setMasterKey(groupId);
    m_itemRows->readFirstRows();
    if (m_itemRows->rowCount() > 0)
        m_items->moveCursor(0, false);
    updateButtons();
}

void TInvDlrFra::updateButtons() {
    // Both buttons need a non-empty item list and at least one selected row.
    const bool chosen = m_itemRows->rowCount() > 0 && m_items->selectionModel()->hasSelection();
    m_showDetail->setEnabled(chosen);
    m_updateDetail->setEnabled(chosen);
}

void TInvDlrFra::reread() {
    const int groupId = currentGroupId();
    const int detailId = currentDetailId();
    // No current row (-1) counts as row 0.
    const int groupRow = std::max(m_groups->currentRowIndex(), 0);
    m_dealer->reread();
    m_groupRows->refresh();
    m_groupRows->readFirstRows();
    // Makes selectGroup's groupChanged read the items even for the same group.
    m_shownGroup = -1;
    if (!selectGroup(groupId)) {
        // The group is gone: stay at its place in the list.
        if (m_groupRows->rowCount() > 0) {
            // Fetches pages until the old row index exists or the data ends: a vanished group at
            // row 120 with 100 rows loaded fetches until 121 rows, then the cursor goes to
            // min(120, count - 1).
            while (m_groupRows->rowCount() <= groupRow && m_groupRows->canFetchMore())
                m_groupRows->fetchMore();
            m_groups->moveCursor(std::min(groupRow, m_groupRows->rowCount() - 1), true);
        }
        groupChanged();
        return;
    }
    // The group is still listed: its items are read again so the cursor can return to the same
    // item.
    rereadItems(detailId, {});
}

void TInvDlrFra::rereadItems(int detailId, QList<int> selectedRows) {
    // The old row count and last loaded key, taken before the refresh, tell whether the same rows
    // still hold the same items.
    const int rows = m_itemRows->rowCount();
    const int lastKey = rows > 0 ? m_itemRows->keyAt(rows - 1) : 0;
    m_itemRows->refresh();
    m_itemRows->readFirstRows();
    const int row = detailId > 0 ? m_itemRows->rowOfKey(detailId) : -1;
    // A group's items never change place: the same rows hold the same items.
    if (!selectedRows.isEmpty()) {
        // The old selection is restored only when the row at the old last index still has the old
        // key: with 50 rows ending at key 812, row 49 must still be 812.
        while (m_itemRows->rowCount() < rows && m_itemRows->canFetchMore())
            m_itemRows->fetchMore();
        if (m_itemRows->rowCount() >= rows && m_itemRows->keyAt(rows - 1) == lastKey)
            m_items->selectRowRanges(selectedRows);
    }
    // The cursor returns to the item when it is still there, otherwise to the first row.
    if (row >= 0)
        m_items->moveCursor(row, false);
    else if (m_itemRows->rowCount() > 0)
        m_items->moveCursor(0, false);
    updateButtons();
}

void TInvDlrFra::showDetail() {
    const int detailId = currentDetailId();
    if (detailId == 0)
        return;
    // Modal; the dialog gets the item, its group and the dealer on show.
    TfrmEditDetail detail(m_dm, detailId, currentGroupId(), m_shownDealer, this);
    detail.exec();
}

void TInvDlrFra::updateDetail() {
    // The items as the clerk selected them, before the dialog can move anything.
    const int groupId = currentGroupId();
    // Rows whose key reads as 0 are left out of the ids.
    const QList<int> selectedRows = m_items->selectedRowsInOrder();
    QList<int> detailIds;
    for (const int row : selectedRows)
        if (const int id = m_itemRows->keyAt(row); id > 0)
            detailIds.append(id);
    QStringList lines;
    for (const StatusLine& line : DealerStatusLines())
        lines.append(line.line);
    const std::optional<int> chosen = SelectStatus(this, lines);
    // Cancelling the status choice, no group or no ids ends here with nothing changed.
    if (!chosen || groupId == 0 || detailIds.isEmpty())
        return;
    // The chosen index reads the same list the lines came from, so it picks that line's letter.
    const QString letter = DealerStatusLines().at(*chosen).letter;
    // An error (the shipments file cannot be written) changes nothing and goes to the
    // program's error handler; the lists still show what is on file.
    runLongWork(this, QStringLiteral("Changing the status of the selected items..."),
                [&](const Progress& progress) {
                    UpdateDealerItemStatus(m_dm, groupId, detailIds, letter, m_clerk,
                                           m_reportsDir, progress);
                });
    // The group's count changed: read the groups again, then put the cursor back on the first
    // item selected.
    const int groupRow = m_groups->currentRowIndex();
    m_groupRows->refresh();
    m_groupRows->readFirstRows();
    // Moving the group cursor below then skips groupChanged's read, leaving rereadItems to read
    // the items once and restore the selection.
    m_shownGroup = groupId; // the items are read below, with their selection
    if (const int row = m_groupRows->rowOfKey(groupId); row >= 0)
        m_groups->moveCursor(row, true);
    else if (groupRow >= 0 && m_groupRows->rowCount() > 0)
        m_groups->moveCursor(std::min(groupRow, m_groupRows->rowCount() - 1), true);
    // detailIds is not empty here (checked above), so front() names the first item selected.
    rereadItems(detailIds.front(), selectedRows);
    // The window reads the Return List again when that page is in front.
    emit itemsChanged();
}

} // namespace brl
