#pragma once

#include "toolkit/RecordEditWindow.h"
#include "store/Rows.h"
#include "toolkit/FormBinding.h"

class QLineEdit;

namespace brl {

class TDM1;

// The contact persons of one dealer, one at a time with previous and next; captioned with the
// dealer's name.
class TfrmContactEdit : public RecordEditWindow {
    Q_OBJECT
public:
    TfrmContactEdit(TDM1& dm, int dealerId, const QString& dealerName, QWidget* parent = nullptr);

    int currentContactId() const { return m_row.ContactIdCode; }
    QLineEdit* field(const QString& name) const { return m_form.lineEdit(name); }

protected:
    QList<int> recordKeys() override;
    void showRecord(int key) override;
    void showNewRecord(bool fromCurrent) override;
    int shownKey() const override { return m_row.ContactIdCode; }
    bool storeRecord() override;
    bool confirmDelete() override;
    void removeRecord() override;
    void redisplay() override;

private:
    TDM1& m_dm;
    int m_dealerId;
    ContactRow m_row;
    FormBinding<ContactRow> m_form;
};

} // namespace brl
