/*
 * Runs the "Return List Selection" dialog. The constructor fills a grid of earlier batches from
 * DmvBatches and shows the new batch number, which is fixed from the opening time. Build and Print
 * opens a PendingDmvBuild, runs the build under a long-work screen, prints the new batch's
 * shipping list and keeps the build only if printing succeeded. View, reprint and delete act on
 * the topmost selected batch and clear the selection first. After each change, openBatchList
 * refills the grid and then setButtons reads the refilled row count. Labels previews the DMV
 * address labels with its button disabled until the preview returns.
 */
#include "shipping/ShpListSel.h"

#include "shell/core/QelRegistry.h"
#include "shipping/core/DmvReturns.h"
#include "toolkit/ActOnce.h"
#include "toolkit/DataGrid.h"
#include "toolkit/Help.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/ReportOutput.h"
#include "toolkit/ReportPreview.h"
#include "toolkit/WindowKeys.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace brl {

// The batch number and the barcode setting are each taken once here, so every build in this
// opening would use the same number; m_built exists to allow only one kept build.
TfrmShpListSel::TfrmShpListSel(TDM1& dm, QWidget* parent, const QDateTime& openedAt)
    : QDialog(parent), m_dm(dm), m_openedAt(openedAt), m_batchNumber(DmvBatchNumber(openedAt)),
      m_shippingList(ReadBarcodesSetting()),
      m_grid(new DataGrid(this)), m_batches(new QStandardItemModel(0, 2, this)),
      m_buildNo(new QLineEdit(this)), m_status(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("Return List Selection"));
    setObjectName(QStringLiteral("frmShpListSel"));
    resize(560, 420);

    m_batches->setHorizontalHeaderLabels({QStringLiteral("Build Date"), QStringLiteral("Build No.")});
    m_grid->setObjectName(QStringLiteral("dbVerified"));
    m_grid->setModel(m_batches);
    // Model column 0 holds the date and column 1 the batch number; selectedBatch reads column 1.
    m_grid->setColumns({{QStringLiteral("ProcessDate"), QStringLiteral("Build Date"), 12},
                        {QStringLiteral("BatchNumber"), QStringLiteral("Build No."), 16}});
    // Many rows can be selected, but every action uses only the topmost selected row.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHint(m_grid, QStringLiteral("Displays previously retured batched inventory date and batch identifier"));
    auto* gridLabel = new QLabel(QStringLiteral("&Previously Returned Batches:"), this);
    gridLabel->setBuddy(m_grid);

    m_delete = makeButton(QStringLiteral("&Delete"), QStringLiteral("Remove packing list from system"), this);
    m_view = makeButton(QStringLiteral("&View"), QStringLiteral("View packing lists"), this);
    m_reprint = makeButton(QStringLiteral("&Reprint"), QStringLiteral("Reprint selected packing list"), this);
    m_build = makeButton(QStringLiteral("&Build and Print"),
                         QStringLiteral("Compiles and prints a packing list of items which have "
                                        "been marked as damaged or returned to the DMV"),
                         this);
    m_labels = makeButton(QStringLiteral("&DMV Labels"), QStringLiteral("Print DMV return address labels"), this);
    auto* help = makeButton(QStringLiteral("&Help"), QStringLiteral("Help information"), this);
    auto* exit = makeButton(QString(), QStringLiteral("Close this screen"), this);
    exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    exit->setAccessibleName(QStringLiteral("Exit"));
    m_delete->setObjectName(QStringLiteral("spDelete"));
    m_view->setObjectName(QStringLiteral("spView"));
    m_reprint->setObjectName(QStringLiteral("spReprint"));
    m_build->setObjectName(QStringLiteral("spBuild"));
    m_labels->setObjectName(QStringLiteral("spLabels"));
    help->setObjectName(QStringLiteral("btnHelp"));
    exit->setObjectName(QStringLiteral("btnExit"));
    // With autoDefault off, a button does not become the default just by taking focus, so Return
    // does not press it.
    for (QPushButton* button : {m_delete, m_view, m_reprint, m_build, m_labels, help, exit})
        button->setAutoDefault(false);
    ActOnce::connect(m_delete, this, &TfrmShpListSel::deleteBatch);
    connect(m_view, &QPushButton::clicked, this, &TfrmShpListSel::view);
    ActOnce::connect(m_reprint, this, &TfrmShpListSel::reprint);
    ActOnce::connect(m_build, this, &TfrmShpListSel::build);
    connect(m_labels, &QPushButton::clicked, this, &TfrmShpListSel::labels);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(HelpContext, this); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    new WindowKeys(this, [this] { reject(); }, [exit] { exit->click(); });
    new StatusHints(this, m_status);

    m_buildNo->setObjectName(QStringLiteral("txtBuildNo"));
    // The field only shows the number the next build will use; it cannot be changed, because
    // m_batchNumber is const.
    m_buildNo->setReadOnly(true);
    m_buildNo->setText(m_batchNumber);
    auto* buildLabel = new QLabel(QStringLiteral("New Batch No.:"), this);
    buildLabel->setBuddy(m_buildNo);

    auto* batchButtons = new QHBoxLayout;
    batchButtons->addWidget(m_delete);
    batchButtons->addWidget(m_view);
    batchButtons->addWidget(m_reprint);
    batchButtons->addStretch();
    auto* buildColumn = new QVBoxLayout;
    buildColumn->addWidget(buildLabel);
    buildColumn->addWidget(m_buildNo);
    buildColumn->addWidget(m_build);
    buildColumn->addWidget(m_labels);
    buildColumn->addStretch();
    auto* exitRow = new QHBoxLayout;
    exitRow->addWidget(help);
    exitRow->addWidget(exit);
    buildColumn->addLayout(exitRow);
    auto* grid = new QGridLayout;
    grid->addWidget(gridLabel, 0, 0);
    grid->addWidget(m_grid, 1, 0);
    grid->addLayout(batchButtons, 2, 0);
    // The build column spans the grid row and the batch-button row, and only column 0 widens with
    // the window.
    grid->addLayout(buildColumn, 1, 1, 2, 1);
    grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(m_status);

    // The grid is filled before setButtons, because setButtons enables by row count.
    openBatchList();
    setButtons();
    m_grid->setFocus();
}

