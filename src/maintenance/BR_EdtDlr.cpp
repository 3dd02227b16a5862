/*
 * Edits dealers one at a time on RecordEditWindow, moving through the keys recordKeys reads from
 * ProfileQueries::dealers. The DealerFields binding fills the form from m_row and stores it back.
 * New builds a row from the agency profile and today's date, Save checks it with CheckDealer
 * before posting, and Delete is refused while the dealer has inventory groups. A Contact Names
 * button opens the contact window for the dealer shown, and updateActions keeps that button usable
 * only for a saved, unmodified dealer.
 */
#include "maintenance/BR_EdtDlr.h"

#include "maintenance/BR_CntEdt.h"
#include "maintenance/core/ProfileQueries.h"
#include "toolkit/ActOnce.h"
#include "toolkit/ProfileForm.h"
#include "maintenance/core/Profiles.h"
#include "store/DM1.h"
#include "toolkit/MessageBoxes.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace brl {

namespace {

constexpr int DealerEditHelp = 465;

// The shipping city takes 18 of the 20 characters its field holds.
const FormField<DealerRow> DealerFields[] = {
    {"Name", &DealerRow::Name, InputRule::Upper, "Enter the dealership name"},
    {"QelCode", &DealerRow::QelCode, InputRule::Upper, "Dealer code issued by Qel"},
    {"DMVLicense", &DealerRow::DMVLicense, InputRule::Upper, "DMV License Number"},
    {"Phone", &DealerRow::Phone, InputRule::Any, "Phone number"},
    {"PhoneFax", &DealerRow::PhoneFax, InputRule::Any, "Fax number"},
    {"AgencyId", &DealerRow::AgencyId, InputRule::Upper, "Special code issued by agency"},
    {"Route", &DealerRow::Route, InputRule::Upper, "Inventory routing 0-4"},
    {"SchedCode", &DealerRow::SchedCode, InputRule::Upper, "Schedule for delivery"},
    {"County", &DealerRow::County, InputRule::Upper, "Brastia county"},
    {"Address1", &DealerRow::Address1, InputRule::Upper, "Shipping Address Line 1"},
    {"Address2", &DealerRow::Address2, InputRule::Upper, "Shipping Address Line 2"},
    {"City", &DealerRow::City, InputRule::Upper, "Shipping Address City", nullptr, 18},
    {"State", &DealerRow::State, InputRule::Letters, "Shipping Address State"},
    {"Zip", &DealerRow::Zip, InputRule::Upper, "Shipping Address Zip Code"},
    {"MailAddress1", &DealerRow::MailAddress1, InputRule::Upper, "Mailing Address Line 1"},
    {"MailAddress2", &DealerRow::MailAddress2, InputRule::Upper, "Mailing Address Line 2"},
    {"MailCity", &DealerRow::MailCity, InputRule::Upper, "Mailing Address City"},
    {"MailState", &DealerRow::MailState, InputRule::Letters, "Mailing Address State"},
    {"MailZip", &DealerRow::MailZip, InputRule::Upper, "Mailing Address Zip Code"},
};

} // namespace

TfrmDlrEdit::TfrmDlrEdit(TDM1& dm, int dealerId, QWidget* parent)
    : RecordEditWindow(parent), m_dm(dm), m_form(QStringLiteral("BRDealer"), DealerFields) {
    setWindowTitle(QStringLiteral("Dealer Edit"));
    setObjectName(QStringLiteral("frmDlrEdit"));
    watch(m_form);
    // f looks a control up by its DealerFields name, so the strings used below must match that
    // table.
    const auto f = [this](const char* name) { return m_form.control(QString::fromLatin1(name)); };

    auto* grid = new QGridLayout;
    addFieldRow(grid, QStringLiteral("&Name"), {f("Name")});
    addFieldRow(grid, QStringLiteral("&Qel Code"),
                {f("QelCode"), buddyLabel(QStringLiteral("D&MV License"), f("DMVLicense")),
                 f("DMVLicense")});
    addFieldRow(grid, QStringLiteral("&Phone"),
                {f("Phone"), buddyLabel(QStringLiteral("&Fax"), f("PhoneFax")), f("PhoneFax")});
    addFieldRow(grid, QStringLiteral("&Agency ID"), {f("AgencyId")});
    addFieldRow(grid, QStringLiteral("&Route"), {f("Route")});
    addFieldRow(grid, QStringLiteral("Sc&hed. Code"), {f("SchedCode")});
    addFieldRow(grid, QStringLiteral("Co&unty"), {f("County")});

    // Builds one address block: both street lines span all six columns, and city, state and zip
    // share one row, each after its label. The shipping and mailing blocks differ only in the
    // field names passed in.
    const auto addressGroup = [&f](const QString& title, const char* line1, const char* line2,
                                   const char* city, const char* state, const char* zip) {
        auto* box = new QGroupBox(title);
        auto* lines = new QGridLayout(box);
        lines->addWidget(f(line1), 0, 0, 1, 6);
        lines->addWidget(f(line2), 1, 0, 1, 6);
        lines->addWidget(buddyLabel(QStringLiteral("City"), f(city)), 2, 0);
        lines->addWidget(f(city), 2, 1);
        lines->addWidget(buddyLabel(QStringLiteral("State"), f(state)), 2, 2);
        lines->addWidget(f(state), 2, 3);
        lines->addWidget(buddyLabel(QStringLiteral("Zip"), f(zip)), 2, 4);
        lines->addWidget(f(zip), 2, 5);
        return box;
    };
    auto* addresses = new QHBoxLayout;
    addresses->addWidget(addressGroup(QStringLiteral("Shipping Address"), "Address1", "Address2",
                                      "City", "State", "Zip"));
    addresses->addWidget(addressGroup(QStringLiteral("Mailing Address"), "MailAddress1",
                                      "MailAddress2", "MailCity", "MailState", "MailZip"));

    QBoxLayout* navigator =
        makeNavigator(QStringLiteral("Previous dealer"), QStringLiteral("Next dealer"));
    m_contacts = makeButton(QStringLiteral("Contact  Names"),
                            QStringLiteral("View/Edit contact names"), this);
    m_contacts->setObjectName(QStringLiteral("ContactsButton"));
    // The Contacts button joins the previous/next row, and updateActions decides whether it is
    // enabled.
    navigator->addWidget(m_contacts);
    connect(m_contacts, &QPushButton::clicked, this, &TfrmDlrEdit::showContacts);

    auto* fields = new QVBoxLayout;
    fields->addLayout(grid);
    fields->addLayout(addresses);
    fields->addLayout(navigator);
    const ProfileButtons buttons =
        layOutProfileWindow(this, fields, DealerEditHelp, QStringLiteral("Enter a new dealer"),
                            QStringLiteral("Delete this dealer"));
    connect(buttons.newButton, &QPushButton::clicked, this, &TfrmDlrEdit::newRecord);
    ActOnce::connect(buttons.deleteButton, this, &TfrmDlrEdit::deleteRecord);
    setDeleteButton(buttons.deleteButton);
    setEditButtons(buttons.save, buttons.cancel, buttons.newButton, buttons.deleteButton);

    // start gets the id the caller asked for; currentDealerId later reports wherever navigation
    // ended.
    start(dealerId);
    f("Name")->setFocus();
}

