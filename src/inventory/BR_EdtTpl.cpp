/*
 * Edits inventory templates: a grid of the stored templates sits above a form bound to TemplateRow
 * through TemplateFields, plus a combo box for the type. Choosing a grid row loads m_row from the
 * data module unless edits are pending. New starts a blank row marked as modified. Saving goes
 * through SaveTemplate, whose refusal names the field to focus; after a new template has been
 * saved the window offers another. Delete checks first, asks, and selects a nearby row. An event
 * filter on the children drops every key that TemplateWindowDropsKey refuses.
 */
#include "inventory/BR_EdtTpl.h"

#include "inventory/core/Templates.h"
#include "store/DM1.h"
#include "store/GridViews.h"
#include "toolkit/ActOnce.h"
#include "toolkit/DataGrid.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/WindowKeys.h"
#include "toolkit/core/Error.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace brl {

namespace {

constexpr int TemplatesHelp = 250;

// The description takes 30 of the 35 characters its field holds.
const FormField<TemplateRow> TemplateFields[] = {
    {"IvDescription", &TemplateRow::IvDescription, InputRule::Upper,
     "Enter new or modify description of inventory", nullptr, 30},
    {"IvTagType", &TemplateRow::IvTagType, InputRule::Upper, "Enter the tag type assigned by Qel"},
    {"IvTagCode", &TemplateRow::IvTagCode, InputRule::Upper, "Enter the tag code assigned by Qel"},
    {"IvBeginTemplate", &TemplateRow::IvBeginTemplate, InputRule::Any,
     "Enter beginning edit mask provided by Qel"},
    {"IvEndTemplate", &TemplateRow::IvEndTemplate, InputRule::Any,
     "Enter ending edit mask provided by Qel"},
};

// Column names match the form's field names in TemplateFields.
const QList<GridColumn> TemplateColumns = {
    {QStringLiteral("IvDescription"), QStringLiteral(" Series Description"), 30, true, {}},
    {QStringLiteral("IvTagType"), QStringLiteral("Tag Type"), 2, true, {}},
    {QStringLiteral("IvTagCode"), QStringLiteral("Tag Code"), 5, true, {}},
    {QStringLiteral("IvBeginTemplate"), QStringLiteral("Begin Template"), 10, true, {}},
    {QStringLiteral("IvEndTemplate"), QStringLiteral("End Template"), 10, true, {}},
};

// A mask holds only the characters a mask field takes, typed or pasted.
class MaskValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // A backspace character, or any character the mask field refuses, makes the whole text
    // Invalid, so a paste is rejected whole rather than trimmed. Empty text is Acceptable.
    State validate(QString& input, int&) const override {
        for (const QChar c : input)
            if (c == u'\b' || !MaskFieldAcceptsKey(c))
                return Invalid;
        return Acceptable;
    }
};

} // namespace

