/*
 * Runs the vault inventory window: lists of series, the current series' batches and the current
 * batch's items, each a lazily read grid model keyed by id. Moving the series cursor sets the
 * batch model's master key and rereads it, which then sets the item model's key; m_shownTemplate
 * and m_shownBatch hold the keys last loaded so repeated cursor signals read nothing twice, and -1
 * in them forces a reload. Receiving, template editing and the support password come from the
 * opener in m_actions and are skipped when absent. The reread methods restore series, batch, item
 * and selection by key after changes.
 */
#include "inventory/Inv_List.h"

#include "inventory/DlrInvStatusChange.h"
#include "inventory/HistoryDtl.h"
#include "inventory/core/VaultBatches.h"
#include "inventory/core/VaultQueries.h"
#include "store/DM1.h"
#include "store/GridViews.h"
#include "store/Query.h"
#include "toolkit/ActOnce.h"
#include "toolkit/ChildWindow.h"
#include "toolkit/DataGrid.h"
#include "toolkit/Edits.h"
#include "toolkit/Help.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/WindowKeys.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace brl {

namespace {

constexpr int VaultListHelp = 1210;

// 0 when no row is current or the current row lies past the rows the model holds.
int keyOfCurrent(const DataGrid* grid, const SqlGridModel* rows) {
    const int row = grid->currentRowIndex();
    return row < 0 || row >= rows->rowCount() ? 0 : rows->keyAt(row);
}

// A link-like button: flat, underlined, in the link colour.
QPushButton* makeLink(const QString& caption, const QString& hint, const char* name,
                      QWidget* parent) {
    QPushButton* link = makeButton(caption, hint, parent);
    link->setObjectName(QString::fromLatin1(name));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    // Disabled links drop the link colour for the palette's mid tone, so an action the opener
    // didn't supply looks inert.
    link->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: "
                                       "underline; text-align: left; padding: 2px; }"
                                       "QPushButton:disabled { color: palette(mid); }"));
    return link;
}

// The refusal itself picks the box: warning when flagged, information otherwise.
void showRefusal(const VaultRefusal& refusal) {
    if (refusal.warning)
        messageBoxes().warning(refusal.message);
    else
        messageBoxes().information(refusal.message);
}

} // namespace

