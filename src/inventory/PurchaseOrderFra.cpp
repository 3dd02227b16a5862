/*
 * The Purchase Orders page lists dealer orders and the lines of the current order. From it the
 * clerk imports the order file, previews back orders, edits a line's quantity, and fills selected
 * orders from stock or from vault returns. The order list drives everything else: its current row
 * decides which line model is built, and its selection enables Process and Vault Rtn. Import and
 * the fills run through runWithMeter, with a progress bar and a Cancel button. Afterwards the
 * lists are read again, and stockMoved is emitted whenever stock may have changed.
 */
#include "inventory/PurchaseOrderFra.h"

#include "inventory/EditPoQty.h"
#include "inventory/core/OrderImport.h"
#include "reports/core/BackOrderQueries.h"
#include "reports/rptBackOrder.h"
#include "store/DM1.h"
#include "toolkit/ActOnce.h"
#include "toolkit/DataGrid.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/WindowKeys.h"
#include "toolkit/core/AutoLog.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkingDirs.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace brl {

namespace {

// Each column gives its field, its heading and its width in characters.
QList<GridColumn> orderColumns() {
    return {{QStringLiteral("Name"), QStringLiteral("Dealer"), 35, true, {}},
            {QStringLiteral("POnum"), QStringLiteral("POnum"), 7, true, {}},
            {QStringLiteral("OrderDate"), QStringLiteral("OrderDate"), 10, true, {}}};
}

QList<GridColumn> lineColumns() {
    return {{QStringLiteral("IvDescription"), QStringLiteral("IvDescription"), 35, true, {}},
            {QStringLiteral("OrderQty"), QStringLiteral("Ordered"), 10, true, {}},
            {QStringLiteral("ShipQty"), QStringLiteral("Shipped"), 10, true, {}}};
}

// Columns at their widths in characters, but never narrower than their heading.
void fitColumns(DataGrid* grid, const QList<GridColumn>& columns) {
    grid->setColumns(columns);
    // A column keeps its own width unless its heading needs more room. If 7 characters give 56 px
    // and the heading's size hint is 64 px, the column becomes 64 px.
    for (int c = 0; c < columns.size(); ++c)
        grid->setColumnWidth(c, std::max(grid->columnWidth(c),
                                         grid->horizontalHeader()->sectionSizeHint(c)));
}

// An order is identified by its DealerID together with its POnum.
PurchaseOrderKey keyOfRow(const SqlGridModel* rows, int row) {
    return {rows->value(row, QStringLiteral("DealerID")).toInt(),
            rows->value(row, QStringLiteral("POnum")).toString()};
}

// What the clerk is told when a record stopped New Orders: how far it came, which record
// stopped it and why in plain words, and what to do.
QString importStopMessage(const OrderImportOutcome& outcome) {
    const QString record = QStringLiteral("record %1").arg(outcome.recordNumber);
    QString why;
    QString cure;
    // The part of the error after the prefix, trimmed. For example, "Invalid Tag Code:  AB" gives
    // "AB".
    const auto code = [&](const QString& prefix) {
        return outcome.error.mid(prefix.size()).trimmed();
    };
    const QString badDealer = QStringLiteral("Invalid CMF:");
    const QString badSeries = QStringLiteral("Invalid Tag Code:");
    if (outcome.error.startsWith(badDealer)) {
        why = QStringLiteral("The order is for the dealer code \"%1\", which no dealer on file "
                             "has.")
                  .arg(code(badDealer));
        cure = QStringLiteral(" If the dealer is new, add it (Maintenance > Dealer) with that "
                              "code, then choose New Orders again.");
    } else if (outcome.error.startsWith(badSeries)) {
        why = QStringLiteral("The order is for the series code \"%1\", which no inventory "
                             "template has.")
                  .arg(code(badSeries));
        cure = QStringLiteral(" If the series is new, add it (Maintenance > Inventory Template) "
                              "with that tag code, then choose New Orders again.");
    } else {
        why = QStringLiteral("The record could not be read as an order line (a quantity or a "
                             "date that is not a number, or a damaged line).");
    }
    // Singular for exactly one stored line; a count of 3 reads "3 order lines were imported before
    // it."
    const QString imported = outcome.stored == 1
                                 ? QStringLiteral("1 order line was imported before it.")
                                 : QStringLiteral("%1 order lines were imported before it.")
                                       .arg(outcome.stored);
    // The message runs in this order: where the import stopped, how much came in, why, what to do,
    // then what is left in the file.
    return QStringLiteral("New Orders stopped at %1 of the host's order file.\n\n").arg(record) +
           imported + u'\n' + why + QStringLiteral("\n\nAsk the host to send the order file "
                                                   "again.") +
           cure +
           QStringLiteral(" Record %1 and the records after it wait in the order file; none "
                          "of them was imported. The details are in Error.log.")
               .arg(outcome.recordNumber);
}

} // namespace