TfrmTemplateEdit::TfrmTemplateEdit(TDM1& dm, QWidget* parent)
    : EditWindow(parent), m_dm(dm), m_form(QStringLiteral("IvTplate"), TemplateFields),
      m_type(new QComboBox), m_grid(new DataGrid) {
    setWindowTitle(QStringLiteral("Inventory Templates"));
    setObjectName(QStringLiteral("frmTemplateEdit"));
    watch(m_form);
    watch(m_type);
    const auto f = [this](const char* name) { return m_form.control(QString::fromLatin1(name)); };

    for (const char* mask : {"IvBeginTemplate", "IvEndTemplate"})
        m_form.lineEdit(QString::fromLatin1(mask))->setValidator(new MaskValidator(this));

    m_type->setObjectName(QStringLiteral("IvType"));
    m_type->addItem(QStringLiteral("Serialized with Detail"), QStringLiteral("D"));
    m_type->addItem(QStringLiteral("Quantities Only"), QStringLiteral("Q"));
    setHint(m_type, QStringLiteral("Select inventory tracking method"));

    m_rows = new SqlGridModel(gridViewDef(m_dm, GridView::IvTmPlateTbl).rows, TemplateColumns, this);
    m_grid->setObjectName(QStringLiteral("TemplateGrid"));
    m_grid->setModel(m_rows);
    m_grid->setColumns(TemplateColumns);
    // The short codes' columns are narrower than their titles: show the titles whole.
    const QHeaderView* header = m_grid->horizontalHeader();
    // A column narrower than its title plus 16 pixels is widened to fit it; no column is narrowed.
    for (int column = 0; column < TemplateColumns.size(); ++column)
        m_grid->setColumnWidth(
            column, qMax(m_grid->columnWidth(column),
                         header->fontMetrics().horizontalAdvance(TemplateColumns[column].title) + 16));
    setHint(m_grid, QStringLiteral("Inventory template selection list"));
    addSelectionControl(m_grid);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmTemplateEdit::showSelected);

    auto* grid = new QGridLayout;
    addFieldRow(grid, QStringLiteral("&Description"), {f("IvDescription")});
    addFieldRow(grid, QStringLiteral("&Tag Type"),
                {f("IvTagType"), buddyLabel(QStringLiteral("Tag &Code"), f("IvTagCode")),
                 f("IvTagCode")});
    addFieldRow(grid, QStringLiteral("Inv. T&ype"), {m_type});
    addFieldRow(grid, QStringLiteral("&Begin Template"), {f("IvBeginTemplate")});
    addFieldRow(grid, QStringLiteral("&End Template"), {f("IvEndTemplate")});

    auto* fields = new QVBoxLayout;
    fields->addWidget(m_grid, 1);
    fields->addLayout(grid);
    const ProfileButtons buttons =
        layOutProfileWindow(this, fields, TemplatesHelp, QStringLiteral("Add a new template"),
                            QStringLiteral("Delete this template"));
    // "&Description" already claims Alt+D, so Delete takes E.
    buttons.deleteButton->setText(QStringLiteral("D&elete"));
    m_save = buttons.save;
    ActOnce::connect(m_save, this, &TfrmTemplateEdit::saveClicked);
    connect(buttons.newButton, &QPushButton::clicked, this, &TfrmTemplateEdit::newTemplate);
    ActOnce::connect(buttons.deleteButton, this, &TfrmTemplateEdit::deleteTemplate);
    // Save is wired here: after a new template it asks whether another follows.
    setEditButtons(nullptr, buttons.cancel, buttons.newButton, buttons.deleteButton);

    // "#" and "&" are dropped in every control of the window.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    resize(720, 400);
    // The top row is selected when there is one; with an empty grid showSelected shows a blank
    // row.
    m_rows->readFirstRows();
    if (m_rows->rowCount() > 0)
        m_grid->selectRow(0);
    showSelected();
    f("IvDescription")->setFocus();
}

bool TfrmTemplateEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only key presses with exactly one character of text are checked; keys that carry no text
        // pass through.
        if (text.size() == 1 && TemplateWindowDropsKey(text.at(0)))
            return true;
    }
    return EditWindow::eventFilter(watched, event);
}

void TfrmTemplateEdit::selectTemplate(int templateId) {
    // A key that is not in the grid falls back to the first row; an empty grid selects nothing and
    // shows a blank row.
    const int row = m_rows->rowOfKey(templateId);
    if (row >= 0)
        m_grid->selectRow(row);
    else if (m_rows->rowCount() > 0)
        m_grid->selectRow(0);
    showSelected();
}

void TfrmTemplateEdit::showSelected() {
    // With unsaved edits the form keeps them, even though the grid's current row has changed.
    if (isModified())
        return;
    const int row = m_grid->currentRowIndex();
    // Key 0 stands for no row: a current row of -1 gives key 0 and an empty TemplateRow.
    const int key = row < 0 || row >= m_rows->rowCount() ? 0 : m_rows->keyAt(row);
    m_row = key ? m_dm.templateRow(key).value_or(TemplateRow{}) : TemplateRow{};
    showRow();
}

void TfrmTemplateEdit::showRow() {
    m_form.show(m_row);
    // findData returns -1 for a type not in the combo, which leaves the combo with nothing chosen.
    m_type->setCurrentIndex(m_type->findData(m_row.IvType));
}

void TfrmTemplateEdit::newTemplate() {
    m_row = TemplateRow{};
    // A new template starts as "D", Serialized with Detail.
    m_row.IvType = QStringLiteral("D");
    showRow();
    // The new row is an unsaved change until it is saved or cancelled.
    setModified(true);
    m_form.control(QStringLiteral("IvDescription"))->setFocus();
}

