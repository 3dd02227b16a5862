/*
 * Edits the single DMV profile row the same way as the agency window. The constructor loads dmv()
 * or an empty DMVRow, Save stores the form into a copy of m_row and posts it with postDMV, and
 * Cancel shows m_row again.
 */
#include "maintenance/BR_EdtDmv.h"

#include "maintenance/core/ProfileQueries.h"
#include "toolkit/ProfileForm.h"
#include "store/DM1.h"

#include <QGridLayout>
#include <QPushButton>

namespace brl {

namespace {

constexpr int DmvHelp = 100;

// The county is not edited here and keeps whatever the row holds.
const FormField<DMVRow> DmvFields[] = {
    {"Name", &DMVRow::Name, InputRule::Upper, "Enter the DMV name here"},
    {"Address1", &DMVRow::Address1, InputRule::Upper, "Street address line 1"},
    {"Address2", &DMVRow::Address2, InputRule::Upper, "Street address line 2"},
    {"City", &DMVRow::City, InputRule::Upper, "City"},
    {"State", &DMVRow::State, InputRule::Letters, "State"},
    {"Zip", &DMVRow::Zip, InputRule::Any, "Zip code", "99999-9999"},
};

} // namespace

TfrmDmvEdit::TfrmDmvEdit(TDM1& dm, QWidget* parent)
    : EditWindow(parent), m_dm(dm), m_form(QStringLiteral("BRDMV"), DmvFields) {
    setWindowTitle(QStringLiteral("DMV Information"));
    setObjectName(QStringLiteral("frmDmvEdit"));
    watch(m_form);
    const auto f = [this](const char* name) { return m_form.control(QString::fromLatin1(name)); };

    auto* grid = new QGridLayout;
    addFieldRow(grid, QStringLiteral("&Name"), {f("Name")});
    addFieldRow(grid, QStringLiteral("Address &1"), {f("Address1")});
    addFieldRow(grid, QStringLiteral("Address &2"), {f("Address2")});
    addFieldRow(grid, QStringLiteral("C&ity State, Zip"), {f("City"), f("State"), f("Zip")});
    const ProfileButtons buttons = layOutProfileWindow(this, grid, DmvHelp);
    setEditButtons(buttons.save, buttons.cancel, nullptr, nullptr);

    m_row = ProfileQueries(m_dm.connection()).dmv().value_or(DMVRow{});
    showRow();
    f("Name")->setFocus();
}

void TfrmDmvEdit::showRow() { m_form.show(m_row); }

bool TfrmDmvEdit::saveChanges() {
    // Starting from m_row keeps the county, which DmvFields does not bind, at whatever the row
    // already held.
    DMVRow row = m_row;
    m_form.store(row);
    ProfileQueries(m_dm.connection()).postDMV(row);
    m_row = row;
    // Returns true without any check; m_row now holds the posted values that Cancel goes back to.
    return true;
}

void TfrmDmvEdit::cancelChanges() { showRow(); }

} // namespace brl
