/*
 * A dialog where the clerk picks which dealers get packing lists now, then views, prints, checks
 * or labels them. Two list widgets hold dealer names: m_dst, the print list, starts filled from
 * packingListDealers, and m_src collects those held back. Every move ends in setButtons, so the
 * buttons track whether each list is empty. View, Labels and Print build their rows from
 * printNames at the moment of the click. Check adds its scanned dealers to m_checkedDealers and
 * hands them to the report. Print saves only after printReport succeeds and the clerk confirms,
 * then closes.
 */
#include "shipping/PkListSel.h"

#include "shipping/PackCheckWindow.h"
#include "shipping/core/PackListQueries.h"
#include "shell/core/QelRegistry.h"
#include "store/DM1.h"
#include "toolkit/ActOnce.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/Help.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/ReportPreview.h"
#include "toolkit/WindowKeys.h"
#include "toolkit/core/WorkingDirs.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace brl {

TfrmPackListSel::TfrmPackListSel(TDM1& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_packList(ReadBarcodesSetting()),
      m_shipFile(QStringLiteral("BRINVShip"), workingDirs().ReportsDir, false),
      m_src(new QListWidget(this)), m_dst(new QListWidget(this)), m_status(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("Packing List Selection"));
    setObjectName(QStringLiteral("frmPackListSel"));
    resize(720, 460);

    m_src->setObjectName(QStringLiteral("SrcList"));
    m_dst->setObjectName(QStringLiteral("DstList"));
    // Only the exclude list sorts; the print list keeps the order names are added in, which is the
    // order printNames returns.
    m_src->setSortingEnabled(true);
    for (QListWidget* list : {m_src, m_dst})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHint(m_src, QStringLiteral("These dealers have orders to process"));
    setHint(m_dst, QStringLiteral("These dealers will have packing lists created"));

    // Every button made here has the caption, the status hint and an object name.
    const auto button = [this](const QString& name, const QString& caption, const QString& hint) {
        QPushButton* made = makeButton(caption, hint, this);
        made->setObjectName(name);
        return made;
    };
    m_include = button(QStringLiteral("IncludeBtn"), QStringLiteral(">"),
                       QStringLiteral("Move selected dealer to print list"));
    m_includeAll = button(QStringLiteral("IncAllBtn"), QStringLiteral(">>"),
                          QStringLiteral("Move all dealers to print list"));
    m_exclude = button(QStringLiteral("ExcludeBtn"), QStringLiteral("<"),
                       QStringLiteral("Remove dealer from print list"));
    m_excludeAll = button(QStringLiteral("ExAllBtn"), QStringLiteral("<<"),
                          QStringLiteral("Remove all dealers from print list"));
    m_view = button(QStringLiteral("btnView"), QStringLiteral("&View"),
                    QStringLiteral("View packing lists"));
    m_print = button(QStringLiteral("btnPrint"), QStringLiteral("&Print"),
                     QStringLiteral("Print packing lists"));
    m_labelsButton = button(QStringLiteral("btnLabels"), QStringLiteral("&Labels"),
                            QStringLiteral("View packing labels"));
    m_check = button(QStringLiteral("btnCheck"), QStringLiteral("&Check"),
                     QStringLiteral("Check the shipments by scanning every item before sealing"));
    QPushButton* help = button(QStringLiteral("btnHelp"), QStringLiteral("&Help"),
                               QStringLiteral("Help information"));
    QPushButton* exit = button(QStringLiteral("btnExit"), QString(), QStringLiteral("Close this screen"));
    exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    exit->setAccessibleName(QStringLiteral("Exit"));

    connect(m_include, &QPushButton::clicked, this, &TfrmPackListSel::include);
    connect(m_includeAll, &QPushButton::clicked, this, &TfrmPackListSel::includeAll);
    connect(m_exclude, &QPushButton::clicked, this, &TfrmPackListSel::exclude);
    connect(m_excludeAll, &QPushButton::clicked, this, &TfrmPackListSel::excludeAll);
    connect(m_view, &QPushButton::clicked, this, &TfrmPackListSel::view);
    ActOnce::connect(m_print, this, &TfrmPackListSel::print);
    connect(m_labelsButton, &QPushButton::clicked, this, &TfrmPackListSel::labels);
    connect(m_check, &QPushButton::clicked, this, &TfrmPackListSel::check);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(HelpContext, this); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    new WindowKeys(this, [this] { reject(); }, [exit] { exit->click(); });
    new StatusHints(this, m_status);

    auto* srcLabel = new QLabel(QStringLiteral("&Exclude these shipments at this time"), this);
    srcLabel->setBuddy(m_src);
    auto* dstLabel = new QLabel(QStringLiteral("Print packing lists for &these dealers"), this);
    dstLabel->setBuddy(m_dst);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* move : {m_include, m_includeAll, m_exclude, m_excludeAll})
        moves->addWidget(move);
    moves->addStretch();
    auto* lists = new QGridLayout;
    lists->addWidget(srcLabel, 0, 0);
    lists->addWidget(m_src, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(dstLabel, 0, 2);
    lists->addWidget(m_dst, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* action : {m_view, m_print, m_labelsButton, m_check})
        buttons->addWidget(action);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    // The print list starts with every dealer that has groups waiting.
    m_dst->addItems(packingListDealers(m_dm));
    // Until a dealer's shipment is checked by scanning, its list says it was not.
    m_packList.setCheckedDealers(m_checkedDealers);
    setButtons();
}

TfrmPackListSel::~TfrmPackListSel() = default;

QStringList TfrmPackListSel::printNames() const {
    QStringList names;
    for (int i = 0; i < m_dst->count(); ++i)
        names << m_dst->item(i)->text();
    return names;
}