TPurchaseOrderFra::TPurchaseOrderFra(TDM1& dm, QString clerk, QString reportsDir,
                                     QStatusBar* statusBar, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_clerk(std::move(clerk)), m_reportsDir(std::move(reportsDir)),
      m_statusBar(statusBar), m_orders(new DataGrid(this)), m_lines(new DataGrid(this)),
      m_meter(new QProgressBar(this)), m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("PurchaseOrderFra"));
    setWindowTitle(QStringLiteral("Purchase Orders"));

    m_newOrders = makeButton(QStringLiteral("&New Orders"),
                             QStringLiteral("Import new Qel purchase orders"), this);
    m_report = makeButton(QStringLiteral("&Report"), QStringLiteral("View pending order items"), this);
    m_edit = makeButton(QStringLiteral("&Edit"), QStringLiteral("Edit order quantity"), this);
    m_process = makeButton(QStringLiteral("&Process"),
                           QStringLiteral("Assign inventory to selected purchase orders"), this);
    m_vaultRtn = makeButton(QStringLiteral("&Vault Rtn"),
                            QStringLiteral("Process using Vault Return inventory"), this);
    m_newOrders->setObjectName(QStringLiteral("NewOrdersButton"));
    m_report->setObjectName(QStringLiteral("ReportButton"));
    m_edit->setObjectName(QStringLiteral("EditButton"));
    m_process->setObjectName(QStringLiteral("ProcessButton"));
    m_vaultRtn->setObjectName(QStringLiteral("VaultRtnButton"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));

    m_orderRows = new SqlGridModel(PurchaseOrderView(m_dm), orderColumns(), this);
    m_orders->setObjectName(QStringLiteral("OrderGrid"));
    m_orders->setModel(m_orderRows);
    fitColumns(m_orders, orderColumns());
    // Several orders can be selected at once, because Process fills all the selected orders.
    m_orders->enableMultiSelect(QStringLiteral("&Select all"), QStringLiteral("&Unselect all"));
    setHint(m_orders, QStringLiteral("Dealer purchase orders"));
    m_lines->setObjectName(QStringLiteral("LineGrid"));
    setHint(m_lines, QStringLiteral("Line items for selected dealer purchase order"));

    ActOnce::connect(m_newOrders, this, &TPurchaseOrderFra::newOrders);
    connect(m_report, &QPushButton::clicked, this, &TPurchaseOrderFra::report);
    ActOnce::connect(m_edit, this, &TPurchaseOrderFra::editQuantity);
    ActOnce::connect(m_process, this, &TPurchaseOrderFra::process);
    ActOnce::connect(m_vaultRtn, this, &TPurchaseOrderFra::vaultReturn);
    // A selection change only re-judges the buttons. A change of the current row rebuilds the
    // lines in orderChanged.
    connect(m_orders, &DataGrid::rowSelectionChanged, this, &TPurchaseOrderFra::updateButtons);
    connect(m_orders->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TPurchaseOrderFra::orderChanged);
    // Activating a line opens the quantity edit only when Edit is enabled, that is, when the line
    // has quantity left unshipped.
    connect(m_lines, &DataGrid::rowActivated, this, [this] {
        if (m_edit->isEnabled())
            editQuantity();
    });
    // Inside the dealer window, Alt with a letter presses this page's button of that letter.
    new ChildMnemonics(this);
    if (m_statusBar)
        new StatusHints(this, m_statusBar);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_newOrders, m_report, m_edit, m_process, m_vaultRtn})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_orders, 5);
    lists->addWidget(m_lines, 5);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(lists, 1);

    // The progress of Import and Process: in the window's status bar, else along the page's
    // bottom edge; shown only while the work runs.
    m_meter->setObjectName(QStringLiteral("Meter"));
    m_meter->setMaximumWidth(260);
    m_meter->setTextVisible(true);
    // With a window status bar, the meter and Cancel go there as permanent widgets; otherwise they
    // go in a row of their own under the lists.
    if (m_statusBar) {
        m_statusBar->addPermanentWidget(m_meter);
        m_statusBar->addPermanentWidget(m_cancel);
    } else {
        auto* meterRow = new QHBoxLayout;
        meterRow->addStretch();
        meterRow->addWidget(m_meter);
        meterRow->addWidget(m_cancel);
        layout->addLayout(meterRow);
    }
    // Both stay hidden until runWithMeter shows them.
    m_meter->hide();
    m_cancel->hide();

    setTabOrder(m_vaultRtn, m_orders);
    setTabOrder(m_orders, m_lines);
    reopenOrders();
    m_orders->setFocus();
}

