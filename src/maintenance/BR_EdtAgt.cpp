#include "maintenance/BR_EdtAgt.h"

#include "maintenance/ProfileForm.h"
#include "store/DM1.h"
#include "toolkit/Edits.h"
#include "toolkit/WindowKeys.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace brl {

namespace {
constexpr int AgencyHelp = 100;
}

TfrmAgencyEdit::TfrmAgencyEdit(TDM1& dm, QWidget* parent)
    : EditWindow(parent), m_dm(dm), m_qelCode(new UpperEdit(8)), m_name(new UpperEdit(35)),
      m_address1(new UpperEdit(30)), m_address2(new UpperEdit(30)), m_city(new UpperEdit(20)),
      m_state(new LettersEdit(2)), m_zip(new MaskedEdit(QStringLiteral("99999-9999"))),
      m_county(new DigitEdit(8)), m_contact(new QLineEdit),
      m_phone(new MaskedEdit(QStringLiteral("(999) 999-9999"))),
      m_fax(new MaskedEdit(QStringLiteral("(999) 999-9999"))), m_email(new QLineEdit) {
    setWindowTitle(QStringLiteral("Agency Information"));
    setObjectName(QStringLiteral("frmAgencyEdit"));

    const struct {
        QLineEdit* field;
        const char* name;
        int chars;
        int maxLength;
        const char* hint;
    } fields[] = {
        {m_qelCode, "QelCode", 8, 8, "Qel code"},
        {m_name, "Name", 35, 35, "Enter the agency name here"},
        {m_address1, "Address1", 30, 30, "Street address line 1"},
        {m_address2, "Address2", 30, 30, "Street address line 2"},
        {m_city, "City", 20, 20, "City"},
        {m_state, "State", 2, 2, "State"},
        {m_zip, "Zip", 10, 10, "Zip code"},
        {m_county, "County", 8, 8, "County or region number"},
        {m_contact, "Contact", 25, 25, "Contact person's name"},
        {m_phone, "Phone", 14, 14, "Phone number"},
        {m_fax, "FaxPhone", 14, 14, "Fax number"},
        {m_email, "EMail", 40, 40, "Enter agency contact email address"},
    };
    for (const auto& f : fields) {
        f.field->setObjectName(QString::fromLatin1(f.name));
        fitField(f.field, f.chars, f.maxLength);
        setHint(f.field, QString::fromLatin1(f.hint));
        watch(f.field);
    }

    auto* grid = new QGridLayout;
    addFieldRow(grid, QStringLiteral("&Vault Number"), m_qelCode);
    addFieldRow(grid, QStringLiteral("&Name"), m_name);
    addFieldRow(grid, QStringLiteral("Address &1"), m_address1);
    addFieldRow(grid, QStringLiteral("Address &2"), m_address2);
    addFieldRow(grid, QStringLiteral("C&ity State, Zip"), {m_city, m_state, m_zip});
    addFieldRow(grid, QStringLiteral("C&ounty"), m_county);
    auto* contactBox = new QGroupBox(QStringLiteral("Contact"));
    auto* contactGrid = new QGridLayout(contactBox);
    addFieldRow(contactGrid, QStringLiteral("&Person"), m_contact);
    addFieldRow(contactGrid, QStringLiteral("P&hone"), m_phone);
    addFieldRow(contactGrid, QStringLiteral("&Fax"), m_fax);
    addFieldRow(contactGrid, QStringLiteral("&E-Mail"), m_email);

    auto* fieldsColumn = new QVBoxLayout;
    fieldsColumn->addLayout(grid);
    fieldsColumn->addWidget(contactBox);
    fieldsColumn->addStretch();
    auto* buttonColumn = new QVBoxLayout;
    const ProfileButtons buttons = addProfileButtons(this, buttonColumn, AgencyHelp);
    buttonColumn->addStretch();
    auto* layout = new QHBoxLayout(body());
    layout->addLayout(fieldsColumn, 1);
    layout->addLayout(buttonColumn);
    setEditButtons(buttons.save, buttons.cancel, nullptr, nullptr);

    // The profile is the first row; an empty table gets a new one.
    m_row = m_dm.agency().value_or(AgencyRow{});
    showRow();
    m_qelCode->setFocus();
}

void TfrmAgencyEdit::showRow() {
    m_qelCode->setText(m_row.QelCode);
    m_name->setText(m_row.Name);
    m_address1->setText(m_row.Address1);
    m_address2->setText(m_row.Address2);
    m_city->setText(m_row.City);
    m_state->setText(m_row.State);
    m_zip->setStoredText(m_row.Zip);
    m_county->setText(m_row.County ? QString::number(*m_row.County) : QString());
    m_contact->setText(m_row.Contact);
    m_phone->setStoredText(m_row.Phone);
    m_fax->setStoredText(m_row.FaxPhone);
    m_email->setText(m_row.EMail);
}

bool TfrmAgencyEdit::saveChanges() {
    AgencyRow row = m_row;
    row.QelCode = m_qelCode->text();
    row.Name = m_name->text();
    row.Address1 = m_address1->text();
    row.Address2 = m_address2->text();
    row.City = m_city->text();
    row.State = m_state->text();
    row.Zip = m_zip->storedText();
    row.County = m_county->text().isEmpty() ? OptInt() : OptInt(m_county->value());
    row.Contact = m_contact->text();
    row.Phone = m_phone->storedText();
    row.FaxPhone = m_fax->storedText();
    row.EMail = m_email->text();
    m_dm.postAgency(row);
    m_row = row;
    return true;
}

void TfrmAgencyEdit::cancelChanges() { showRow(); }

} // namespace brl
