#pragma once

#include "store/Rows.h"
#include "toolkit/EditWindow.h"
#include "toolkit/FormBinding.h"

namespace brl {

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
    FormBinding<AgencyRow> m_form;
};

} // namespace brl
