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

// "Dealer Edit": one dealer at a time, with previous and next through the dealers in name
// order, New, Delete and the dealer's contacts.
class TfrmDlrEdit : public EditWindow {
    Q_OBJECT
public:
    // Opens on the dealer with this id; on the first dealer when there is none such, and on a
    // new dealer when the table is empty.
    TfrmDlrEdit(TDM1& dm, int dealerId, QWidget* parent = nullptr);

    // The dealer shown (0 while a new one is being entered).
    int currentDealerId() const { return m_row.DealerIdCode; }
    QLineEdit* field(const QString& name) const { return m_fields.value(name); }

public slots:
    void newDealer();
    void deleteDealer();
    void showContacts();
    void previous();
    void next();

protected:
    bool saveChanges() override;
    void cancelChanges() override;
    void updateActions() override;

private:
    void reloadOrder();
    void showDealer(int index);
    void showRow();
    DealerRow rowFromFields() const;

    TDM1& m_dm;
    QList<int> m_order; // dealer ids in name order
    int m_index = -1;   // position of the dealer shown in m_order; -1 for a new dealer
    int m_returnTo = -1; // where Cancel goes back to after New
    DealerRow m_row;
    QMap<QString, QLineEdit*> m_fields;
    QPushButton* m_contacts;
    QPushButton* m_delete = nullptr;
    QToolButton* m_previous;
    QToolButton* m_next;
};

} // namespace brl
