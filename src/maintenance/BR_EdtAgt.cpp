/*
 * Edits the single agency profile row through EditWindow. The constructor loads the row into m_row
 * and shows it through the AgencyFields binding. Save copies the form into a copy of m_row and
 * posts it, and Cancel shows m_row again. Only save and cancel buttons are given to the base
 * window, so there is no New or Delete.
 */
#include "maintenance/BR_EdtAgt.h"

#include "maintenance/core/ProfileQueries.h"
#include "toolkit/ProfileForm.h"
#include "store/DM1.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace brl {

namespace {

constexpr int AgencyHelp = 100;

// Zip and the phone numbers carry a pattern string as their fifth value. County takes digits only,
// with 8 in the last slot, the same slot that limits the dealer city to 18 characters.
const FormField<AgencyRow> AgencyFields[] = {
    {"QelCode", &AgencyRow::QelCode, InputRule::Upper, "Qel code"},
    {"Name", &AgencyRow::Name, InputRule::Upper, "Enter the agency name here"},
    {"Address1", &AgencyRow::Address1, InputRule::Upper, "Street address line 1"},
    {"Address2", &AgencyRow::Address2, InputRule::Upper, "Street address line 2"},
    {"City", &AgencyRow::City, InputRule::Upper, "City"},
    {"State", &AgencyRow::State, InputRule::Letters, "State"},
    {"Zip", &AgencyRow::Zip, InputRule::Any, "Zip code", "99999-9999"},
    {"County", &AgencyRow::County, InputRule::Digits, "County or region number", nullptr, 8},
    {"Contact", &AgencyRow::Contact, InputRule::Any, "Contact person's name"},
    {"Phone", &AgencyRow::Phone, InputRule::Any, "Phone number", "(999) 999-9999"},
    {"FaxPhone", &AgencyRow::FaxPhone, InputRule::Any, "Fax number", "(999) 999-9999"},
    {"EMail", &AgencyRow::EMail, InputRule::Any, "Enter agency contact email address"},
};

} // namespace

TfrmAgencyEdit::TfrmAgencyEdit(TDM1& dm, QWidget* parent)
    : EditWindow(parent), m_dm(dm), m_form(QStringLiteral("BRAgency"), AgencyFields) {
    setWindowTitle(QStringLiteral("Agency Information"));
    setObjectName(QStringLiteral("frmAgencyEdit"));
    watch(m_form);
    const auto f = [this](const char* name) { return m_form.control(QString::fromLatin1(name)); };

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
    // Null New and Delete buttons match a window that holds exactly one row.
    setEditButtons(buttons.save, buttons.cancel, nullptr, nullptr);

    // The profile is the first row; an empty table gets a new one.
    m_row = ProfileQueries(m_dm.connection()).agency().value_or(AgencyRow{});
    showRow();
    f("QelCode")->setFocus();
}

void TfrmAgencyEdit::showRow() { m_form.show(m_row); }

// Nothing is checked before postAgency, so this always reports success. m_row takes the posted
// values, which a later Cancel returns to.
bool TfrmAgencyEdit::saveChanges() {
    AgencyRow row = m_row;
    m_form.store(row);
    ProfileQueries(m_dm.connection()).postAgency(row);
    m_row = row;
    return true;
}

// m_row changes only on a save, so this drops every edit made since the last save or the load.
void TfrmAgencyEdit::cancelChanges() { showRow(); }

} // namespace brl