TfrmShpListSel::~TfrmShpListSel() = default;

void TfrmShpListSel::openBatchList() {
    // All rows are removed before refilling, so repeated calls do not duplicate batches; the
    // header labels stay.
    m_batches->removeRows(0, m_batches->rowCount());
    for (const DmvBatch& batch : DmvBatches(m_dm)) {
        // An invalid date gives empty text rather than failing.
        auto* date = new QStandardItem(batch.processDate.toString(QStringLiteral("MM/dd/yyyy")));
        auto* number = new QStandardItem(batch.batchNumber);
        date->setEditable(false);
        number->setEditable(false);
        m_batches->appendRow({date, number});
    }
}

void TfrmShpListSel::setButtons() {
    // Delete, View and Reprint need at least one batch on file; Build depends only on whether a
    // build was kept in this opening.
    const bool any = m_batches->rowCount() > 0;
    m_delete->setEnabled(any);
    m_view->setEnabled(any);
    m_reprint->setEnabled(any);
    m_build->setEnabled(!m_built);
}

QString TfrmShpListSel::selectedBatch() const {
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    // selectedRows follows the order of selection, not row order; for example, selecting row 4 and
    // then row 2 still gives row 2's batch.
    const auto first = std::min_element(rows.begin(), rows.end(),
                                        [](const QModelIndex& a, const QModelIndex& b) {
                                            return a.row() < b.row();
                                        });
    return m_batches->item(first->row(), 1)->text();
}

QString TfrmShpListSel::takeSelectedBatch() {
    const QString batch = selectedBatch();
    m_grid->clearSelection();
    return batch;
}

QString NoDmvAddressText() {
    return QStringLiteral("No DMV address found to print.\n\nEnter the DMV's address in "
                          "Maintenance > DMV.");
}

