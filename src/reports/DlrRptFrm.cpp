/*
 * Builds the Dealer Inventory Reporting dialog and turns its controls into a report job. The
 * constructor fills two grids from the dealer and series views, builds three two-choice radio
 * groups, and adds eleven status check boxes that show only while the detail report is chosen.
 * Display and Print both go through chosenJob, which reads selection() at the moment of the click
 * and fetches the detail or summary rows for it, so nothing is kept between clicks. Status letters
 * come from StatusChoices, in the order the boxes are shown.
 */
#include "reports/DlrRptFrm.h"

#include "store/GridViews.h"
#include "toolkit/DataGrid.h"
#include "toolkit/Help.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/ReportPreview.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/WindowKeys.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <tuple>

namespace brl {

namespace {

// Field, heading and width of each grid column; the same list is given to the model and to the
// grid, so both work from the same fields.
const QList<GridColumn> DealerColumns = {
    {QStringLiteral("Name"), QStringLiteral("Name"), 35},
    {QStringLiteral("City"), QStringLiteral("City"), 18},
};

const QList<GridColumn> SeriesColumns = {
    {QStringLiteral("IvDescription"), QStringLiteral(" Series Description"), 30},
};

// Caption of a status check box, and the one-letter code that selection() collects when the box is
// checked.
struct StatusChoice {
    const char* caption;
    char letter;
};

// The letters are not the captions' initials (Onhand is 'S', Shipped is 'G'), so a letter must be
// read from this table, not derived from its caption.
const StatusChoice StatusChoices[] = {
    {"Unassigned", 'U'}, {"Onhand", 'S'},          {"Available", 'A'},
    {"Transmitted", 'T'}, {"Missing", 'M'},        {"Damaged", 'D'},
    {"Pending Damaged", 'C'}, {"Returned", 'R'},   {"Pending Returned", 'Q'},
    {"Shipped", 'G'},    {"Voided", 'X'},
};

// A titled radio group of two choices, the first chosen.
QGroupBox* choiceGroup(const QString& title, const QString& first, const QString& second,
                       QRadioButton*& firstButton, QRadioButton*& secondButton, bool twoColumns,
                       QWidget* parent) {
    // Both buttons are children of the one group box, so as radio buttons with a common parent
    // they exclude each other, and exactly one is always checked.
    auto* box = new QGroupBox(title, parent);
    firstButton = new QRadioButton(first, box);
    secondButton = new QRadioButton(second, box);
    firstButton->setChecked(true);
    QBoxLayout* layout = twoColumns ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                                    : static_cast<QBoxLayout*>(new QVBoxLayout(box));
    layout->addWidget(firstButton);
    layout->addWidget(secondButton);
    return box;
}

} // namespace

TfrmDealerInvRpt::TfrmDealerInvRpt(TDM1& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dealers(new DataGrid(this)), m_series(new DataGrid(this)),
      m_status(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("Dealer Inventory Reporting"));
    setObjectName(QStringLiteral("frmDealerInvRpt"));
    resize(900, 620);

    const GridViewDef dealerView = gridViewDef(m_dm, GridView::DealerTbl);
    const GridViewDef seriesView = gridViewDef(m_dm, GridView::IvTmPlateTbl);
    m_dealerRows = new SqlGridModel(dealerView.rows, DealerColumns, this);
    m_seriesRows = new SqlGridModel(seriesView.rows, SeriesColumns, this);
    m_dealers->setObjectName(QStringLiteral("GridDealer"));
    m_series->setObjectName(QStringLiteral("GridSeries"));
    // Both grids are set up the same way; ExtendedSelection lets the clerk pick several dealers or
    // series at once.
    for (auto [grid, model, columns] : {std::tuple{m_dealers, m_dealerRows, &DealerColumns},
                                        std::tuple{m_series, m_seriesRows, &SeriesColumns}}) {
        grid->setModel(model);
        grid->setColumns(*columns);
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }

    QGroupBox* type = choiceGroup(QStringLiteral(" Type of Report "), QStringLiteral("&Summary"),
                                  QStringLiteral("De&tail"), m_summary, m_detail, true, this);
    type->setObjectName(QStringLiteral("ReportType"));
    setHint(type, QStringLiteral("Click to display Dealer Inventory Summary/Detail report for dealers"));
    // The All buttons are not kept, because selection() only asks whether Selected is checked.
    QRadioButton* allDealers = nullptr;
    QGroupBox* dealersGroup = choiceGroup(QStringLiteral(" Dealers "), QStringLiteral("&All"),
                                          QStringLiteral("Sele&cted"), allDealers,
                                          m_selectedDealers, false, this);
    dealersGroup->setObjectName(QStringLiteral("DealersGroup"));
    setHint(dealersGroup, QStringLiteral("Click the radio button to choose 'All' dealers or the "
                                         "'Selected' dealer from the Dealers panel"));
    QRadioButton* allSeries = nullptr;
    QGroupBox* seriesGroup = choiceGroup(QStringLiteral("Series "), QStringLiteral("A&ll"),
                                         QStringLiteral("Select&ed"), allSeries,
                                         m_selectedSeries, false, this);
    seriesGroup->setObjectName(QStringLiteral("SeriesGroup"));
    setHint(seriesGroup, QStringLiteral("Click the radio button to choose 'All' inventory series "
                                        "or the 'Selected' inventory series description from the "
                                        "Series panel"));

    m_statusBox = new QGroupBox(QStringLiteral(" Status "), this);
    m_statusBox->setObjectName(QStringLiteral("StatusBox"));
    auto* statusLayout = new QGridLayout(m_statusBox);
    int index = 0;
    for (const StatusChoice& choice : StatusChoices) {
        auto* box = new QCheckBox(QString::fromLatin1(choice.caption), m_statusBox);
        box->setChecked(true);
        // The boxes fill a grid six rows high, column by column: index 7 goes to row 7 % 6 = 1 of
        // column 7 / 6 = 1, so the eleven boxes make one full column and a second of five.
        statusLayout->addWidget(box, index % 6, index / 6);
        m_statusBoxes.push_back({box, QLatin1Char(choice.letter)});
        ++index;
    }
    // The box's pop-up menu; its keys work while the box shows.
    m_statusBox->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* selectAll = new QAction(QStringLiteral("Select all"), m_statusBox);
    selectAll->setShortcut(QKeySequence(Qt::Key_F3));
    // WindowShortcut lets F3 and F4 act from any control in the dialog, not only from inside the
    // status box.
    selectAll->setShortcutContext(Qt::WindowShortcut);
    auto* clearAll = new QAction(QStringLiteral("Clear all"), m_statusBox);
    clearAll->setShortcut(QKeySequence(Qt::Key_F4));
    clearAll->setShortcutContext(Qt::WindowShortcut);
    m_statusBox->addAction(selectAll);
    m_statusBox->addAction(clearAll);
    connect(selectAll, &QAction::triggered, this, [this] { checkAllStatuses(true); });
    connect(clearAll, &QAction::triggered, this, [this] { checkAllStatuses(false); });
    // Hidden at first because Summary starts checked; toggled fires both when Detail is checked
    // and when it is unchecked, so the box follows the choice both ways.
    m_statusBox->setVisible(false);
    connect(m_detail, &QRadioButton::toggled, m_statusBox, &QWidget::setVisible);

    m_display = makeButton(QStringLiteral("&Display"), QStringLiteral("Click to view the report"), this);
    m_print = makeButton(QStringLiteral("&Print Inventory Report"),
                         QStringLiteral("Click to print the inventory status report"), this);
    auto* help = makeButton(QStringLiteral("&Help"), QStringLiteral("Display help information"), this);
    auto* exit = makeButton(QString(), QStringLiteral("Close this screen"), this);
    exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    exit->setAccessibleName(QStringLiteral("Exit"));
    m_display->setObjectName(QStringLiteral("btnDisplay"));
    m_print->setObjectName(QStringLiteral("btnPrint"));
    help->setObjectName(QStringLiteral("btnHelp"));
    exit->setObjectName(QStringLiteral("btnExit"));
    // As the default button, Display is pressed by Enter.
    m_display->setDefault(true);
    connect(m_display, &QPushButton::clicked, this, &TfrmDealerInvRpt::display);
    connect(m_print, &QPushButton::clicked, this, &TfrmDealerInvRpt::print);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(HelpContext, this); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    new WindowKeys(this, [this] { reject(); }, [exit] { exit->click(); });
    new StatusHints(this, m_status);

    auto* dealersLabel = new QLabel(QStringLiteral("Deale&rs"), this);
    dealersLabel->setBuddy(m_dealers);
    auto* seriesLabel = new QLabel(QStringLiteral("Ser&ies"), this);
    seriesLabel->setBuddy(m_series);
    auto* grids = new QGridLayout;
    grids->addWidget(dealersLabel, 0, 0);
    grids->addWidget(m_dealers, 1, 0);
    grids->addWidget(seriesLabel, 0, 1);
    grids->addWidget(m_series, 1, 1);
    // The dealers grid gets three fifths of the spare width and the series grid two fifths.
    grids->setColumnStretch(0, 3);
    grids->setColumnStretch(1, 2);
    auto* choices = new QHBoxLayout;
    auto* scopes = new QVBoxLayout;
    scopes->addWidget(type);
    auto* scopeRow = new QHBoxLayout;
    scopeRow->addWidget(dealersGroup);
    scopeRow->addWidget(seriesGroup);
    scopes->addLayout(scopeRow);
    scopes->addStretch();
    choices->addLayout(scopes);
    // Stretch 1 gives the status box the width left over beside the report choices.
    choices->addWidget(m_statusBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_display);
    buttons->addWidget(m_print);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    m_dealerRows->readFirstRows();
    m_seriesRows->readFirstRows();
    m_dealers->setFocus();
}

TfrmDealerInvRpt::~TfrmDealerInvRpt() = default;

bool TfrmDealerInvRpt::detailChosen() const {
    return m_detail->isChecked();
}

// Sets every status box, including while the box is hidden during a summary.
void TfrmDealerInvRpt::checkAllStatuses(bool on) {
    for (const StatusBox& status : m_statusBoxes)
        status.box->setChecked(on);
}

// Statuses are gathered whether or not their box is shown. For example, with Missing and Voided
// unchecked, the letters come out as "USATDCRQG", in table order.
DealerReportSelection TfrmDealerInvRpt::selection() const {
    DealerReportSelection chosen;
    if (m_selectedDealers->isChecked())
        for (const int row : m_dealers->selectedRowsInOrder())
            chosen.dealerIds << m_dealerRows->keyAt(row);
    if (m_selectedSeries->isChecked())
        for (const int row : m_series->selectedRowsInOrder())
            chosen.series << m_seriesRows->value(row, QStringLiteral("IvDescription")).toString();
    for (const StatusBox& status : m_statusBoxes)
        if (status.box->isChecked())
            chosen.statuses += status.letter;
    return chosen;
}

// The rows are fetched here, at the click, so each Display or Print reflects the tables and the
// controls as they are at that moment.
ReportJob TfrmDealerInvRpt::chosenJob() const {
    const DealerReportSelection chosen = selection();
    if (detailChosen())
        return m_detailReport.job(dealerDetailRows(m_dm, chosen));
    return m_summaryReport.job(dealerSummaryRows(m_dm, chosen));
}

void TfrmDealerInvRpt::display() {
    ReportPreview::preview(chosenJob(), this);
}

void TfrmDealerInvRpt::print() {
    printReport(chosenJob(), 1, false, this);
}

} // namespace brl
