#include "maintenance/BR_CntEdt.h"

#include "maintenance/ProfileForm.h"
#include "maintenance/Profiles.h"
#include "store/DM1.h"
#include "toolkit/Edits.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/WindowKeys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brl {

namespace {

constexpr int ContactEditHelp = 212;

struct ContactField {
    const char* name;
    const char* label;
    int maxLength;
    bool upper;
    const char* hint;
    QString ContactRow::*member;
};

const ContactField ContactFields[] = {
    {"Name", "&Name", 25, true, "Contact name", &ContactRow::Name},
    {"Title", "&Title", 20, true, "Contact title", &ContactRow::Title},
    {"Phone", "&Phone", 15, true, "Contact phone number", &ContactRow::Phone},
    {"Ext", "E&xt.", 4, true, "Contact phone extension number", &ContactRow::Ext},
    {"FAX", "&Fax", 15, true, "Contact Fax number", &ContactRow::FAX},
    {"EMail", "&E-Mail", 40, false, "Contact E-mail address (jsmith@dealer.com)",
     &ContactRow::EMail},
};

} // namespace

TfrmContactEdit::TfrmContactEdit(TDM1& dm, int dealerId, const QString& dealerName,
                                 QWidget* parent)
    : EditWindow(parent), m_dm(dm), m_dealerId(dealerId), m_previous(new QToolButton(this)),
      m_next(new QToolButton(this)) {
    setWindowTitle(dealerName);
    setObjectName(QStringLiteral("frmContactEdit"));

    auto* grid = new QGridLayout;
    for (const ContactField& spec : ContactFields) {
        QLineEdit* field = spec.upper ? new UpperEdit(spec.maxLength) : new QLineEdit;
        field->setObjectName(QString::fromLatin1(spec.name));
        fitField(field, spec.maxLength, spec.maxLength);
        setHint(field, QString::fromLatin1(spec.hint));
        watch(field);
        m_fields.insert(field->objectName(), field);
        addFieldRow(grid, QString::fromLatin1(spec.label), field);
    }

    m_previous->setArrowType(Qt::LeftArrow);
    m_next->setArrowType(Qt::RightArrow);
    m_previous->setObjectName(QStringLiteral("PriorButton"));
    m_next->setObjectName(QStringLiteral("NextButton"));
    setHint(m_previous, QStringLiteral("Previous contact"));
    setHint(m_next, QStringLiteral("Next contact"));
    connect(m_previous, &QToolButton::clicked, this, &TfrmContactEdit::previous);
    connect(m_next, &QToolButton::clicked, this, &TfrmContactEdit::next);
    auto* navigator = new QHBoxLayout;
    navigator->addWidget(m_previous);
    navigator->addWidget(m_next);
    navigator->addStretch();

    auto* buttonColumn = new QVBoxLayout;
    const ProfileButtons buttons = addProfileButtons(this, buttonColumn, ContactEditHelp);
    auto* newButton =
        makeButton(QStringLiteral("&New"), QStringLiteral("Add a new contact name"), this);
    auto* deleteButton =
        makeButton(QStringLiteral("&Delete"), QStringLiteral("Delete this contact"), this);
    newButton->setObjectName(QStringLiteral("NewButton"));
    deleteButton->setObjectName(QStringLiteral("DeleteButton"));
    m_delete = deleteButton;
    buttonColumn->insertWidget(2, newButton);
    buttonColumn->insertWidget(3, deleteButton);
    buttonColumn->addStretch();
    connect(newButton, &QPushButton::clicked, this, &TfrmContactEdit::newContact);
    connect(deleteButton, &QPushButton::clicked, this, &TfrmContactEdit::deleteContact);

    auto* fieldsColumn = new QVBoxLayout;
    fieldsColumn->addLayout(grid);
    fieldsColumn->addLayout(navigator);
    fieldsColumn->addStretch();
    auto* layout = new QHBoxLayout(body());
    layout->addLayout(fieldsColumn, 1);
    layout->addLayout(buttonColumn);
    addSelectionControl(m_previous);
    addSelectionControl(m_next);
    setEditButtons(buttons.save, buttons.cancel, newButton, deleteButton);

    reloadOrder();
    if (!m_order.isEmpty()) {
        showContact(0);
    } else {
        // No contact yet: typing enters the first one.
        m_row = NewContact(m_dealerId, std::nullopt);
        showRow();
    }
    m_fields.value(QStringLiteral("Name"))->setFocus();
}

