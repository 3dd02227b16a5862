/*
 * Edits one dealer's contact persons one at a time on top of RecordEditWindow. The overrides here
 * supply the key list, show a record, start a new one, save, confirm and delete. ContactFields
 * binds each named control to a ContactRow member through m_form, and m_row holds the contact on
 * screen. Every override works through a fresh ProfileQueries on m_dm's connection, and contacts
 * are always read for m_dealerId.
 */
#include "maintenance/BR_CntEdt.h"

#include "maintenance/core/ProfileQueries.h"
#include "toolkit/ActOnce.h"
#include "toolkit/ProfileForm.h"
#include "maintenance/core/Profiles.h"
#include "store/DM1.h"
#include "toolkit/MessageBoxes.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPushButton>

namespace brl {

namespace {

constexpr int ContactEditHelp = 212;

// Each entry ties a control name to a ContactRow member, an input rule and a hint. These names are
// what f() and m_form.control look up below, so renaming an entry means renaming it there too.
// Only EMail takes InputRule::Any.
const FormField<ContactRow> ContactFields[] = {
    {"Name", &ContactRow::Name, InputRule::Upper, "Contact name"},
    {"Title", &ContactRow::Title, InputRule::Upper, "Contact title"},
    {"Phone", &ContactRow::Phone, InputRule::Upper, "Contact phone number"},
    {"Ext", &ContactRow::Ext, InputRule::Upper, "Contact phone extension number"},
    {"FAX", &ContactRow::FAX, InputRule::Upper, "Contact Fax number"},
    {"EMail", &ContactRow::EMail, InputRule::Any, "Contact E-mail address (jsmith@dealer.com)"},
};

} // namespace

TfrmContactEdit::TfrmContactEdit(TDM1& dm, int dealerId, const QString& dealerName,
                                 QWidget* parent)
    : RecordEditWindow(parent), m_dm(dm), m_dealerId(dealerId),
      m_form(QStringLiteral("BRContct"), ContactFields) {
    setWindowTitle(dealerName);
    setObjectName(QStringLiteral("frmContactEdit"));
    watch(m_form);
    const auto f = [this](const char* name) { return m_form.control(QString::fromLatin1(name)); };

    // Alt+X is Exit, so the extension answers to E and the e-mail address to M.
    auto* grid = new QGridLayout;
    addFieldRow(grid, QStringLiteral("&Name"), {f("Name")});
    addFieldRow(grid, QStringLiteral("&Title"), {f("Title")});
    addFieldRow(grid, QStringLiteral("&Phone"), {f("Phone")});
    addFieldRow(grid, QStringLiteral("&Ext."), {f("Ext")});
    addFieldRow(grid, QStringLiteral("&Fax"), {f("FAX")});
    addFieldRow(grid, QStringLiteral("E-&Mail"), {f("EMail")});
    auto* fields = new QVBoxLayout;
    fields->addLayout(grid);
    fields->addLayout(
        makeNavigator(QStringLiteral("Previous contact"), QStringLiteral("Next contact")));
    const ProfileButtons buttons =
        layOutProfileWindow(this, fields, ContactEditHelp, QStringLiteral("Add a new contact name"),
                            QStringLiteral("Delete this contact"));
    connect(buttons.newButton, &QPushButton::clicked, this, &TfrmContactEdit::newRecord);
    // Delete goes through ActOnce::connect while New uses a plain connect. Both buttons are then
    // handed to the base window.
    ActOnce::connect(buttons.deleteButton, this, &TfrmContactEdit::deleteRecord);
    setDeleteButton(buttons.deleteButton);
    setEditButtons(buttons.save, buttons.cancel, buttons.newButton, buttons.deleteButton);

    start(0);
    m_form.control(QStringLiteral("Name"))->setFocus();
}

// Keys come in the order contactsOfDealer returns them and are read anew on each call, so contacts
// added or deleted in the meantime are seen.
QList<int> TfrmContactEdit::recordKeys() {
    QList<int> keys;
    for (const ContactRow& contact : ProfileQueries(m_dm.connection()).contactsOfDealer(m_dealerId))
        keys.append(contact.ContactIdCode);
    return keys;
}

void TfrmContactEdit::showRecord(int key) {
    // A dealer has a handful of contacts; reading them all to find one costs nothing.
    const QList<ContactRow> contacts = ProfileQueries(m_dm.connection()).contactsOfDealer(m_dealerId);
    const auto found = std::find_if(contacts.begin(), contacts.end(),
                                    [key](const ContactRow& c) { return c.ContactIdCode == key; });
    // A key that is no longer among the dealer's contacts leaves a default ContactRow on screen
    // rather than the previous contact.
    m_row = found != contacts.end() ? *found : ContactRow{};
    redisplay();
}

void TfrmContactEdit::showNewRecord(bool fromCurrent) {
    // With fromCurrent, the shown row is passed to NewContact as a starting point. Either way the
    // new contact is made for m_dealerId.
    m_row = NewContact(m_dealerId, fromCurrent ? std::optional<ContactRow>(m_row) : std::nullopt);
    redisplay();
    m_form.control(QStringLiteral("Name"))->setFocus();
}

void TfrmContactEdit::redisplay() { m_form.show(m_row); }

bool TfrmContactEdit::storeRecord() {
    // Form values go into a copy, so m_row changes only once CheckContact accepts the row and
    // postContact has run. On a refusal the message is shown, focus moves to the field it names,
    // and false is returned with m_row untouched.
    ContactRow row = m_row;
    m_form.store(row);
    if (const auto refusal = CheckContact(row)) {
        messageBoxes().error(refusal->message);
        m_form.control(refusal->focusField)->setFocus();
        return false;
    }
    ProfileQueries(m_dm.connection()).postContact(row);
    m_row = row;
    return true;
}

bool TfrmContactEdit::confirmDelete() {
    return messageBoxes().yesNo(QStringLiteral("Delete ? ") + m_row.Name);
}

void TfrmContactEdit::removeRecord() { ProfileQueries(m_dm.connection()).deleteContact(m_row.ContactIdCode); }

} // namespace brl
