#pragma once

#include <QString>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;
class QSpinBox;

namespace brl {

class DataGrid;
class DealerCombo;
class SqlGridModel;
class TDM1;

// "Manual Assign" page of the dealer inventory window: stock of a chosen series goes to the
// current dealer without a host order, one transaction per Order.
class TDlrAssignFra : public QWidget {
    Q_OBJECT
public:
    TDlrAssignFra(TDM1& dm, QString clerk, QWidget* parent = nullptr);

    void showDealer(int dealerId);
    int dealerId() const;
    // Reads the series list again for the chosen view, keeping the series under the cursor.
    void rebuildSeries();
    // "All" 0, "Plates" 1, "Stickers" 2.
    void chooseView(int view);
    int currentTemplateId() const;
    bool selectSeries(int templateId);

    DealerCombo* dealerCombo() const { return m_dealer; }
    DataGrid* seriesGrid() const { return m_series; }
    SqlGridModel* seriesRows() const { return m_seriesRows; }
    QSpinBox* quantity() const { return m_quantity; }
    QPushButton* orderButton() const { return m_order; }
    QLabel* assignedLabel() const { return m_assigned; }

public slots:
    void order();

signals:
    void dealerChosen(int dealerId);
    // Stock went to a dealer (the dealer list shows the new group).
    void assigned(int dealerId);

private:
    void updateButtons();

    TDM1& m_dm;
    QString m_clerk;
    DealerCombo* m_dealer;
    DataGrid* m_series;
    SqlGridModel* m_seriesRows = nullptr;
    QButtonGroup* m_view;
    QSpinBox* m_quantity;
    QPushButton* m_order;
    QLabel* m_assigned;
};

} // namespace brl