void TfrmContactEdit::reloadOrder() {
    m_order.clear();
    for (const ContactRow& contact : m_dm.contactsOfDealer(m_dealerId))
        m_order.append(contact.ContactIdCode);
}

void TfrmContactEdit::showContact(int index) {
    m_index = index;
    const QList<ContactRow> contacts = m_dm.contactsOfDealer(m_dealerId);
    const auto found = std::find_if(contacts.begin(), contacts.end(), [&](const ContactRow& c) {
        return c.ContactIdCode == m_order.at(index);
    });
    m_row = found != contacts.end() ? *found : ContactRow{};
    showRow();
    updateActions();
}

void TfrmContactEdit::showRow() {
    for (const ContactField& spec : ContactFields)
        m_fields.value(QString::fromLatin1(spec.name))->setText(m_row.*spec.member);
}

ContactRow TfrmContactEdit::rowFromFields() const {
    ContactRow row = m_row;
    for (const ContactField& spec : ContactFields)
        row.*spec.member = m_fields.value(QString::fromLatin1(spec.name))->text();
    return row;
}

void TfrmContactEdit::newContact() {
    const std::optional<ContactRow> current =
        m_row.ContactIdCode != 0 ? std::optional<ContactRow>(m_row) : std::nullopt;
    m_returnTo = m_index;
    m_index = -1;
    m_row = NewContact(m_dealerId, current);
    showRow();
    setModified(true);
    m_fields.value(QStringLiteral("Name"))->setFocus();
}

bool TfrmContactEdit::saveChanges() {
    ContactRow row = rowFromFields();
    if (const auto refusal = CheckContact(row)) {
        messageBoxes().error(refusal->message);
        m_fields.value(refusal->focusField)->setFocus();
        return false;
    }
    m_dm.postContact(row);
    m_row = row;
    reloadOrder();
    m_index = int(m_order.indexOf(row.ContactIdCode));
    return true;
}

void TfrmContactEdit::cancelChanges() {
    if (m_index < 0 && m_returnTo >= 0 && m_returnTo < m_order.size()) {
        showContact(m_returnTo);
        return;
    }
    showRow();
}

void TfrmContactEdit::deleteContact() {
    if (m_row.ContactIdCode == 0)
        return;
    if (!messageBoxes().yesNo(QStringLiteral("Delete ? ") + m_row.Name))
        return;
    m_dm.deleteContact(m_row.ContactIdCode);
    const int was = m_index;
    reloadOrder();
    if (m_order.isEmpty()) {
        m_index = -1;
        m_returnTo = -1;
        m_row = NewContact(m_dealerId, std::nullopt);
        showRow();
        updateActions();
        return;
    }
    showContact(std::min(was, int(m_order.size()) - 1));
}

void TfrmContactEdit::previous() {
    if (m_index > 0)
        showContact(m_index - 1);
}

void TfrmContactEdit::next() {
    if (m_index >= 0 && m_index + 1 < m_order.size())
        showContact(m_index + 1);
}

void TfrmContactEdit::updateActions() {
    EditWindow::updateActions();
    const bool browsing = !isModified();
    // Only a stored row can be deleted.
    if (m_delete)
        m_delete->setEnabled(browsing && m_row.ContactIdCode != 0);
    m_previous->setEnabled(browsing && m_index > 0);
    m_next->setEnabled(browsing && m_index >= 0 && m_index + 1 < m_order.size());
}

} // namespace brl