void TfrmPackListSel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // m_shown makes the first show the only one that schedules activated; later shows, e.g. after
    // a minimise, do not repeat the message.
    if (!m_shown) {
        m_shown = true;
        // Once the window is on screen, so the box stands in front of it.
        QTimer::singleShot(0, this, &TfrmPackListSel::activated);
    }
}

void TfrmPackListSel::activated() {
    // Only informs: with both lists empty, every button except Help and Exit stays off.
    if (m_dst->count() == 0)
        messageBoxes().information(QStringLiteral("No packing lists need to be processed at this time"));
    setButtons();
}

void TfrmPackListSel::setButtons() {
    // The include buttons need something in the exclude list; every other action, exclude
    // included, needs something in the print list.
    const bool excluded = m_src->count() > 0;
    const bool toPrint = m_dst->count() > 0;
    m_include->setEnabled(excluded);
    m_includeAll->setEnabled(excluded);
    for (QPushButton* b : {m_exclude, m_excludeAll, m_view, m_print, m_labelsButton, m_check})
        b->setEnabled(toPrint);
}

void TfrmPackListSel::moveSelected(QListWidget* from, QListWidget* to) {
    QList<int> rows;
    // selectedIndexes come in no set order, so the rows are sorted and then taken from the bottom
    // up; taking from the top would shift the rows still to be taken.
    for (const QModelIndex& index : from->selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    // The lowest selected row, used to put the selection back near where the block was; with
    // nothing selected nothing moves and row 0 is selected.
    const int first = rows.isEmpty() ? 0 : rows.front();
    // From the last to the first: the print list receives a block in reverse order, as the
    // clerks know it.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        QListWidgetItem* item = from->takeItem(*row);
        to->addItem(item); // the exclude list sorts itself
        item->setSelected(false);
    }
    from->setFocus();
    if (from->count() > 0) {
        // Selects the row that took the first moved item's place, or the last row when the block
        // came off the end: moving rows 3 and 4 of 5 leaves 3 rows and selects row 2.
        const int at = std::min(first, from->count() - 1);
        from->clearSelection();
        from->setCurrentRow(at);
        from->item(at)->setSelected(true);
    }
    setButtons();
}

void TfrmPackListSel::moveAll(QListWidget* from, QListWidget* to) {
    while (from->count() > 0) {
        // Taking from the front keeps the order, so the print list receives the names as they
        // stood; the exclude list sorts them anyway.
        QListWidgetItem* item = from->takeItem(0);
        item->setSelected(false);
        to->addItem(item);
    }
    if (to->count() > 0) {
        to->clearSelection();
        to->setCurrentRow(0);
        to->item(0)->setSelected(true);
    }
    setButtons();
}

void TfrmPackListSel::include() { moveSelected(m_src, m_dst); }
void TfrmPackListSel::includeAll() { moveAll(m_src, m_dst); }
void TfrmPackListSel::exclude() { moveSelected(m_dst, m_src); }
void TfrmPackListSel::excludeAll() { moveAll(m_dst, m_src); }

void TfrmPackListSel::view() {
    if (m_dst->count() == 0) {
        messageBoxes().information(QStringLiteral("No dealers selected"));
        return;
    }
    // The preview uses the checks stored so far, so only dealers not yet scanned show the
    // unchecked note.
    ReportPreview::preview(m_packList.job(packingListRows(m_dm, printNames())), this);
}

void TfrmPackListSel::labels() {
    // Returns with no message, unlike View and Print.
    if (m_dst->count() == 0)
        return;
    m_labelsButton->setEnabled(false);
    // The guard turns the button back on at every return, and also if the preview throws.
    const auto enableAgain = qScopeGuard([this] { m_labelsButton->setEnabled(true); });
    ReportPreview::preview(m_labels.job(shippingLabelRows(m_dm, printNames())), this);
    // Pending events are handled while the button is still off, so clicks queued during the
    // preview do not open a second one.
    QApplication::processEvents();
}

void TfrmPackListSel::check() {
    if (m_dst->count() == 0)
        return;
    // Runs modally on the names in the print list at this moment.
    TfrmPackCheck window(m_dm, printNames(), this);
    window.exec();
    // A check left half-way keeps what an earlier one completed.
    m_checkedDealers.unite(window.checkedDealers());
    // Hands the updated set to the report, so the next view or print marks only dealers that no
    // check in this window has covered.
    m_packList.setCheckedDealers(m_checkedDealers);
}

void TfrmPackListSel::print() {
    if (m_dst->count() == 0) {
        messageBoxes().information(QStringLiteral("No dealers selected"));
        return;
    }
    // The names are taken once, so the same dealers are printed and then saved.
    const QStringList dealers = printNames();
    // When printReport returns false, nothing is asked and nothing is saved.
    if (!printReport(m_packList.job(packingListRows(m_dm, dealers)), Copies, false, this))
        return;
    // Answering No leaves the groups unmarked and the window open, so the same lists can be
    // printed again.
    if (!messageBoxes().yesNo(QStringLiteral("If all packing lists printed successfully,\r"
                                             "Click Yes to save changes to databases")))
        return;
    PackListSaveResult saved;
    {
        // Scoped so the busy cursor is gone before any error box appears.
        const BusyCursor busy;
        saved = SavePrintedPackingLists(m_dm, dealers, m_shipFile);
    }
    // One error box per group id the save could not find.
    for (const int id : saved.missingGroups)
        messageBoxes().error(QStringLiteral("Error locating Group ID") + QString::number(id));
    QApplication::processEvents();
    // Closes after the save, even when some groups were reported missing.
    accept();
}

} // namespace brl
