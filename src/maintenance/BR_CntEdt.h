#pragma once

#include "store/Rows.h"
#include "toolkit/EditWindow.h"

#include <QList>
#include <QMap>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace brl {

class TDM1;

// The contact persons of one dealer, one at a time with previous and next; captioned with the
// dealer's name.
class TfrmContactEdit : public EditWindow {
    Q_OBJECT
public:
    TfrmContactEdit(TDM1& dm, int dealerId, const QString& dealerName, QWidget* parent = nullptr);

    int currentContactId() const { return m_row.ContactIdCode; }
    QLineEdit* field(const QString& name) const { return m_fields.value(name); }

public slots:
    void newContact();
    void deleteContact();
    void previous();
    void next();

protected:
    bool saveChanges() override;
    void cancelChanges() override;
    void updateActions() override;

private:
    void reloadOrder();
    void showContact(int index);
    void showRow();
    ContactRow rowFromFields() const;

    TDM1& m_dm;
    int m_dealerId;
    QList<int> m_order;  // contact ids of the dealer
    int m_index = -1;    // -1 while a new contact is entered
    int m_returnTo = -1; // where Cancel goes back to after New
    ContactRow m_row;
    QMap<QString, QLineEdit*> m_fields;
    QPushButton* m_delete = nullptr;
    QToolButton* m_previous;
    QToolButton* m_next;
};

} // namespace brl
