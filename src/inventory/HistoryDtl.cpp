/*
 * Shows one item's history in a grid whose model is keyed on the item's detail id, and prints it
 * as a report. The first page is read at construction and the first row selected; Print reads the
 * rows again through itemHistoryRows for the same id and titles the report with the window
 * caption. Exit and both WindowKeys handlers reject the dialog.
 */
#include "inventory/HistoryDtl.h"

#include "reports/rptVltDtlHistory.h"
#include "store/DM1.h"
#include "store/GridViews.h"
#include "toolkit/DataGrid.h"
#include "toolkit/Help.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/WindowKeys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScopeGuard>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace brl {

namespace {

constexpr int HistoryHelp = 1210;

} // namespace

TfrmHistoryDtl::TfrmHistoryDtl(TDM1& dm, int detailId, const QString& caption, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_detailId(detailId), m_grid(new DataGrid(this)),
      m_status(new QStatusBar(this)) {
    setWindowTitle(caption);
    setObjectName(QStringLiteral("frmHistoryDtl"));
    resize(640, 380);

    m_rows = makeGridModel(m_dm, GridView::IvHistoryTbl, this,
                           GridViewOptions{.dealerNames = true});
    m_grid->setObjectName(QStringLiteral("HistoryGrid"));
    m_grid->setModel(m_rows);
    m_grid->setColumns(m_rows->columns());
    // The master key is set before the first fetch below.
    m_rows->setMasterKey(detailId);
    // One page is fetched only when setting the key read nothing; an item without rows leaves the
    // grid empty with no row selected.
    if (m_rows->rowCount() == 0 && m_rows->canFetchMore({}))
        m_rows->fetchMore({});
    if (m_rows->rowCount() > 0)
        m_grid->selectRow(0);
    // The moment with its time of day is wider than its characters count.
    const int shown = m_grid->columnWidth(0);
    m_grid->resizeColumnToContents(0);
    m_grid->setColumnWidth(0, std::max(shown, m_grid->columnWidth(0)));

    m_print = makeButton(QStringLiteral("&Print"), QStringLiteral("Print a history report"), this);
    auto* help = makeButton(QStringLiteral("&Help"), QStringLiteral("Display help information"), this);
    auto* exit = makeButton(QStringLiteral("E&xit"), QStringLiteral("Close this screen"), this);
    m_print->setObjectName(QStringLiteral("PrintButton"));
    exit->setObjectName(QStringLiteral("ExitButton"));
    connect(m_print, &QPushButton::clicked, this, &TfrmHistoryDtl::print);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(HistoryHelp, this); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    new WindowKeys(this, [this] { reject(); }, [this] { reject(); });
    new StatusHints(this, m_status);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_print);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    m_grid->setFocus();
}

TfrmHistoryDtl::~TfrmHistoryDtl() = default;

void TfrmHistoryDtl::print() {
    // Off while the report runs, back on however it ends.
    m_print->setEnabled(false);
    // The guard runs however print leaves, including by an exception from the report.
    const auto enableAgain = qScopeGuard([this] { m_print->setEnabled(true); });
    const TVltDtlHistoryRpt report(windowTitle());
    report.print(itemHistoryRows(m_dm, m_detailId), this);
}

} // namespace brl