QPushButton* TPurchaseOrderFra::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

void TPurchaseOrderFra::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // On its own (not a page of the dealer window, which has its keys) the page is a window.
    if (isWindow() && !m_keysInstalled) {
        m_keysInstalled = true;
        new WindowKeys(this, [this] { close(); }, [this] { close(); });
    }
}

QList<PurchaseOrderKey> TPurchaseOrderFra::selectedOrders() const {
    QList<PurchaseOrderKey> orders;
    // Selected rows are kept in selection order; a row whose key is not positive is left out.
    for (const int row : m_orders->selectedRowsInOrder())
        if (m_orderRows->keyAt(row) > 0)
            orders.append(keyOfRow(m_orderRows, row));
    return orders;
}

PurchaseOrderKey TPurchaseOrderFra::currentOrder() const {
    const int row = m_orders->currentRowIndex();
    // With no current row, or one past the end, an empty key is returned.
    if (row < 0 || row >= m_orderRows->rowCount())
        return {};
    return keyOfRow(m_orderRows, row);
}

int TPurchaseOrderFra::currentLineId() const {
    if (!m_lineRows)
        return 0;
    const int row = m_lines->currentRowIndex();
    return row < 0 || row >= m_lineRows->rowCount() ? 0 : m_lineRows->keyAt(row);
}

void TPurchaseOrderFra::pageShown() {
    reopenOrders();
}

void TPurchaseOrderFra::reopenOrders() {
    // The shown order is remembered, and m_shownOrder is set to -1 so the orderChanged call below
    // always rebuilds the lines, since no real key is -1.
    const int shown = m_shownOrder;
    m_orderRows->refresh();
    m_orderRows->readFirstRows();
    m_shownOrder = -1;
    if (m_orderRows->rowCount() > 0) {
        // Back on the order shown before, when it is still there.
        const int row = shown > 0 ? m_orderRows->rowOfKey(shown) : -1;
        m_orders->moveCursor(std::max(row, 0), false);
    }
    orderChanged();
}

