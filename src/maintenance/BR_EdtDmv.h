#pragma once

#include "store/Rows.h"
#include "toolkit/EditWindow.h"
#include "toolkit/FormBinding.h"

namespace brl {

class TDM1;

// "DMV Information": the address of the DMV office that returned stock goes to. Edits the
// first row, or a new one when there is none.
class TfrmDmvEdit : public EditWindow {
    Q_OBJECT
public:
    explicit TfrmDmvEdit(TDM1& dm, QWidget* parent = nullptr);

protected:
    bool saveChanges() override;
    void cancelChanges() override;

private:
    void showRow();

    TDM1& m_dm;
    DMVRow m_row;
    FormBinding<DMVRow> m_form;
};

} // namespace brl
