#include "maintenance/BR_CntEdt.h"

#include "maintenance/ProfileForm.h"
#include "maintenance/ProfileQueries.h"
#include "maintenance/Profiles.h"
#include "store/DM1.h"
#include "toolkit/MessageBoxes.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace brl {

namespace {

constexpr int ContactEditHelp = 212;

struct ContactField {
    FieldSpec spec;
    const char* label;
    QString ContactRow::*text;
};

const ContactField ContactFields[] = {
    {{"Name", 25, InputRule::Upper, "Contact name"}, "&Name", &ContactRow::Name},
    {{"Title", 20, InputRule::Upper, "Contact title"}, "&Title", &ContactRow::Title},
    {{"Phone", 15, InputRule::Upper, "Contact phone number"}, "&Phone", &ContactRow::Phone},
    {{"Ext", 4, InputRule::Upper, "Contact phone extension number"}, "E&xt.", &ContactRow::Ext},
    {{"FAX", 15, InputRule::Upper, "Contact Fax number"}, "&Fax", &ContactRow::FAX},
    {{"EMail", 40, InputRule::Any, "Contact E-mail address (jsmith@dealer.com)"}, "&E-Mail",
     &ContactRow::EMail},
};

} // namespace

TfrmContactEdit::TfrmContactEdit(TDM1& dm, int dealerId, const QString& dealerName,
                                 QWidget* parent)
    : RecordEditWindow(parent), m_dm(dm), m_dealerId(dealerId) {
    setWindowTitle(dealerName);
    setObjectName(QStringLiteral("frmContactEdit"));

    auto* grid = new QGridLayout;
    for (const ContactField& f : ContactFields) {
        QLineEdit* field = makeField(f.spec);
        m_fields.insert(field->objectName(), field);
        watch(field);
        addFieldRow(grid, QString::fromLatin1(f.label), {field});
    }
    auto* fields = new QVBoxLayout;
    fields->addLayout(grid);
    fields->addLayout(
        makeNavigator(QStringLiteral("Previous contact"), QStringLiteral("Next contact")));
    const ProfileButtons buttons =
        layOutProfileWindow(this, fields, ContactEditHelp, QStringLiteral("Add a new contact name"),
                            QStringLiteral("Delete this contact"));
    connect(buttons.newButton, &QPushButton::clicked, this, &TfrmContactEdit::newRecord);
    connect(buttons.deleteButton, &QPushButton::clicked, this, &TfrmContactEdit::deleteRecord);
    setDeleteButton(buttons.deleteButton);
    setEditButtons(buttons.save, buttons.cancel, buttons.newButton, buttons.deleteButton);

    start(0);
    m_fields.value(QStringLiteral("Name"))->setFocus();
}

QList<int> TfrmContactEdit::recordKeys() {
    QList<int> keys;
    for (const ContactRow& contact : ProfileQueries(m_dm.connection()).contactsOfDealer(m_dealerId))
        keys.append(contact.ContactIdCode);
    return keys;
}

void TfrmContactEdit::showRecord(int key) {
    // A dealer has a handful of contacts; reading them all to find one costs nothing.
    const QList<ContactRow> contacts =
        ProfileQueries(m_dm.connection()).contactsOfDealer(m_dealerId);
    const auto found = std::find_if(contacts.begin(), contacts.end(),
                                    [key](const ContactRow& c) { return c.ContactIdCode == key; });
    m_row = found != contacts.end() ? *found : ContactRow{};
    redisplay();
}

void TfrmContactEdit::showNewRecord(bool fromCurrent) {
    m_row = NewContact(m_dealerId, fromCurrent ? std::optional<ContactRow>(m_row) : std::nullopt);
    redisplay();
    m_fields.value(QStringLiteral("Name"))->setFocus();
}

void TfrmContactEdit::redisplay() {
    for (const ContactField& f : ContactFields)
        setFieldText(m_fields.value(QString::fromLatin1(f.spec.name)), m_row.*f.text);
}

bool TfrmContactEdit::storeRecord() {
    ContactRow row = m_row;
    for (const ContactField& f : ContactFields)
        row.*f.text = fieldText(m_fields.value(QString::fromLatin1(f.spec.name)));
    if (const auto refusal = CheckContact(row)) {
        messageBoxes().error(refusal->message);
        m_fields.value(refusal->focusField)->setFocus();
        return false;
    }
    ProfileQueries(m_dm.connection()).postContact(row);
    m_row = row;
    return true;
}

bool TfrmContactEdit::confirmDelete() {
    return messageBoxes().yesNo(QStringLiteral("Delete ? ") + m_row.Name);
}

void TfrmContactEdit::removeRecord() {
    ProfileQueries(m_dm.connection()).deleteContact(m_row.ContactIdCode);
}

} // namespace brl