QList<int> TfrmDlrEdit::recordKeys() {
    QList<int> keys;
    // Read anew on each call, so previous and next follow dealers added or deleted in the
    // meantime.
    for (const DealerRow& dealer : ProfileQueries(m_dm.connection()).dealers())
        keys.append(dealer.DealerIdCode);
    return keys;
}

void TfrmDlrEdit::showRecord(int key) {
    // An id with no dealer row, such as one just deleted, shows an empty DealerRow.
    m_row = ProfileQueries(m_dm.connection()).dealer(key).value_or(DealerRow{});
    redisplay();
}

void TfrmDlrEdit::showNewRecord(bool) {
    // fromCurrent is ignored: a new dealer never copies the one shown. It takes only what
    // NewDealer draws from the agency profile, which may be absent, and today's date.
    m_row = NewDealer(ProfileQueries(m_dm.connection()).agency(), QDate::currentDate());
    redisplay();
    m_form.control(QStringLiteral("Name"))->setFocus();
}

void TfrmDlrEdit::redisplay() { m_form.show(m_row); }

bool TfrmDlrEdit::storeRecord() {
    // Same order as the contact window: the form goes into a copy, CheckDealer may refuse it with
    // a message and a field to focus, and only a posted row replaces m_row.
    DealerRow row = m_row;
    m_form.store(row);
    if (const auto refusal = CheckDealer(row)) {
        messageBoxes().error(refusal->message);
        m_form.control(refusal->focusField)->setFocus();
        return false;
    }
    ProfileQueries(m_dm.connection()).postDealer(row);
    m_row = row;
    return true;
}

// A dealer with groups is refused with a notice and no question; the yes/no is asked only
// otherwise.
bool TfrmDlrEdit::confirmDelete() {
    // Stock given to the dealer, printed or not, keeps the dealer.
    if (ProfileQueries(m_dm.connection()).dealerHasGroups(m_row.DealerIdCode)) {
        messageBoxes().information(QStringLiteral("Cannot delete dealers with inventory assigned"));
        return false;
    }
    return messageBoxes().yesNo(QStringLiteral("Delete ? ") + m_row.Name);
}

void TfrmDlrEdit::removeRecord() { ProfileQueries(m_dm.connection()).deleteDealer(m_row.DealerIdCode); }

void TfrmDlrEdit::showContacts() {
    // Dealer 0 is a new row not yet saved, so it has no contacts to open.
    if (m_row.DealerIdCode == 0)
        return;
    // The caption takes the Name field's text. Because the button is disabled while the form is
    // modified, that text is the saved name.
    TfrmContactEdit contacts(m_dm, m_row.DealerIdCode,
                             m_form.lineEdit(QStringLiteral("Name"))->text(), this);
    contacts.exec();
}

// Base actions come first, then the Contacts button. m_contacts is null until the constructor
// creates it, and the check covers calls that arrive before then.
void TfrmDlrEdit::updateActions() {
    RecordEditWindow::updateActions();
    if (m_contacts)
        m_contacts->setEnabled(!isModified() && m_row.DealerIdCode != 0);
}

} // namespace brl