TfrmInvList::TfrmInvList(TDM1& dm, QString clerk, InvListActions actions, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_clerk(std::move(clerk)), m_actions(std::move(actions)),
      m_templates(new DataGrid(this)), m_batches(new DataGrid(this)), m_items(new DataGrid(this)),
      m_search(new UpperEdit(32767, this)), m_status(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("Vault Inventory List"));
    setObjectName(QStringLiteral("frmInvList"));
    resize(sizeHint());

    m_templateRows = makeGridModel(m_dm, GridView::IvTmPlateTbl, this);
    m_batchRows = makeGridModel(m_dm, GridView::IvMasterTbl, this);
    m_itemRows = makeGridModel(m_dm, GridView::IvDetailTbl, this);
    // Each grid takes its model's columns; a visible column is widened to its heading's size hint
    // when narrower, never narrowed.
    const auto setUp = [](DataGrid* grid, SqlGridModel* rows, const char* name) {
        grid->setObjectName(QString::fromLatin1(name));
        grid->setModel(rows);
        grid->setColumns(rows->columns());
        // Narrow columns still show their whole heading.
        for (int c = 0; c < rows->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                grid->setColumnWidth(c, std::max(grid->columnWidth(c),
                                                 grid->horizontalHeader()->sectionSizeHint(c)));
    };
    setUp(m_templates, m_templateRows, "TemplateGrid");
    setUp(m_batches, m_batchRows, "BatchGrid");
    setUp(m_items, m_itemRows, "ItemGrid");
    // Only the item list takes several rows; Update Detail acts on every selected item.
    m_items->enableMultiSelect();

    m_receive = makeButton(QStringLiteral("&Receive"), QStringLiteral("Enter a new batch"), this);
    auto* remove = makeButton(QStringLiteral("&Delete"), QStringLiteral("Delete selected batch"), this);
    auto* giveBack = makeButton(QStringLiteral("Re&turn"),
                                QStringLiteral("Return available items to DMV"), this);
    m_searchButton = makeButton(QStringLiteral("&Search"), QStringLiteral("Search for serial number"),
                                this);
    m_updateDetail = makeButton(QStringLiteral("&Update Detail"),
                                QStringLiteral("Change status in between available to Shipped or "
                                               "On-Hand"),
                                this);
    auto* help = makeButton(QStringLiteral("&Help"), QStringLiteral("Display help information"), this);
    auto* exitButton = makeButton(QStringLiteral("E&xit"), QStringLiteral("Close this screen"), this);
    m_typeOfInventory = makeLink(QStringLiteral("Type of Inventory"),
                                 QStringLiteral("Type of inventory provided by DMV"),
                                 "TypeOfInventoryLink", this);
    auto* masterVault = makeLink(QStringLiteral("Master Vault Inventory"),
                                 QStringLiteral("Displays batches currently under inventory control"),
                                 "MasterVaultLink", this);
    auto* detail = makeLink(QStringLiteral("Detail"), QStringLiteral("Displays the inventory  history"),
                            "DetailLink", this);
    m_receive->setObjectName(QStringLiteral("ReceiveButton"));
    remove->setObjectName(QStringLiteral("DeleteButton"));
    giveBack->setObjectName(QStringLiteral("ReturnButton"));
    m_searchButton->setObjectName(QStringLiteral("SearchButton"));
    m_updateDetail->setObjectName(QStringLiteral("UpdateDetailButton"));
    help->setObjectName(QStringLiteral("HelpButton"));
    exitButton->setObjectName(QStringLiteral("ExitButton"));
    m_search->setObjectName(QStringLiteral("SearchEdit"));
    setHint(m_search, QStringLiteral("Enter inventory serial number to search for"));

    ActOnce::connect(m_receive, this, &TfrmInvList::receive);
    ActOnce::connect(remove, this, &TfrmInvList::deleteBatch);
    ActOnce::connect(giveBack, this, &TfrmInvList::returnBatch);
    connect(m_searchButton, &QPushButton::clicked, this, &TfrmInvList::search);
    connect(m_search, &QLineEdit::returnPressed, this, &TfrmInvList::search);
    // Search is enabled only while the field holds text.
    connect(m_search, &QLineEdit::textChanged, this, &TfrmInvList::updateButtons);
    ActOnce::connect(m_updateDetail, this, &TfrmInvList::updateDetail);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(VaultListHelp, this); });
    connect(exitButton, &QPushButton::clicked, this, &TfrmInvList::exit);
    connect(m_typeOfInventory, &QPushButton::clicked, this, &TfrmInvList::editTemplates);
    connect(masterVault, &QPushButton::clicked, this, &TfrmInvList::availableCount);
    connect(detail, &QPushButton::clicked, this, &TfrmInvList::showHistory);
    connect(m_items, &DataGrid::rowActivated, this, &TfrmInvList::showHistory);
    connect(m_items, &DataGrid::rowSelectionChanged, this, &TfrmInvList::updateButtons);
    // The series and batch cursors drive the chain: a new series reloads batches, a new batch
    // reloads items.
    connect(m_templates->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmInvList::templateChanged);
    connect(m_batches->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmInvList::batchChanged);
    // Alt+X is Exit's own mnemonic; inside the frame, Alt+R is Receive, not the Reports menu.
    new ChildMnemonics(this);
    new ActivationWatch(this, [this] { rereadOnActivation(); });
    new StatusHints(this, m_status);

    auto* lists = new QGridLayout;
    lists->addWidget(m_typeOfInventory, 0, 0);
    lists->addWidget(masterVault, 0, 1);
    lists->addWidget(detail, 0, 2);
    lists->addWidget(m_templates, 1, 0);
    lists->addWidget(m_batches, 1, 1);
    lists->addWidget(m_items, 1, 2);
    lists->setColumnStretch(0, 4);
    lists->setColumnStretch(1, 5);
    lists->setColumnStretch(2, 4);
    auto* searchLabel = new QLabel(QStringLiteral("Serial:"), this);
    searchLabel->setBuddy(m_search);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_receive);
    buttons->addWidget(remove);
    buttons->addWidget(giveBack);
    buttons->addSpacing(12);
    buttons->addWidget(searchLabel);
    buttons->addWidget(m_search);
    buttons->addWidget(m_searchButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_updateDetail);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(exitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    // The first page of series, with the first one current; templateChanged is then called
    // directly so the batch and item lists load even if no cursor signal fired, and it returns
    // early if one already did.
    m_templateRows->readFirstRows();
    if (m_templateRows->rowCount() > 0)
        m_templates->moveCursor(0, true);
    templateChanged();
    updateButtons();
    m_templates->setFocus();
}

