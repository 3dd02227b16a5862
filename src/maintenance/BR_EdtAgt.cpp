#include "maintenance/BR_EdtAgt.h"

#include "maintenance/ProfileForm.h"
#include "maintenance/ProfileQueries.h"
#include "store/DM1.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brl {

namespace {

constexpr int AgencyHelp = 100;

struct AgencyField {
    FieldSpec spec;
    QString AgencyRow::*text; // null for the county, which is a number
};

const AgencyField AgencyFields[] = {
    {{"QelCode", 8, InputRule::Upper, "Qel code"}, &AgencyRow::QelCode},
    {{"Name", 35, InputRule::Upper, "Enter the agency name here"}, &AgencyRow::Name},
    {{"Address1", 30, InputRule::Upper, "Street address line 1"}, &AgencyRow::Address1},
    {{"Address2", 30, InputRule::Upper, "Street address line 2"}, &AgencyRow::Address2},
    {{"City", 20, InputRule::Upper, "City"}, &AgencyRow::City},
    {{"State", 2, InputRule::Letters, "State"}, &AgencyRow::State},
    {{"Zip", 10, InputRule::Any, "Zip code", "99999-9999"}, &AgencyRow::Zip},
    {{"County", 8, InputRule::Digits, "County or region number"}, nullptr},
    {{"Contact", 25, InputRule::Any, "Contact person's name"}, &AgencyRow::Contact},
    {{"Phone", 14, InputRule::Any, "Phone number", "(999) 999-9999"}, &AgencyRow::Phone},
    {{"FaxPhone", 14, InputRule::Any, "Fax number", "(999) 999-9999"}, &AgencyRow::FaxPhone},
    {{"EMail", 40, InputRule::Any, "Enter agency contact email address"}, &AgencyRow::EMail},
};

} // namespace

TfrmAgencyEdit::TfrmAgencyEdit(TDM1& dm, QWidget* parent) : EditWindow(parent), m_dm(dm) {
    setWindowTitle(QStringLiteral("Agency Information"));
    setObjectName(QStringLiteral("frmAgencyEdit"));
    for (const AgencyField& f : AgencyFields) {
        QLineEdit* field = makeField(f.spec);
        m_fields.insert(field->objectName(), field);
        watch(field);
    }
    const auto f = [this](const char* name) { return m_fields.value(QString::fromLatin1(name)); };

    auto* grid = new QGridLayout;
    addFieldRow(grid, QStringLiteral("&Vault Number"), {f("QelCode")});
    addFieldRow(grid, QStringLiteral("&Name"), {f("Name")});
    addFieldRow(grid, QStringLiteral("Address &1"), {f("Address1")});
    addFieldRow(grid, QStringLiteral("Address &2"), {f("Address2")});
    addFieldRow(grid, QStringLiteral("C&ity State, Zip"), {f("City"), f("State"), f("Zip")});
    addFieldRow(grid, QStringLiteral("C&ounty"), {f("County")});
    auto* contactBox = new QGroupBox(QStringLiteral("Contact"));
    auto* contactGrid = new QGridLayout(contactBox);
    addFieldRow(contactGrid, QStringLiteral("&Person"), {f("Contact")});
    addFieldRow(contactGrid, QStringLiteral("P&hone"), {f("Phone")});
    addFieldRow(contactGrid, QStringLiteral("&Fax"), {f("FaxPhone")});
    addFieldRow(contactGrid, QStringLiteral("&E-Mail"), {f("EMail")});
    auto* fields = new QVBoxLayout;
    fields->addLayout(grid);
    fields->addWidget(contactBox);

    const ProfileButtons buttons = layOutProfileWindow(this, fields, AgencyHelp);
    setEditButtons(buttons.save, buttons.cancel, nullptr, nullptr);

    // The profile is the first row; an empty table gets a new one.
    m_row = ProfileQueries(m_dm.connection()).agency().value_or(AgencyRow{});
    showRow();
    f("QelCode")->setFocus();
}

void TfrmAgencyEdit::showRow() {
    for (const AgencyField& f : AgencyFields) {
        QLineEdit* field = m_fields.value(QString::fromLatin1(f.spec.name));
        if (f.text)
            setFieldText(field, m_row.*f.text);
        else
            field->setText(m_row.County ? QString::number(*m_row.County) : QString());
    }
}

bool TfrmAgencyEdit::saveChanges() {
    AgencyRow row = m_row;
    for (const AgencyField& f : AgencyFields) {
        const QString text = fieldText(m_fields.value(QString::fromLatin1(f.spec.name)));
        if (f.text)
            row.*f.text = text;
        else
            row.County = text.isEmpty() ? OptInt() : OptInt(text.toInt());
    }
    ProfileQueries(m_dm.connection()).postAgency(row);
    m_row = row;
    return true;
}

void TfrmAgencyEdit::cancelChanges() { showRow(); }

} // namespace brl
