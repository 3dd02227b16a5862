#include "maintenance/BR_DlrEdt.h"

#include "maintenance/BR_EdtDlr.h"
#include "maintenance/ProfileForm.h"
#include "shell/Help.h"
#include "store/DM1.h"
#include "toolkit/DataGrid.h"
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

// Dealers are a few hundred rows at most; they are read in one go, in name order.
std::unique_ptr<RowSource> dealerRows(TDM1& dm) {
    const QStringList names = {"DealerIdCode", "Name", "Phone", "PhoneFax",
                               "City", "QelCode", "DMVLicense"};
    std::vector<QVariantList> rows;
    for (const DealerRow& d : dm.dealers())
        rows.push_back({d.DealerIdCode, d.Name, d.Phone, d.PhoneFax, d.City, d.QelCode,
                        d.DMVLicense});
    return std::make_unique<ListRowSource>(names, std::move(rows));
}

std::unique_ptr<RowSource> contactRows(TDM1& dm, int dealerId) {
    const QStringList names = {"ContactIdCode", "Name", "Title", "Phone", "Ext", "FAX", "EMail"};
    std::vector<QVariantList> rows;
    if (dealerId != 0)
        for (const ContactRow& c : dm.contactsOfDealer(dealerId))
            rows.push_back({c.ContactIdCode, c.Name, c.Title, c.Phone, c.Ext, c.FAX, c.EMail});
    return std::make_unique<ListRowSource>(names, std::move(rows));
}

// Reads the first rows at once, so the window opens on its first dealer.
void readFirstRows(LazyRowModel* model) {
    if (model->rowCount() == 0 && model->canFetchMore({}))
        model->fetchMore({});
}

} // namespace

TfrmDealerEdit::TfrmDealerEdit(TDM1& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dealers(new DataGrid(this)), m_contacts(new DataGrid(this)),
      m_status(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("Dealers"));
    setObjectName(QStringLiteral("frmDealerEdit"));
    resize(980, 560);

    m_dealerRows = new LazyRowModel(DealerColumns, [this] { return dealerRows(m_dm); }, this);
    m_contactRows = new LazyRowModel(
        ContactColumns, [this] { return contactRows(m_dm, m_contactsOf); }, this);
    m_dealers->setObjectName(QStringLiteral("DealerGrid"));
    m_contacts->setObjectName(QStringLiteral("ContactGrid"));
    static_cast<QTableView*>(m_dealers)->setModel(m_dealerRows);
    m_dealers->setColumns(DealerColumns);
    static_cast<QTableView*>(m_contacts)->setModel(m_contactRows);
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

    readFirstRows(m_dealerRows);
    if (m_dealerRows->rowCount() > 0)
        m_dealers->selectRow(0);
    showContacts();
    m_dealers->setFocus();
}

int TfrmDealerEdit::currentDealerId() const {
    const int row = m_dealers->currentIndex().row();
    return row < 0 || row >= m_dealerRows->rowCount()
               ? 0
               : m_dealerRows->row(row).value(QStringLiteral("DealerIdCode")).toInt();
}

void TfrmDealerEdit::selectDealer(int dealerId) {
    for (int row = 0; row < m_dealerRows->rowCount() || m_dealerRows->canFetchMore({}); ++row) {
        if (row >= m_dealerRows->rowCount())
            m_dealerRows->fetchMore({});
        if (row < m_dealerRows->rowCount() &&
            m_dealerRows->row(row).value(QStringLiteral("DealerIdCode")).toInt() == dealerId) {
            m_dealers->selectRow(row);
            return;
        }
    }
    if (m_dealerRows->rowCount() > 0)
        m_dealers->selectRow(0);
}

void TfrmDealerEdit::showContacts() {
    const int dealerId = currentDealerId();
    if (dealerId == m_contactsOf)
        return;
    m_contactsOf = dealerId;
    m_contactRows->reopen();
    readFirstRows(m_contactRows);
}

void TfrmDealerEdit::editDealer() {
    int shown = currentDealerId();
    {
        TfrmDlrEdit editor(m_dm, shown, this);
        editor.exec();
        shown = editor.currentDealerId();
    }
    // The editor may have added, changed or deleted dealers and contacts.
    m_dealerRows->reopen();
    readFirstRows(m_dealerRows);
    m_contactsOf = -1;
    selectDealer(shown);
    showContacts();
}

} // namespace brl
