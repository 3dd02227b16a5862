#pragma once

#include "toolkit/RecordEditWindow.h"
#include "store/Rows.h"
#include "toolkit/FormBinding.h"

class QLineEdit;
class QPushButton;

namespace brl {

class TDM1;

// "Dealer Edit": one dealer at a time, with previous and next through the dealers in name
// order, New, Delete and the dealer's contacts.
class TfrmDlrEdit : public RecordEditWindow {
    Q_OBJECT
public:
    // Opens on the dealer with this id; on the first dealer when there is none such, and on a
    // new dealer when the table is empty.
    TfrmDlrEdit(TDM1& dm, int dealerId, QWidget* parent = nullptr);

    // The dealer shown (0 while a new one is being entered).
    int currentDealerId() const { return m_row.DealerIdCode; }
    QLineEdit* field(const QString& name) const { return m_form.lineEdit(name); }

public slots:
    void showContacts();

protected:
    QList<int> recordKeys() override;
    void showRecord(int key) override;
    void showNewRecord(bool fromCurrent) override;
    int shownKey() const override { return m_row.DealerIdCode; }
    bool storeRecord() override;
    bool confirmDelete() override;
    void removeRecord() override;
    void redisplay() override;
    void updateActions() override;

private:
    TDM1& m_dm;
    DealerRow m_row;
    FormBinding<DealerRow> m_form;
    QPushButton* m_contacts = nullptr;
};

} // namespace brl