QPushButton* TfrmInvList::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

int TfrmInvList::currentTemplateId() const {
    return keyOfCurrent(m_templates, m_templateRows);
}

int TfrmInvList::currentMasterId() const {
    return keyOfCurrent(m_batches, m_batchRows);
}

int TfrmInvList::currentDetailId() const {
    return keyOfCurrent(m_items, m_itemRows);
}

QString TfrmInvList::currentDescription() const {
    return m_templateRows->value(m_templates->currentRowIndex(), QStringLiteral("IvDescription"))
        .toString();
}

void TfrmInvList::templateChanged() {
    const int templateId = currentTemplateId();
    // The series already loaded: nothing is reread, so the batch and item cursors stay where they
    // are.
    if (templateId == m_shownTemplate)
        return;
    m_shownTemplate = templateId;
    m_batchRows->setMasterKey(templateId);
    m_batchRows->readFirstRows();
    // -1 differs from 0, the key of no batch, so batchChanged reloads items even when the new
    // series has no batches either.
    m_shownBatch = -1;
    if (m_batchRows->rowCount() > 0)
        m_batches->moveCursor(0, true);
    batchChanged();
}

void TfrmInvList::batchChanged() {
    const int masterId = currentMasterId();
    if (masterId == m_shownBatch)
        return;
    m_shownBatch = masterId;
    m_itemRows->setMasterKey(masterId);
    m_itemRows->readFirstRows();
    // The first item becomes current but is not selected, so Update Detail stays off until the
    // clerk selects items.
    if (m_itemRows->rowCount() > 0)
        m_items->moveCursor(0, false);
    updateButtons();
}

void TfrmInvList::updateButtons() {
    m_searchButton->setEnabled(!m_search->text().isEmpty());
    // Update Detail needs items read and at least one selected.
    m_updateDetail->setEnabled(m_itemRows->rowCount() > 0
                               && m_items->selectionModel()->hasSelection());
    // Receive and Type of Inventory follow whether the opener supplied those actions.
    m_receive->setEnabled(bool(m_actions.receive));
    m_typeOfInventory->setEnabled(bool(m_actions.editTemplates));
}

bool TfrmInvList::selectTemplate(int templateId) {
    // Keys of 0 or less are never looked up; a key not among the rows read returns false and
    // leaves the cursor alone.
    const int row = templateId > 0 ? m_templateRows->rowOfKey(templateId) : -1;
    if (row < 0)
        return false;
    m_templates->moveCursor(row, true);
    // Called directly, so after rereadAll sets m_shownTemplate to -1 the batches load even when
    // the cursor didn't move.
    templateChanged();
    return true;
}

bool TfrmInvList::selectBatch(int masterId) {
    const int row = masterId > 0 ? m_batchRows->rowOfKey(masterId) : -1;
    if (row < 0)
        return false;
    m_batches->moveCursor(row, true);
    batchChanged();
    return true;
}

bool TfrmInvList::selectItem(int detailId) {
    const int row = detailId > 0 ? m_itemRows->rowOfKey(detailId) : -1;
    if (row < 0)
        return false;
    m_items->moveCursor(row, false);
    updateButtons();
    return true;
}

void TfrmInvList::rereadBatches(int masterId) {
    // The old place, at least row 0, taken before the refresh.
    const int row = std::max(m_batches->currentRowIndex(), 0);
    m_batchRows->refresh();
    m_batchRows->readFirstRows();
    // -1 makes batchChanged reload the items even when the same batch comes back.
    m_shownBatch = -1;
    if (!selectBatch(masterId) && m_batchRows->rowCount() > 0) {
        // The batch is gone: stay at its place in the list.
        while (m_batchRows->rowCount() <= row && m_batchRows->canFetchMore({}))
            m_batchRows->fetchMore({});
        // The old row if it exists after fetching, else the last row read: a cursor on row 40 of a
        // list now 35 long lands on row 34.
        m_batches->moveCursor(std::min(row, m_batchRows->rowCount() - 1), true);
    }
    batchChanged();
}

