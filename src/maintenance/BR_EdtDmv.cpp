#include "maintenance/BR_EdtDmv.h"

#include "maintenance/ProfileForm.h"
#include "store/DM1.h"
#include "toolkit/Edits.h"
#include "toolkit/WindowKeys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace brl {

namespace {
constexpr int DmvHelp = 100;
}

TfrmDmvEdit::TfrmDmvEdit(TDM1& dm, QWidget* parent)
    : EditWindow(parent), m_dm(dm), m_name(new UpperEdit(35)), m_address1(new UpperEdit(30)),
      m_address2(new UpperEdit(30)), m_city(new UpperEdit(20)), m_state(new LettersEdit(2)),
      m_zip(new MaskedEdit(QStringLiteral("99999-9999"))) {
    setWindowTitle(QStringLiteral("DMV Information"));
    setObjectName(QStringLiteral("frmDmvEdit"));

    const struct {
        QLineEdit* field;
        const char* name;
        int chars;
        const char* hint;
    } fields[] = {
        {m_name, "Name", 35, "Enter the DMV name here"},
        {m_address1, "Address1", 30, "Street address line 1"},
        {m_address2, "Address2", 30, "Street address line 2"},
        {m_city, "City", 20, "City"},
        {m_state, "State", 2, "State"},
        {m_zip, "Zip", 10, "Zip code"},
    };
    for (const auto& f : fields) {
        f.field->setObjectName(QString::fromLatin1(f.name));
        fitField(f.field, f.chars, f.field == m_zip ? 10 : f.chars);
        setHint(f.field, QString::fromLatin1(f.hint));
        watch(f.field);
    }

    auto* grid = new QGridLayout;
    addFieldRow(grid, QStringLiteral("&Name"), m_name);
    addFieldRow(grid, QStringLiteral("Address &1"), m_address1);
    addFieldRow(grid, QStringLiteral("Address &2"), m_address2);
    addFieldRow(grid, QStringLiteral("C&ity State, Zip"), {m_city, m_state, m_zip});
    auto* fieldsColumn = new QVBoxLayout;
    fieldsColumn->addLayout(grid);
    fieldsColumn->addStretch();
    auto* buttonColumn = new QVBoxLayout;
    const ProfileButtons buttons = addProfileButtons(this, buttonColumn, DmvHelp);
    buttonColumn->addStretch();
    auto* layout = new QHBoxLayout(body());
    layout->addLayout(fieldsColumn, 1);
    layout->addLayout(buttonColumn);
    setEditButtons(buttons.save, buttons.cancel, nullptr, nullptr);

    m_row = m_dm.dmv().value_or(DMVRow{});
    showRow();
    m_name->setFocus();
}

void TfrmDmvEdit::showRow() {
    m_name->setText(m_row.Name);
    m_address1->setText(m_row.Address1);
    m_address2->setText(m_row.Address2);
    m_city->setText(m_row.City);
    m_state->setText(m_row.State);
    m_zip->setStoredText(m_row.Zip);
}

bool TfrmDmvEdit::saveChanges() {
    // County is not edited here and keeps whatever the row holds.
    DMVRow row = m_row;
    row.Name = m_name->text();
    row.Address1 = m_address1->text();
    row.Address2 = m_address2->text();
    row.City = m_city->text();
    row.State = m_state->text();
    row.Zip = m_zip->storedText();
    m_dm.postDMV(row);
    m_row = row;
    return true;
}

void TfrmDmvEdit::cancelChanges() { showRow(); }

} // namespace brl
