/*
 * Shows the dealers in name order above the contacts of the current dealer, and opens the dealer
 * edit window from Edit/New or a double click. Moving the dealer cursor calls showContacts, which
 * narrows the contact view to that dealer unless m_contactsOf shows it is already loaded. After
 * the modal editor closes, editDealer rereads the dealers and puts the cursor back on the dealer
 * the editor last showed. It also forces the contacts to be read again.
 */
#include "maintenance/BR_DlrEdt.h"

#include "maintenance/BR_EdtDlr.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/Help.h"
#include "store/DM1.h"
#include "toolkit/DataGrid.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/WindowKeys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace brl {

namespace {

constexpr int DealersHelp = 200;

// Each entry names a field, its column caption and a width; the same list goes to both the model
// and the grid.
const QList<GridColumn> DealerColumns = {
    {QStringLiteral("Name"), QStringLiteral("Name"), 35},
    {QStringLiteral("Phone"), QStringLiteral("Phone"), 15},
    {QStringLiteral("PhoneFax"), QStringLiteral("FAX"), 15},
    {QStringLiteral("City"), QStringLiteral("City"), 18},
    {QStringLiteral("QelCode"), QStringLiteral("Qel Code"), 8},
    {QStringLiteral("DMVLicense"), QStringLiteral("MVA License"), 11},
};

const QList<GridColumn> ContactColumns = {
    {QStringLiteral("Name"), QStringLiteral("Contact"), 25},
    {QStringLiteral("Title"), QStringLiteral("Title"), 20},
    {QStringLiteral("Phone"), QStringLiteral("Phone"), 15},
    {QStringLiteral("Ext"), QStringLiteral("Ext"), 4},
    {QStringLiteral("FAX"), QStringLiteral("FAX"), 15},
    {QStringLiteral("EMail"), QStringLiteral("EMail"), 40},
};

} // namespace

TfrmDealerEdit::TfrmDealerEdit(TDM1& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dealers(new DataGrid(this)), m_contacts(new DataGrid(this)),
      m_status(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("Dealers"));
    setObjectName(QStringLiteral("frmDealerEdit"));
    resize(980, 560);

    // The dealer view has no master field and is ordered by Name. The contact view is keyed by
    // DealerID, and setMasterKey in showContacts chooses which dealer's contacts it holds.
    m_dealerRows = new SqlGridModel(tableView(m_dm, QStringLiteral("BRDealer"), {},
                                              QStringLiteral("Name")),
                                    DealerColumns, this);
    m_contactRows = new SqlGridModel(
        tableView(m_dm, QStringLiteral("BRContct"), QStringLiteral("DealerID")), ContactColumns,
        this);
    m_dealers->setObjectName(QStringLiteral("DealerGrid"));
    m_contacts->setObjectName(QStringLiteral("ContactGrid"));
    m_dealers->setModel(m_dealerRows);
    m_dealers->setColumns(DealerColumns);
    m_contacts->setModel(m_contactRows);
    m_contacts->setColumns(ContactColumns);
    setHint(m_dealers, QStringLiteral("Dealers in name order; double click to edit"));
    setHint(m_contacts, QStringLiteral("Contact persons of the dealer"));

    auto* edit = makeButton(QStringLiteral("&Edit/New"),
                            QStringLiteral("Edit/add dealers and contacts"), this);
    auto* help = makeButton(QStringLiteral("&Help"), QStringLiteral("Display help information"), this);
    auto* exit = makeButton(QStringLiteral("E&xit"), QStringLiteral("Close this screen"), this);
    edit->setObjectName(QStringLiteral("EditButton"));
    exit->setObjectName(QStringLiteral("ExitButton"));
    connect(edit, &QPushButton::clicked, this, &TfrmDealerEdit::editDealer);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(DealersHelp, this); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_dealers, &DataGrid::rowActivated, this, &TfrmDealerEdit::editDealer);
    // The selection model is taken only after setModel, because setting a model gives the view a
    // new selection model. A connection made earlier would stay on the old one.
    connect(m_dealers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmDealerEdit::showContacts);
    new WindowKeys(this, [this] { reject(); }, [this] { reject(); });
    new StatusHints(this, m_status);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(edit);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(exit);
    auto* contactsLabel = new QLabel(QStringLiteral("&Contacts"));
    contactsLabel->setBuddy(m_contacts);
    auto* dealersLabel = new QLabel(QStringLiteral("&Dealers"));
    dealersLabel->setBuddy(m_dealers);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dealersLabel);
    layout->addWidget(m_dealers, 3);
    layout->addWidget(contactsLabel);
    layout->addWidget(m_contacts, 2);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    m_dealerRows->readFirstRows();
    if (m_dealerRows->rowCount() > 0)
        m_dealers->selectRow(0);
    // Called directly because an empty dealer table selects no row and so emits no
    // currentRowChanged. Since m_contactsOf starts at -1, this first call always loads, even for
    // dealer 0.
    showContacts();
    m_dealers->setFocus();
}

int TfrmDealerEdit::currentDealerId() const {
    const int row = m_dealers->currentIndex().row();
    // No current index gives row -1, so an empty or unselected grid yields 0.
    return row < 0 || row >= m_dealerRows->rowCount() ? 0 : m_dealerRows->keyAt(row);
}

void TfrmDealerEdit::selectDealer(int dealerId) {
    const int row = m_dealerRows->rowOfKey(dealerId);
    // A dealer that is gone, such as one just deleted in the editor, falls back to the first row.
    // With no rows, nothing is selected.
    if (row >= 0)
        m_dealers->selectRow(row);
    else if (m_dealerRows->rowCount() > 0)
        m_dealers->selectRow(0);
}

void TfrmDealerEdit::showContacts() {
    const int dealerId = currentDealerId();
    // Skips the reread when the dealer has not changed. This happens, for example, on the explicit
    // call that follows a selectRow which already emitted currentRowChanged.
    if (dealerId == m_contactsOf)
        return;
    m_contactsOf = dealerId;
    m_contactRows->setMasterKey(dealerId);
    m_contactRows->readFirstRows();
}

void TfrmDealerEdit::editDealer() {
    int shown = currentDealerId();
    {
        // The editor lives in its own block so it is destroyed before the grids are reread. Its
        // current dealer is taken before then, and is 0 if it was left on a new, unsaved dealer.
        TfrmDlrEdit editor(m_dm, shown, this);
        editor.exec();
        shown = editor.currentDealerId();
    }
    // The editor may have added, changed or deleted dealers and contacts.
    m_dealerRows->refresh();
    m_dealerRows->readFirstRows();
    // Resetting to -1 makes showContacts reread even when the same dealer is selected again, since
    // its contacts may have changed in the editor. Without it, reselecting dealer 12 would keep
    // its old contact rows.
    m_contactsOf = -1;
    selectDealer(shown);
    showContacts();
}

} // namespace brl