void TfrmInvList::rereadAll(int masterId) {
    int templateId = currentTemplateId();
    // A given batch brings its own series: a batch received under another series shows with that
    // series current.
    if (masterId > 0)
        if (const std::optional<MasterRow> batch = BatchRow(m_dm.connection(), masterId))
            templateId = batch->TemplateID;
    // 0 keeps the current batch.
    const int keepBatch = masterId > 0 ? masterId : currentMasterId();
    m_templateRows->refresh();
    m_templateRows->readFirstRows();
    // -1 so templateChanged reloads batches even for the same series.
    m_shownTemplate = -1;
    if (!selectTemplate(templateId)) {
        // The series is gone: the first row, or none, and its batches.
        if (m_templateRows->rowCount() > 0)
            m_templates->moveCursor(0, true);
        templateChanged();
    }
    // Places the batch cursor on keepBatch, or at its old place when gone, and loads its items.
    rereadBatches(keepBatch);
}

void TfrmInvList::rereadOnActivation() {
    // Other windows (the dealer window's Process, a status batch) change the batches' counts
    // as they move items: the batch list is read with the items, on the same batch.
    const int masterId = currentMasterId();
    m_batchRows->refresh();
    m_batchRows->readFirstRows();
    // The same batch again leaves its items as they are (batchChanged sees it shown).
    if (masterId <= 0 || !selectBatch(masterId)) {
        // No batch or a gone one: rereadBatches finds the place and reloads the items.
        rereadBatches(masterId);
        return;
    }
    rereadItems();
}

void TfrmInvList::rereadItems() {
    // Count, current key, selection and last key are all taken before the refresh.
    const int rows = m_itemRows->rowCount();
    const int currentKey = currentDetailId();
    QList<int> selected = m_items->selectedRowsInOrder();
    const int lastKey = rows > 0 ? m_itemRows->keyAt(rows - 1) : 0;
    m_itemRows->refresh();
    m_itemRows->readFirstRows();
    // The current item is put back by key when it is among the rows read.
    if (currentKey > 0)
        selectItem(currentKey);
    // The same items (a batch's items never change place): the selection stays.
    if (!selected.isEmpty()) {
        while (m_itemRows->rowCount() < rows && m_itemRows->canFetchMore({}))
            m_itemRows->fetchMore({});
        // The selection is reapplied only when as many rows are read again and the old last row
        // keeps its key: 50 rows ending in key 1234 need key 1234 at row 49 again; otherwise the
        // old selection is not reapplied.
        if (m_itemRows->rowCount() >= rows && m_itemRows->keyAt(rows - 1) == lastKey) {
            m_items->selectRowRanges(selected);
        }
    }
    updateButtons();
}

void TfrmInvList::exit() { closeChildWindow(this); }

void TfrmInvList::receive() {
    if (!m_actions.receive)
        return;
    // Each batch shows in the lists as soon as it is received.
    const int masterId = m_actions.receive(this, currentTemplateId(),
                                           [this](int received) { rereadAll(received); });
    // The callback rereads after each batch; this final rereadAll shows the batch returned, or
    // keeps the current series and batch when it is 0 or less.
    rereadAll(masterId);
}

void TfrmInvList::editTemplates() {
    if (!m_actions.editTemplates)
        return;
    m_actions.editTemplates(this);
    // 0 keeps the current series and batch if they still exist after the templates changed.
    rereadAll(0);
}

void TfrmInvList::deleteBatch() {
    const int masterId = currentMasterId();
    // A refusal is shown and nothing is deleted.
    if (const std::optional<VaultRefusal> refusal = CheckDeleteBatch(m_dm.connection(), masterId)) {
        showRefusal(*refusal);
        return;
    }
    const int row = m_batches->currentRowIndex();
    // The question names the series and the batch's first and last serials.
    const QString question =
        DeleteBatchQuestion(currentDescription(),
                            m_batchRows->value(row, QStringLiteral("IvSerialBeg")).toString(),
                            m_batchRows->value(row, QStringLiteral("IvSerialEnd")).toString());
    if (!messageBoxes().yesNoDefaultNo(question))
        return;
    DeleteBatch(m_dm, masterId);
    // 0 is never found, so the cursor stays at the deleted batch's place, on the batch that took
    // it.
    rereadBatches(0);
}

