#pragma once

#include "store/Rows.h"
#include "toolkit/EditWindow.h"
#include "toolkit/FormBinding.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace brl {

class DataGrid;
class SqlGridModel;
class TDM1;
enum class TemplateField;

// "Inventory Templates": the series the vault keeps, in description order, with the fields of
// the one selected below the list. The fields edit that template; New adds one, Delete
// removes one no vault batch uses.
class TfrmTemplateEdit : public EditWindow {
    Q_OBJECT
public:
    explicit TfrmTemplateEdit(TDM1& dm, QWidget* parent = nullptr);

    DataGrid* templateGrid() const { return m_grid; }
    QLineEdit* field(const QString& name) const { return m_form.lineEdit(name); }
    QComboBox* invType() const { return m_type; }
    // The template shown (0 while a new one is entered).
    int currentTemplateId() const { return m_row.TemplateIdCode; }
    void selectTemplate(int templateId);

public slots:
    void newTemplate();
    void deleteTemplate();

protected:
    bool saveChanges() override;
    void cancelChanges() override;
    void updateActions() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool keepOpenAfterSave() override;

private:
    void saveClicked();
    // After a save: a new template asks "Add another new template ?"; true when the clerk
    // took another (New).
    bool offerAnother();
    void showSelected();
    void showRow();
    void refreshGrid(int templateId);
    QWidget* control(TemplateField field) const;

    TDM1& m_dm;
    FormBinding<TemplateRow> m_form;
    QComboBox* m_type;
    DataGrid* m_grid;
    SqlGridModel* m_rows;
    QPushButton* m_save = nullptr;
    TemplateRow m_row;          // the template shown, as stored (TemplateIdCode 0: a new one)
    bool m_savedNew = false;    // the last save stored a new template
};

} // namespace brl
