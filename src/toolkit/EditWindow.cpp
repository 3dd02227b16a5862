/*
 * A dialog that tracks whether its fields were edited and sends every way of closing through one
 * save question. Watched fields call setModified(true) on the clerk's edits. While modified,
 * setModified enables Save and Cancel and disables New, Delete and the selection controls;
 * clearing the flag reverses this. save and cancel hand off to saveChanges and cancelChanges and
 * then clear the flag, and done asks before a modified window closes.
 */
#include "toolkit/EditWindow.h"

#include "toolkit/ActOnce.h"
#include "toolkit/FormBinding.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/WindowKeys.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

namespace brl {

EditWindow::EditWindow(QWidget* parent)
    : QDialog(parent), m_body(new QWidget(this)), m_statusBar(new QStatusBar(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_body, 1);
    layout->addWidget(m_statusBar);
    m_statusBar->setSizeGripEnabled(false);
    // Esc with pending edits discards them; only an Esc on an unmodified window closes it.
    new WindowKeys(this, [this] { escape(); }, [this] { exit(); });
    new StatusHints(this, m_statusBar);
}

void EditWindow::setModified(bool modified) {
    // Only a real change updates the buttons and emits, so a run of edits signals once.
    if (m_modified == modified)
        return;
    m_modified = modified;
    updateActions();
    emit modifiedChanged(modified);
}

bool EditWindow::save() {
    // A failed save keeps the window modified, with the buttons left as they are.
    if (!saveChanges())
        return false;
    setModified(false);
    return true;
}

void EditWindow::cancel() {
    cancelChanges();
    setModified(false);
}

void EditWindow::exit() {
    // m_throughExit is true only while this close() runs.
    m_throughExit = true;
    close();
    m_throughExit = false;
}

void EditWindow::escape() {
    if (m_modified)
        cancel();
    else
        close();
}

void EditWindow::setEditButtons(QAbstractButton* saveButton, QAbstractButton* cancelButton,
                                QAbstractButton* newButton, QAbstractButton* deleteButton) {
    m_save = saveButton;
    m_cancel = cancelButton;
    m_new = newButton;
    m_delete = deleteButton;
    // Save runs through ActOnce so that a double click, or a press during a slow save, does not
    // save twice; Cancel is a plain connection.
    if (saveButton)
        ActOnce::connect(saveButton, this, [this] { save(); });
    if (cancelButton)
        connect(cancelButton, &QAbstractButton::clicked, this, &EditWindow::cancel);
    updateActions();
}

void EditWindow::addSelectionControl(QWidget* control) {
    m_selection.append(control);
    updateActions();
}

void EditWindow::watch(QWidget* field) {
    const auto changed = [this] { setModified(true); };
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        // textEdited fires for typing, not for setText, so loading a record into the field leaves
        // the window unmodified.
        connect(edit, &QLineEdit::textEdited, this, changed);
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        // activated comes from the clerk's choice; selecting an item from code does not send it.
        connect(combo, &QComboBox::activated, this, changed);
        if (combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, changed);
    } else if (auto* button = qobject_cast<QAbstractButton*>(field)) {
        connect(button, &QAbstractButton::clicked, this, changed);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(field)) {
        // Only what the clerk types marks the document; loading it does not.
        connect(text, &QPlainTextEdit::modificationChanged, this, [this](bool on) {
            if (on)
                setModified(true);
        });
    } else if (auto* spin = qobject_cast<QSpinBox*>(field)) {
        // A value set by the window arrives without the focus; the clerk's with it.
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
            if (spin->hasFocus())
                setModified(true);
        });
    }
}

void EditWindow::watch(const FormBindingBase& form) {
    connect(&form, &FormBindingBase::edited, this, [this] { setModified(true); });
}

void EditWindow::updateActions() {
    if (m_save)
        m_save->setEnabled(m_modified);
    if (m_cancel)
        m_cancel->setEnabled(m_modified);
    if (m_new)
        m_new->setEnabled(!m_modified);
    if (m_delete)
        m_delete->setEnabled(!m_modified);
    // The QPointer lets a selection control be destroyed without leaving a dangling entry; null
    // entries are skipped.
    for (const QPointer<QWidget>& control : m_selection)
        if (control)
            control->setEnabled(!m_modified);
}

void EditWindow::done(int result) {
    // Every way of closing a dialog (Exit, the title bar, Esc, accept) comes through here.
    if (m_modified) {
        switch (messageBoxes().yesNoCancel(QStringLiteral("Save changes ?"))) {
        case Answer::Yes:
            // A failed save, or a window that stays open after saving, stops the close.
            if (!save() || keepOpenAfterSave())
                return;
            break;
        case Answer::No:
            // No discards the edits and lets the window close.
            cancel();
            break;
        case Answer::Cancel:
            return;
        }
    }
    QDialog::done(result);
    // The window it was opened from takes the keyboard back (a question box just closed too,
    // and some window managers then give the focus to nobody).
    if (QWidget* opener = parentWidget(); opener && opener->window()->isVisible())
        opener->window()->activateWindow();
}

} // namespace brl