void TfrmInvList::returnBatch() {
    const int masterId = currentMasterId();
    if (const std::optional<VaultRefusal> refusal = CheckReturnBatch(m_dm.connection(), masterId)) {
        showRefusal(*refusal);
        return;
    }
    // The question also carries the count ReturnBatchCount gives for this batch.
    const int row = m_batches->currentRowIndex();
    const QString question =
        ReturnBatchQuestion(currentDescription(),
                            m_batchRows->value(row, QStringLiteral("IvSerialBeg")).toString(),
                            m_batchRows->value(row, QStringLiteral("IvSerialEnd")).toString(),
                            ReturnBatchCount(m_dm.connection(), masterId));
    // No is preselected: Enter keeps the stock in the vault.
    if (!messageBoxes().yesNoDefaultNo(question))
        return;
    // ReturnBatch gets the clerk's name and the progress to report to; afterwards the same batch
    // is shown with its items read again.
    runLongWork(this, QStringLiteral("Returning available items to DMV..."),
                [&](const Progress& progress) { ReturnBatch(m_dm, masterId, m_clerk, progress); });
    rereadBatches(masterId);
    rereadItems();
}

void TfrmInvList::search() {
    // Leading and trailing spaces from a scan are dropped; an empty serial does nothing.
    const QString serial = m_search->text().trimmed();
    if (serial.isEmpty())
        return;
    // Whatever comes of it, the next scan replaces this serial rather than adding to it.
    const auto readyForNext = qScopeGuard([this] { m_search->selectAll(); });
    const std::optional<SerialHit> hit = FindSerial(m_dm.connection(), serial);
    // Not found: a message naming the serial, and the lists stay as they were.
    if (!hit) {
        messageBoxes().information(CantFindText(serial));
        return;
    }
    // Found only under its own series and batch; a batch without its series stays unshown.
    if (selectTemplate(hit->templateId) && selectBatch(hit->masterId) && selectItem(hit->detailId)) {
        // The item found is also the one selected: Update Detail works on it after the history.
        m_items->moveCursor(m_items->currentRowIndex(), true);
        updateButtons();
        showHistory();
    }
}

void TfrmInvList::availableCount() {
    // The count is for the current series; 0 is passed when none is current.
    const SeriesAvailable available = AvailableOfSeries(m_dm.connection(), currentTemplateId());
    messageBoxes().information(AvailableCountText(available.count, available.description));
}

void TfrmInvList::showHistory() {
    const int detailId = currentDetailId();
    const QString description = currentDescription();
    // No current item or no history: the message names the series, not the serial.
    if (detailId == 0 || !ItemHasHistory(m_dm.connection(), detailId)) {
        messageBoxes().information(QStringLiteral("No History Available for ") + description);
        return;
    }
    const QString serial =
        m_itemRows->value(m_items->currentRowIndex(), QStringLiteral("IvSerial")).toString();
    // Serial "A1" of series "Plates" gives the caption "Inventory History - A1 Plates".
    TfrmHistoryDtl history(m_dm, detailId,
                           QStringLiteral("Inventory History - ") + serial + QLatin1Char(' ')
                               + description,
                           this);
    history.exec();
}

void TfrmInvList::updateDetail() {
    // The items as the clerk selected them, before any dialog can move the lists.
    const int masterId = currentMasterId();
    // Keys of the selected rows in their order, those of 0 or less dropped.
    QList<int> detailIds;
    for (const int row : m_items->selectedRowsInOrder())
        if (const int id = m_itemRows->keyAt(row); id > 0)
            detailIds.append(id);
    // No batch or no items: nothing is asked.
    if (masterId == 0 || detailIds.isEmpty())
        return;
    // No password hook, or a refused password, ends here.
    if (!m_actions.askSupportPassword || !m_actions.askSupportPassword(this))
        return;
    QStringList lines;
    for (const StatusLine& line : VaultStatusLines())
        lines.append(line.line);
    const std::optional<int> chosen = SelectStatus(this, lines);
    if (!chosen)
        return;
    // The lines were built from VaultStatusLines in order, so the chosen index picks the matching
    // status letter.
    const QString letter = VaultStatusLines().at(*chosen).letter;
    runLongWork(this, QStringLiteral("Changing the status of the selected items..."),
                [&](const Progress& progress) {
                    UpdateItemStatus(m_dm, masterId, detailIds, letter, m_clerk, progress);
                });
    // The same batch is shown again with its items read afresh.
    rereadBatches(masterId);
    rereadItems();
}

} // namespace brl
