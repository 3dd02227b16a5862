#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QPushButton>

class QStatusBar;

namespace brl {

class FormBindingBase;

// The behaviour shared by the program's edit windows (profiles and the like):
// - a modified flag, set by any change the clerk makes to a watched field;
// - Save and Cancel enabled only while it is set; New, Delete and the selection list only
//   while it is clear;
// - closing, any way, while it is set asks "Save changes ?": Yes saves (and stays open when
//   saving is refused), No cancels the changes, Cancel stays in the window;
// - Enter moves to the next field, Esc cancels the changes (or closes when there are none),
//   Alt+X and Ctrl+X perform Exit;
// - the long hint of the control under the mouse shows in the window's own status bar.
// A window puts its controls into body() and answers saveChanges and cancelChanges.
class EditWindow : public QDialog {
    Q_OBJECT
public:
    explicit EditWindow(QWidget* parent = nullptr);

    bool isModified() const { return m_modified; }
    QStatusBar* statusBar() const { return m_statusBar; }
    QWidget* body() const { return m_body; }

public slots:
    void setModified(bool modified = true);
    // Save button: saves and clears the flag; false when the window refused to save.
    bool save();
    // Cancel button: puts the fields back and clears the flag.
    void cancel();
    // Exit (the button, Alt+X, Ctrl+X): closes, asking first about unsaved changes.
    void exit();

signals:
    void modifiedChanged(bool modified);

protected:
    // The window's buttons; any may be null. Save and Cancel are wired to save() and cancel().
    void setEditButtons(QAbstractButton* saveButton, QAbstractButton* cancelButton,
                        QAbstractButton* newButton, QAbstractButton* deleteButton);
    // A control usable only while nothing is modified (the selection list).
    void addSelectionControl(QWidget* control);
    // Any change the clerk makes to this field sets the modified flag. Line edits, combo
    // boxes, check and radio buttons, multi-line texts and spin boxes are understood.
    void watch(QWidget* field);
    // Any change the clerk makes to a control of the form sets the modified flag.
    void watch(const FormBindingBase& form);

    // Writes the fields; false leaves everything as it is (the window has said why).
    virtual bool saveChanges() = 0;
    // Puts the fields back as they were stored.
    virtual void cancelChanges() = 0;
    // Enables and disables the buttons; windows with further rules extend it.
    virtual void updateActions();
    // Asked after "Save changes ?" saved on the way out: true keeps the window open.
    virtual bool keepOpenAfterSave() { return false; }
    // True while the window closes through Exit (the button, Alt+X, Ctrl+X).
    bool closingThroughExit() const { return m_throughExit; }

    void done(int result) override;

private:
    void escape();

    bool m_modified = false;
    bool m_throughExit = false;
    QWidget* m_body;
    QStatusBar* m_statusBar;
    QPointer<QAbstractButton> m_save, m_cancel, m_new, m_delete;
    QList<QPointer<QWidget>> m_selection;
};

} // namespace brl
