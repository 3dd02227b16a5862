/*
 * Dialog that lets a clerk pick one of eight vault reports and either all series or those selected
 * in a grid, then preview or print it. The report objects are built once in the constructor,
 * except the returns report, which prepare builds anew for each request once dates are given. view
 * and print both go through prepare. prepare turns the series choice into a filter, sets the
 * cutoff or dates a report needs, and returns the report, or null when nothing is to run. The
 * shipping days text is loaded from the ShipdaysSetting read callback at construction and written
 * back through its write callback when the dialog closes.
 */
#include "reports/fRptVault.h"

#include "reports/ToFromDate.h"
#include "reports/core/VaultReportQueries.h"
#include "reports/VaultRpt.h"
#include "reports/VltInRpt.h"
#include "reports/VltQtrlRpt.h"
#include "reports/VltRptDtl.h"
#include "reports/VltRtnRpt.h"
#include "reports/VltShipRpt.h"
#include "shell/core/QelRegistry.h"
#include "reports/VltSumRpt.h"
#include "reports/rptVaultReturn.h"
#include "toolkit/DataGrid.h"
#include "toolkit/Edits.h"
#include "toolkit/Help.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/WindowKeys.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

namespace brl {

namespace {
// Button labels in button-id order: each radio button's id is its index here, and reportChoice and
// reportAt use that id to pick a report.
const char* const ReportItems[] = {"Levels",  "Shipping",  "Detail",  "Summary",
                                   "In Vault", "Quarterly", "Returns", "Vault Returns"};
} // namespace

// Creates seven report objects up front; m_returns is not among them and is assigned only in
// prepare.
TfrmRptVault::TfrmRptVault(TDM1& dm, ShipdaysSetting shipdays, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_shipdays(std::move(shipdays)),
      m_stock(std::make_unique<TrptStock>(dm)), m_shipping(std::make_unique<TrptShipping>(dm)),
      m_detail(std::make_unique<TrptVaultDtl>(dm)), m_summary(std::make_unique<TrptVaultSum>(dm)),
      m_inVault(std::make_unique<TrptInVault>(dm, ReadBarcodesSetting())), m_quarterly(std::make_unique<TrptVaultQtrl>(dm)),
      m_vaultReturns(std::make_unique<TrptVaultReturns>(dm)), m_reports(new QButtonGroup(this)),
      m_days(new DigitEdit(3, this)), m_grid(new DataGrid(this)), m_status(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("Qel Vault Reporting"));
    setObjectName(QStringLiteral("frmRptVault"));

    auto* reportBox = new QGroupBox(QStringLiteral(" Report "), this);
    reportBox->setObjectName(QStringLiteral("ReportGroup"));
    const QString reportHint = QStringLiteral("Click the radio button to choose the type of report "
                                              "to display/print");
    setHint(reportBox, reportHint);
    auto* reportLayout = new QGridLayout(reportBox);
    // Radio buttons go one per grid row, so layout row i holds report i; the days box and its
    // label sit beside the Shipping row.
    for (int i = 0; i < 8; ++i) {
        auto* item = new QRadioButton(QString::fromLatin1(ReportItems[i]), reportBox);
        item->setObjectName(QStringLiteral("Report%1").arg(i));
        setHint(item, reportHint);
        m_reports->addButton(item, i);
        reportLayout->addWidget(item, i, 0);
    }
    // Levels starts checked, so checkedId returns a report id from the start.
    m_reports->button(Levels)->setChecked(true);
    m_days->setObjectName(QStringLiteral("Edit1"));
    m_days->setMaximumWidth(50);
    setHint(m_days, QStringLiteral("Enter the number of days to generate In-Transit report"));
    reportLayout->addWidget(m_days, Shipping, 1);
    // What the number counts.
    auto* daysLabel = new QLabel(QStringLiteral("days"), this);
    daysLabel->setObjectName(QStringLiteral("DaysLabel"));
    daysLabel->setBuddy(m_days);
    reportLayout->addWidget(daysLabel, Shipping, 2);

    auto* seriesBox = new QGroupBox(QStringLiteral(" Series "), this);
    seriesBox->setObjectName(QStringLiteral("SeriesGroup"));
    const QString seriesHint = QStringLiteral("Click the radio button to choose 'All' or 'Selected' "
                                              "inventory series description.");
    setHint(seriesBox, seriesHint);
    m_all = new QRadioButton(QStringLiteral("&All"), seriesBox);
    m_selected = new QRadioButton(QStringLiteral("&Selected"), seriesBox);
    m_all->setObjectName(QStringLiteral("AllSeries"));
    m_selected->setObjectName(QStringLiteral("SelectedSeries"));
    setHint(m_all, seriesHint);
    setHint(m_selected, seriesHint);
    m_all->setChecked(true);
    auto* seriesChoice = new QHBoxLayout;
    seriesChoice->addWidget(m_all);
    seriesChoice->addWidget(m_selected);
    seriesChoice->addStretch();

    // The series grid lists templates; seriesFilter reads the IvDescription of each selected row
    // from this model.
    m_series = makeGridModel(dm, GridView::IvTmPlateTbl, this);
    m_grid->setObjectName(QStringLiteral("GridSeries"));
    m_grid->setModel(m_series);
    m_grid->setColumns(m_series->columns());
    // Several series at once: Shift and Ctrl add rows, a plain click selects one.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The first page of series at once, so a selection can be made before the grid paints.
    if (m_series->canFetchMore())
        m_series->fetchMore();
    auto* seriesLayout = new QVBoxLayout(seriesBox);
    seriesLayout->addLayout(seriesChoice);
    seriesLayout->addWidget(m_grid, 1);

    auto* viewButton = makeButton(QStringLiteral("&View"), QStringLiteral("View selected report"), this);
    auto* printButton = makeButton(QStringLiteral("&Print"), QStringLiteral("Print selected report"), this);
    auto* helpButton = makeButton(QStringLiteral("&Help"), QStringLiteral("Display help information"), this);
    auto* exitButton = makeButton(QStringLiteral("Exit"), QStringLiteral("Close this screen"), this);
    exitButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    viewButton->setObjectName(QStringLiteral("btnView"));
    printButton->setObjectName(QStringLiteral("btnPrint"));
    helpButton->setObjectName(QStringLiteral("btnHelp"));
    exitButton->setObjectName(QStringLiteral("btnExit"));
    connect(viewButton, &QPushButton::clicked, this, &TfrmRptVault::view);
    connect(printButton, &QPushButton::clicked, this, &TfrmRptVault::print);
    connect(helpButton, &QPushButton::clicked, this, [this] { showHelpContext(HelpContext, this); });
    connect(exitButton, &QPushButton::clicked, this, &TfrmRptVault::exit);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(viewButton);
    buttons->addWidget(printButton);
    buttons->addWidget(helpButton);
    buttons->addStretch();
    buttons->addWidget(exitButton);
    auto* choices = new QHBoxLayout;
    choices->addWidget(reportBox);
    choices->addWidget(seriesBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    // Enter moves on; Esc and Alt+X close, as the Exit button does.
    new WindowKeys(this, [this] { exit(); }, [this] { exit(); });
    new StatusHints(this, m_status);
    setTabOrder(m_days, m_all);
    resize(620, 380);

    // Without a read callback the days box starts at 10.
    m_days->setText(m_shipdays.read ? m_shipdays.read() : QStringLiteral("10"));
}

TfrmRptVault::~TfrmRptVault() = default;

// QButtonGroup::checkedId gives -1 when no button is checked, and reportAt maps that to null.
int TfrmRptVault::reportChoice() const { return m_reports->checkedId(); }

// An id with no button is ignored and leaves the current choice in place.
void TfrmRptVault::setReportChoice(int choice) {
    if (QAbstractButton* item = m_reports->button(choice))
        item->setChecked(true);
}

QPushButton* TfrmRptVault::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

const TVaultReport* TfrmRptVault::report(int choice) const { return reportAt(choice); }

// Any id outside the eight gives nullptr, and so does Returns while m_returns is still empty.
TVaultReport* TfrmRptVault::reportAt(int choice) const {
    switch (choice) {
    case Levels: return m_stock.get();
    case Shipping: return m_shipping.get();
    case Detail: return m_detail.get();
    case Summary: return m_summary.get();
    case InVault: return m_inVault.get();
    case Quarterly: return m_quarterly.get();
    case Returns: return m_returns.get();
    case VaultReturns: return m_vaultReturns.get();
    default: return nullptr;
    }
}

// Descriptions are read only in Selected mode, in the order of the grid's selection.
// BuildSeriesFilter then returns an empty list, meaning every series, in All mode or when nothing
// is selected.
QStringList TfrmRptVault::seriesFilter() const {
    QStringList descriptions;
    if (m_selected->isChecked()) {
        for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
            descriptions << m_series->value(index.row(), QStringLiteral("IvDescription")).toString();
    }
    return BuildSeriesFilter(m_selected->isChecked(), descriptions);
}

// Called before every view or print, so each run uses the current series, days and dates.
TVaultReport* TfrmRptVault::prepare() {
    const QStringList series = seriesFilter();
    TVaultReport* chosen = nullptr;
    switch (reportChoice()) {
    case Shipping:
        // The cutoff is recomputed from today's date at each request, so the same days text moves
        // with the calendar.
        m_shipping->setCutoff(shippingCutoff(m_days->text(), QDate::currentDate()));
        chosen = m_shipping.get();
        break;
    case Quarterly:
    case Returns: {
        const auto dates = AskReportDates(this);
        // Cancelling the date prompt clears the stored dates and returns null, so neither preview
        // nor print runs.
        if (!dates) {
            m_from = m_to = QDate();
            return nullptr;
        }
        m_from = dates->first;
        m_to = dates->second;
        // The quarterly object is reused with the new dates, while the returns object is replaced.
        if (reportChoice() == Quarterly) {
            m_quarterly->setDates(m_from, m_to);
            chosen = m_quarterly.get();
        } else {
            // Made afresh for each request: its counts start at nought.
            m_returns = std::make_unique<TrptVaultRtn>(m_dm, m_from, m_to);
            chosen = m_returns.get();
        }
        break;
    }
    // Levels, Detail, Summary, In Vault and Vault Returns need no extra input and are taken as
    // built.
    default:
        chosen = reportAt(reportChoice());
        break;
    }
    // Series are set last, after any dates or cutoff, on whichever report was chosen.
    if (chosen)
        chosen->setSeries(series);
    return chosen;
}

void TfrmRptVault::view() {
    if (TVaultReport* chosen = prepare())
        chosen->preview(this);
}

void TfrmRptVault::print() {
    if (TVaultReport* chosen = prepare())
        chosen->print(this);
}

// QDialog::reject ends in done, so closing through Exit still saves the days text.
void TfrmRptVault::exit() { reject(); }

// QDialog's accept and reject both end here, so the days text is written before the base class
// closes the dialog.
void TfrmRptVault::done(int result) {
    // The days box is kept even when empty (it then means nought days next time).
    if (m_shipdays.write)
        m_shipdays.write(m_days->text());
    QDialog::done(result);
}

} // namespace brl