QWidget* TfrmTemplateEdit::control(TemplateField field) const {
    switch (field) {
    case TemplateField::Description:
        return m_form.control(QStringLiteral("IvDescription"));
    case TemplateField::TagType:
        return m_form.control(QStringLiteral("IvTagType"));
    case TemplateField::TagCode:
        return m_form.control(QStringLiteral("IvTagCode"));
    case TemplateField::InvType:
        return m_type;
    case TemplateField::BeginTemplate:
        return m_form.control(QStringLiteral("IvBeginTemplate"));
    case TemplateField::EndTemplate:
        return m_form.control(QStringLiteral("IvEndTemplate"));
    }
    return nullptr;
}

bool TfrmTemplateEdit::saveChanges() {
    // The work is done on a copy, so a refused save leaves m_row as it was.
    TemplateRow row = m_row;
    m_form.store(row);
    row.IvType = m_type->currentData().toString();
    if (const auto refusal = SaveTemplate(m_dm, row)) {
        messageBoxes().error(refusal->message);
        QWidget* field = control(refusal->field);
        field->setFocus();
        // Only line edits get their text selected; the type combo only takes focus.
        if (auto* edit = qobject_cast<QLineEdit*>(field); edit && refusal->field != TemplateField::InvType)
            edit->selectAll();
        return false;
    }
    // Read before m_row is replaced: a TemplateIdCode of 0 marks a row that had not yet been
    // stored.
    m_savedNew = m_row.TemplateIdCode == 0;
    m_row = row;
    refreshGrid(row.TemplateIdCode);
    return true;
}

bool TfrmTemplateEdit::offerAnother() {
    // The form is refreshed from the grid first. Only after a new template does it ask; Yes starts
    // another and returns true.
    showSelected();
    if (!m_savedNew || !messageBoxes().yesNo(QStringLiteral("Add another new template ?")))
        return false;
    newTemplate();
    return true;
}

void TfrmTemplateEdit::saveClicked() {
    if (save())
        offerAnother();
}

bool TfrmTemplateEdit::keepOpenAfterSave() {
    // Saved by "Save changes ?" on the way out: a new template offers another unless the
    // clerk is leaving through Exit; Yes keeps the window open on the new one.
    return !closingThroughExit() && offerAnother();
}

void TfrmTemplateEdit::cancelChanges() {
    // A new row that was never saved goes; a stored one shows as stored.
    if (m_row.TemplateIdCode == 0) {
        const int row = m_grid->currentRowIndex();
        // Same key rule as showSelected: no valid current row gives an empty row.
        const int key = row < 0 || row >= m_rows->rowCount() ? 0 : m_rows->keyAt(row);
        m_row = key ? m_dm.templateRow(key).value_or(TemplateRow{}) : TemplateRow{};
    }
    showRow();
}

void TfrmTemplateEdit::deleteTemplate() {
    if (m_row.TemplateIdCode == 0)
        return;
    // A refusal here is information, not an error, and nothing is deleted.
    if (const auto refusal = CheckTemplateDelete(m_dm.connection(), m_row.TemplateIdCode)) {
        messageBoxes().information(*refusal);
        return;
    }
    if (!messageBoxes().yesNo(DeleteTemplateQuestion(m_row.IvDescription)))
        return;
    // The current row is noted so the row that moves into its place gets selected: deleting row 4
    // of 5 leaves 4 rows, and min(4, 3) selects row 3.
    const int row = m_grid->currentRowIndex();
    try {
        DeleteTemplate(m_dm, m_row.TemplateIdCode);
    } catch (const Error& error) {
        // A batch of the series arrived since the check above.
        messageBoxes().information(error.message());
        return;
    }
    m_rows->refresh();
    m_rows->readFirstRows();
    if (m_rows->rowCount() > 0)
        m_grid->selectRow(qMin(row, m_rows->rowCount() - 1));
    showSelected();
}

void TfrmTemplateEdit::refreshGrid(int templateId) {
    m_rows->refresh();
    m_rows->readFirstRows();
    const int row = m_rows->rowOfKey(templateId);
    if (row >= 0) {
        // Signals are blocked so that selecting the row does not run showSelected and replace the
        // saved m_row.
        const QSignalBlocker quiet(m_grid->selectionModel());
        m_grid->selectRow(row);
    }
}

void TfrmTemplateEdit::updateActions() {
    EditWindow::updateActions();
    // m_save stays null until the constructor sets it, so earlier calls do only the base work;
    // Save is enabled only while changes are pending.
    if (m_save)
        m_save->setEnabled(isModified());
}

} // namespace brl