// Each check returns before any transaction is opened, so a refused build changes nothing.
void TfrmShpListSel::build() {
    // Nothing pending, or nobody to address the list to: nothing is asked and nothing built.
    if (PendingReturnCount(m_dm) == 0) {
        messageBoxes().information(QStringLiteral("There are no pending returns to process."));
        return;
    }
    if (!HasDmvAddress(m_dm)) {
        messageBoxes().information(NoDmvAddressText());
        return;
    }
    if (!messageBoxes().yesNo(QStringLiteral("Inventory will be marked to complete returns before "
                                             "printing.\rDo you wish to continue?")))
        return;
    // built holds what work.run answers; kept is set only after the printed list and keep() both
    // succeed.
    DmvBuildResult result;
    bool built = false;
    bool kept = false;
    try {
        // The batch stays undone until its shipping list was printed or saved.
        PendingDmvBuild pending(m_dm);
        {
            // The long-work object lives only in this block, so it is gone before the print step
            // starts.
            TLongWork work(this, QStringLiteral("Marking returns to the DMV..."));
            work.disable({m_delete, m_view, m_reprint, m_build, m_labels});
            built = work.run([&](const Progress& progress) {
                // Rows are stamped with the moment of the build, while the batch number comes from
                // the opening time, so the two can fall on different days.
                result = pending.build(m_batchNumber, QDateTime::currentDateTime(), progress);
            });
        }
        // The shipping list is read inside the still-open pending transaction, so it sees the
        // uncommitted runs. If the build failed or moved no items, nothing is printed and pending
        // is destroyed unkept, undoing everything.
        if (built && result.items > 0 &&
            printReport(m_shippingList.job(ShippingListRows(m_dm, m_batchNumber)), 2, false,
                        this)) {
            // keep() can throw Error when the commit loses a write conflict; that goes through the
            // catch below.
            pending.keep();
            kept = true;
        }
    } catch (...) {
        // By the time this runs, pending has already been destroyed and its work undone; the grid
        // and buttons are refreshed before the exception goes on.
        openBatchList();
        setButtons();
        throw;
    }
    // One build per opening: a second one would reuse the number.
    m_built = kept;
    // This covers a build that ran but was not kept, for example because printing was cancelled or
    // no items were moved.
    if (built && !kept)
        messageBoxes().information(
            QStringLiteral("The packing list was neither printed nor saved, so no items were "
                           "marked returned. Build and Print again when a printer is ready."));
    QApplication::processEvents();
    openBatchList();
    setButtons();
}

void TfrmShpListSel::view() {
    const QString batch = takeSelectedBatch();
    if (batch.isEmpty()) {
        messageBoxes().information(QStringLiteral("No batch selected to print."));
        return;
    }
    // Previewing only reads the batch; nothing is marked or printed.
    ReportPreview::preview(m_shippingList.job(ShippingListRows(m_dm, batch)), this);
}

void TfrmShpListSel::reprint() {
    const QString batch = takeSelectedBatch();
    if (batch.isEmpty()) {
        messageBoxes().information(QStringLiteral("No batch selected to print."));
        return;
    }
    // One copy, against the two the build prints; the print result is not checked.
    printReport(m_shippingList.job(ShippingListRows(m_dm, batch)), 1, false, this);
}

void TfrmShpListSel::deleteBatch() {
    const QString batch = takeSelectedBatch();
    if (batch.isEmpty()) {
        messageBoxes().information(QStringLiteral("No batch selected to delete."));
        return;
    }
    // Only the batch's shipping rows go; the items keep "D" and "R", so they are no longer pending
    // and cannot be built into a new batch.
    DeleteDmvBatch(m_dm, batch);
    openBatchList();
    setButtons();
}

void TfrmShpListSel::labels() {
    if (!HasDmvAddress(m_dm)) {
        messageBoxes().information(NoDmvAddressText());
        return;
    }
    m_labels->setEnabled(false);
    // The local object re-enables the button on every exit from here, including an exception
    // thrown by the preview.
    struct Enable {
        QPushButton* button;
        ~Enable() { button->setEnabled(true); }
    } enableAgain{m_labels};
    // The labels cover every office on file, whatever batch is selected.
    ReportPreview::preview(m_labelReport.job(DmvLabelRows(m_dm)), this);
    QApplication::processEvents();
}

} // namespace brl
