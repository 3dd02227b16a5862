#pragma once

#include <QDialog>

class QPushButton;
class QStatusBar;

namespace brl {

class DataGrid;
class SqlGridModel;
class TDM1;

// The history of one item under the caption the opener gives ("Inventory History - " + serial
// + " " + series): when, where ("Vault" or the dealer), the status it got and the clerk. Print
// sends the item history report straight to the printer under the same caption. The dealer
// name lookup is open while the window lives.
class TfrmHistoryDtl : public QDialog {
    Q_OBJECT
public:
    TfrmHistoryDtl(TDM1& dm, int detailId, const QString& caption, QWidget* parent = nullptr);
    ~TfrmHistoryDtl() override;

    DataGrid* grid() const { return m_grid; }
    SqlGridModel* rows() const { return m_rows; }
    QPushButton* printButton() const { return m_print; }

public slots:
    void print();

private:
    TDM1& m_dm;
    int m_detailId;
    DataGrid* m_grid;
    SqlGridModel* m_rows;
    QPushButton* m_print;
    QStatusBar* m_status;
};

} // namespace brl
