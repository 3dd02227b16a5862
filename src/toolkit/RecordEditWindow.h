#pragma once

#include "toolkit/EditWindow.h"

#include <QList>
#include <QPointer>

class QBoxLayout;
class QPushButton;
class QToolButton;

namespace brl {

// An edit window that steps through stored rows with previous and next, adds rows and deletes
// them (dealers, contacts). It keeps the keys in their order and which one is shown; the
// window says how to read, show, store and delete one row.
class RecordEditWindow : public EditWindow {
    Q_OBJECT
public:
    using EditWindow::EditWindow;

public slots:
    void newRecord();
    void deleteRecord();
    void previous();
    void next();

protected:
    // Previous and next buttons, in a row the window places.
    QBoxLayout* makeNavigator(const QString& previousHint, const QString& nextHint);
    void setDeleteButton(QPushButton* button) { m_delete = button; }
    // Shows the row with this key, else the first; with no rows at all a new row, stored only
    // once it is typed into. The window calls it once its controls exist.
    void start(int key);

    // The keys of the rows in the order the window steps through them.
    virtual QList<int> recordKeys() = 0;
    // Reads the stored row and shows it.
    virtual void showRecord(int key) = 0;
    // Shows a fresh row; `fromCurrent`: New pressed while a stored row was shown.
    virtual void showNewRecord(bool fromCurrent) = 0;
    // The key of the row shown; 0 while it is new.
    virtual int shownKey() const = 0;
    // Checks and stores the fields; false when refused (the window has said why).
    virtual bool storeRecord() = 0;
    // Asks, or refuses; true when the shown row may go.
    virtual bool confirmDelete() = 0;
    virtual void removeRecord() = 0;
    // Shows the row as it was read, dropping the typing.
    virtual void redisplay() = 0;

    bool saveChanges() override;
    void cancelChanges() override;
    void updateActions() override;

private:
    void showAt(int index);
    void showEmpty();

    QList<int> m_keys;
    int m_index = -1;    // the row shown in m_keys; -1 while a new row is entered
    int m_returnTo = -1; // where Cancel goes back to after New
    QPointer<QToolButton> m_previous, m_next;
    QPointer<QPushButton> m_delete;
};

} // namespace brl
