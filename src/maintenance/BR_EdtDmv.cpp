#include "maintenance/BR_EdtDmv.h"

#include "maintenance/ProfileForm.h"
#include "maintenance/ProfileQueries.h"
#include "store/DM1.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace brl {

namespace {

constexpr int DmvHelp = 100;

struct DmvField {
    FieldSpec spec;
    QString DMVRow::*text;
};

// The county is not edited here and keeps whatever the row holds.
const DmvField DmvFields[] = {
    {{"Name", 35, InputRule::Upper, "Enter the DMV name here"}, &DMVRow::Name},
    {{"Address1", 30, InputRule::Upper, "Street address line 1"}, &DMVRow::Address1},
    {{"Address2", 30, InputRule::Upper, "Street address line 2"}, &DMVRow::Address2},
    {{"City", 20, InputRule::Upper, "City"}, &DMVRow::City},
    {{"State", 2, InputRule::Letters, "State"}, &DMVRow::State},
    {{"Zip", 10, InputRule::Any, "Zip code", "99999-9999"}, &DMVRow::Zip},
};

} // namespace

TfrmDmvEdit::TfrmDmvEdit(TDM1& dm, QWidget* parent) : EditWindow(parent), m_dm(dm) {
    setWindowTitle(QStringLiteral("DMV Information"));
    setObjectName(QStringLiteral("frmDmvEdit"));
    for (const DmvField& f : DmvFields) {
        QLineEdit* field = makeField(f.spec);
        m_fields.insert(field->objectName(), field);
        watch(field);
    }
    const auto f = [this](const char* name) { return m_fields.value(QString::fromLatin1(name)); };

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

void TfrmDmvEdit::showRow() {
    for (const DmvField& f : DmvFields)
        setFieldText(m_fields.value(QString::fromLatin1(f.spec.name)), m_row.*f.text);
}

bool TfrmDmvEdit::saveChanges() {
    DMVRow row = m_row;
    for (const DmvField& f : DmvFields)
        row.*f.text = fieldText(m_fields.value(QString::fromLatin1(f.spec.name)));
    ProfileQueries(m_dm.connection()).postDMV(row);
    m_row = row;
    return true;
}

void TfrmDmvEdit::cancelChanges() { showRow(); }

} // namespace brl
