#pragma once

#include <QDialog>

class QStatusBar;

namespace brl {

class DataGrid;
class SqlGridModel;
class TDM1;

// "Dealers": the dealers in name order over the contacts of the current one. Edit/New (or a
// double click) opens the dealer edit window on the current dealer.
class TfrmDealerEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDealerEdit(TDM1& dm, QWidget* parent = nullptr);

    DataGrid* dealerGrid() const { return m_dealers; }
    DataGrid* contactGrid() const { return m_contacts; }
    // The dealer under the grid's cursor; 0 when there is none.
    int currentDealerId() const;
    void selectDealer(int dealerId);

public slots:
    void editDealer();

private:
    void showContacts();

    TDM1& m_dm;
    DataGrid* m_dealers;
    DataGrid* m_contacts;
    SqlGridModel* m_dealerRows;
    SqlGridModel* m_contactRows;
    QStatusBar* m_status;
    int m_contactsOf = -1;
};

} // namespace brl
