#pragma once

#include "inventory/core/PurchaseOrders.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QProgressBar;
class QPushButton;
class QStatusBar;

namespace brl {

class DataGrid;
class SqlGridModel;
class TDM1;

// The "Purchase Orders" page of the dealer inventory window: the dealers' purchase orders with
// the lines of the current one; New Orders imports the host's order file, Process fills the
// selected orders from the vault, Vault Rtn fills one order from returned stock, Edit changes
// a line's quantity, Report previews the outstanding orders. Every change is stamped with
// `clerk`. Hints and the progress of Import and Process show in `statusBar` (when given; the
// page otherwise shows its progress along its own bottom edge).
class TPurchaseOrderFra : public QWidget {
    Q_OBJECT
public:
    TPurchaseOrderFra(TDM1& dm, QString clerk, QString reportsDir, QStatusBar* statusBar,
                      QWidget* parent = nullptr);

    DataGrid* orderGrid() const { return m_orders; }
    DataGrid* lineGrid() const { return m_lines; }
    SqlGridModel* orderRows() const { return m_orderRows; }
    SqlGridModel* lineRows() const { return m_lineRows; }
    QPushButton* button(const QString& objectName) const;
    QSize sizeHint() const override { return {900, 440}; }

    // The selected purchase orders in the order the clerk selected them.
    QList<PurchaseOrderKey> selectedOrders() const;
    // The order under the list's cursor, and the line under the line list's cursor (0: none).
    PurchaseOrderKey currentOrder() const;
    int currentLineId() const;

public slots:
    // Coming to the page: looks for the order file again and re-reads the order list.
    void pageShown();
    void newOrders();
    void report();
    void editQuantity();
    void process();
    void vaultReturn();

signals:
    // Process or Vault Rtn moved items to dealers.
    void stockMoved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reopenOrders();
    void orderChanged();
    void rereadLines();
    void updateButtons();
    // Runs long work with the page's meter; false when the clerk cancelled.
    bool runWithMeter(const QString& caption, const std::function<void(const Progress&)>& work,
                      const QList<QWidget*>& disable);
    void showFillOutcome(const OrderFillOutcome& outcome, const QString& complete);

    TDM1& m_dm;
    QString m_clerk;
    QString m_reportsDir;
    QPointer<QStatusBar> m_statusBar;
    DataGrid* m_orders;
    DataGrid* m_lines;
    SqlGridModel* m_orderRows;
    SqlGridModel* m_lineRows = nullptr;
    QPushButton* m_newOrders;
    QPushButton* m_report;
    QPushButton* m_edit;
    QPushButton* m_process;
    QPushButton* m_vaultRtn;
    QProgressBar* m_meter;
    QPushButton* m_cancel;
    int m_shownOrder = -1; // key of the order whose lines are shown
    bool m_keysInstalled = false;
};

} // namespace brl
