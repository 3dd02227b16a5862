#pragma once

#include "store/Rows.h"
#include "toolkit/EditWindow.h"

class QLineEdit;

namespace brl {

class DigitEdit;
class MaskedEdit;
class TDM1;

// "Agency Information": the vault's one profile row. Opens on the first row, or on a new one
// when there is none; a new row that was never typed into is not saved.
class TfrmAgencyEdit : public EditWindow {
    Q_OBJECT
public:
    explicit TfrmAgencyEdit(TDM1& dm, QWidget* parent = nullptr);

protected:
    bool saveChanges() override;
    void cancelChanges() override;

private:
    void showRow();

    TDM1& m_dm;
    AgencyRow m_row;
    QLineEdit* m_qelCode;
    QLineEdit* m_name;
    QLineEdit* m_address1;
    QLineEdit* m_address2;
    QLineEdit* m_city;
    QLineEdit* m_state;
    MaskedEdit* m_zip;
    DigitEdit* m_county;
    QLineEdit* m_contact;
    MaskedEdit* m_phone;
    MaskedEdit* m_fax;
    QLineEdit* m_email;
};

} // namespace brl