void TPurchaseOrderFra::orderChanged() {
    const int row = m_orders->currentRowIndex();
    const int key = row >= 0 && row < m_orderRows->rowCount() ? m_orderRows->keyAt(row) : 0;
    // Moving within the same order does not read its lines again.
    if (key == m_shownOrder)
        return;
    m_shownOrder = key;
    // The lines' query is built for each order.
    SqlGridModel* old = m_lineRows;
    QItemSelectionModel* oldSelection = m_lines->selectionModel();
    m_lineRows = new SqlGridModel(PurchaseOrderLineView(m_dm, keyOfRow(m_orderRows, row)),
                                  lineColumns(), this);
    m_lines->setModel(m_lineRows);
    fitColumns(m_lines, lineColumns());
    // The old selection model and row model are deleted only after setModel, so the view never
    // holds a freed model. setModel gives the view a new selection model without deleting the old
    // one.
    delete oldSelection;
    delete old;
    // Connected again because each setModel brings a new selection model.
    connect(m_lines->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TPurchaseOrderFra::updateButtons);
    // With no order row, the lines stay empty and unread.
    if (key > 0) {
        m_lineRows->readFirstRows();
        if (m_lineRows->rowCount() > 0)
            m_lines->selectionModel()->setCurrentIndex(
                m_lineRows->index(0, 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    updateButtons();
}

void TPurchaseOrderFra::rereadLines() {
    if (!m_lineRows)
        return;
    const int line = currentLineId();
    m_lineRows->refresh();
    m_lineRows->readFirstRows();
    if (m_lineRows->rowCount() > 0) {
        // When the remembered line is gone, the cursor goes to the first line.
        const int row = line > 0 ? std::max(m_lineRows->rowOfKey(line), 0) : 0;
        m_lines->selectionModel()->setCurrentIndex(
            m_lineRows->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    updateButtons();
}

void TPurchaseOrderFra::updateButtons() {
    // New Orders is live only while the order file exists.
    m_newOrders->setEnabled(QFile::exists(OrderFilePath(m_reportsDir)));
    const qsizetype selected = m_orders->selectedRowsInOrder().size();
    m_process->setEnabled(selected > 0);
    // Process needs any selection, while Vault Rtn needs exactly one order.
    m_vaultRtn->setEnabled(selected == 1);
    bool editable = false;
    // A line can be edited only while shipped is below ordered: 4 of 10 is editable, 10 of 10 is
    // not.
    if (const int row = m_lines->currentRowIndex(); m_lineRows && currentLineId() > 0) {
        const int ordered = m_lineRows->value(row, QStringLiteral("OrderQty")).toInt();
        const int shipped = m_lineRows->value(row, QStringLiteral("ShipQty")).toInt();
        editable = shipped < ordered;
    }
    m_edit->setEnabled(editable);
}

bool TPurchaseOrderFra::runWithMeter(const QString& caption,
                                     const std::function<void(const Progress&)>& work,
                                     const QList<QWidget*>& disable) {
    // %p is the bar's percentage, so the text reads, for example, "Importing purchase orders 40%".
    m_meter->setFormat(caption + QStringLiteral(" %p%"));
    m_meter->show();
    m_cancel->show();
    const auto hideMeter = [this] {
        m_meter->hide();
        m_cancel->hide();
    };
    TLongWork runner(this, caption);
    runner.useMeter(m_meter, nullptr, m_cancel).disable(disable);
    bool finished = false;
    try {
        // The meter is hidden whether the work finishes, is cancelled or throws; the exception is
        // passed on.
        finished = runner.run(work);
    } catch (...) {
        hideMeter();
        throw;
    }
    hideMeter();
    return finished;
}

void TPurchaseOrderFra::newOrders() {
    const QString path = OrderFilePath(m_reportsDir);
    OrderImportOutcome outcome;
    try {
        // Whether the import finished is not used; the orders are read again on every path.
        runWithMeter(QStringLiteral("Importing purchase orders"),
                     [&](const Progress& progress) {
                         outcome = ImportOrderFile(m_dm.connection(), m_reportsDir, progress);
                     },
                     {m_newOrders, m_report, m_edit, m_process, m_vaultRtn, m_orders, m_lines});
    } catch (...) {
        reopenOrders();
        throw;
    }
    reopenOrders();
    // Orders from a cut-off earlier import, completed by this run, each on its own line.
    if (!outcome.finishedEarlier.isEmpty())
        messageBoxes().information(QStringLiteral("An earlier import was cut off after its orders "
                                                  "were stored; it has been finished now:\r%1")
                                       .arg(outcome.finishedEarlier.join(QLatin1Char('\r'))));
    if (!outcome.stopped())
        return;
    // The details go to the error log; the clerk reads what happened and what to do.
    QString logFailure;
    // A failure to write the log is added to the clerk's message, so the message about the stop
    // still appears.
    try {
        const TAutoLog errorLog(QStringLiteral("Error.log"), workingDirs().LogsDir);
        errorLog.AppendLogLine(QLatin1Char('"') + OrderImportStopText(outcome, path) + QLatin1Char('"'));
    } catch (const std::exception& e) {
        logFailure = QStringLiteral("\n\n(Error.log could not be written: ") + errorText(e) +
                     QLatin1Char(')');
    }
    messageBoxes().error(importStopMessage(outcome) + logFailure);
}

void TPurchaseOrderFra::report() {
    TBackOrderRpt().preview(backOrderRows(m_dm), this);
}

void TPurchaseOrderFra::editQuantity() {
    const int lineId = currentLineId();
    if (lineId == 0)
        return;
    const int row = m_lines->currentRowIndex();
    // A line whose series has no template row cannot be edited, so nothing happens.
    const std::optional<TemplateRow> series =
        m_dm.templateRow(m_lineRows->value(row, QStringLiteral("IvTemplateID")).toInt());
    if (!series)
        return;
    const int ordered = m_lineRows->value(row, QStringLiteral("OrderQty")).toInt();
    // The dealer name comes from the current order row, so the prompt shows whose order is being
    // changed.
    const QString dealer =
        m_orderRows->value(m_orders->currentRowIndex(), QStringLiteral("Name")).toString();
    const std::optional<int> quantity =
        TfrmEditPoQty::ask(dealer, ordered, series->IvDescription, this);
    if (!quantity)
        return;
    // The lines are read again only when the change was stored.
    if (ChangeOrderQuantity(m_dm.connection(), lineId, *quantity))
        rereadLines();
}

void TPurchaseOrderFra::showFillOutcome(const OrderFillOutcome& outcome, const QString& complete) {
    messageBoxes().information(FillSummaryText(outcome, complete));
}

void TPurchaseOrderFra::process() {
    const QList<PurchaseOrderKey> orders = selectedOrders();
    if (orders.isEmpty()) {
        messageBoxes().warning(QStringLiteral("No purchase orders selected"));
        return;
    }
    OrderFillOutcome outcome;
    bool finished = false;
    try {
        finished = runWithMeter(QStringLiteral("Processing purchase orders"),
                                [&](const Progress& progress) {
                                    outcome = ProcessPurchaseOrders(m_dm, m_clerk, orders, progress);
                                },
                                {m_newOrders, m_report, m_edit, m_process, m_vaultRtn, m_orders,
                                 m_lines});
    } catch (...) {
        // The lines filled before the failure stay filled: show them.
        rereadLines();
        emit stockMoved();
        throw;
    }
    rereadLines();
    // stockMoved is emitted after a cancel, because part of the stock may have moved, and also
    // when any item moved. The summary appears only when the work ran to the end.
    if (!finished || outcome.itemsMoved > 0)
        emit stockMoved();
    if (finished)
        showFillOutcome(outcome, QStringLiteral("Processing Complete"));
}

void TPurchaseOrderFra::vaultReturn() {
    const QList<PurchaseOrderKey> orders = selectedOrders();
    if (orders.size() != 1)
        return;
    // Returned stock goes out again only when the clerk says so.
    const int returned = ReturnedStockForOrder(m_dm.connection(), orders.front());
    // With exactly one selected order, the first selected row is that order's row.
    const int row = m_orders->selectedRowsInOrder().front();
    const QString dealer = m_orderRows->value(row, QStringLiteral("Name")).toString();
    // The question defaults to No; the count uses the singular for one ("1 returned item").
    if (!messageBoxes().yesNoDefaultNo(
            QStringLiteral("Fill the open lines of purchase order %1 of %2 from the stock dealers "
                           "returned to the vault?\n\n%3 returned %4 of these series wait in "
                           "the vault.")
                .arg(orders.front().poNum, dealer)
                .arg(returned)
                .arg(returned == 1 ? QStringLiteral("item") : QStringLiteral("items"))))
        return;
    OrderFillOutcome outcome;
    bool finished = false;
    try {
        // The same rules as Process apply here: re-read after the work, emit stockMoved on a
        // cancel or on any move, and show the summary only when the fill finished.
        finished = runWithMeter(QStringLiteral("Filling from vault returns"),
                                [&](const Progress& progress) {
                                    outcome = FillOrderFromVaultReturns(m_dm, m_clerk,
                                                                        orders.front(), progress);
                                },
                                {m_newOrders, m_report, m_edit, m_process, m_vaultRtn, m_orders,
                                 m_lines});
    } catch (...) {
        rereadLines();
        emit stockMoved();
        throw;
    }
    rereadLines();
    if (!finished || outcome.itemsMoved > 0)
        emit stockMoved();
    if (finished)
        showFillOutcome(outcome, QStringLiteral("Vault Return Processing Complete"));
}

} // namespace brl
