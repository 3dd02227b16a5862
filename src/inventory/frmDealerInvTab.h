#pragma once

#include <QString>
#include <QWidget>

class QStatusBar;
class QTabWidget;

namespace brl {

class TDM1;
class TDlrAssignFra;
class TInvDlrFra;
class TPurchaseOrderFra;
class TVaultReturnFra;

// "Dealer Inventory": stock that has left the vault for dealers, in pages: a dealer's groups
// and items with their status changes ("Dealer List"), assignment without a host order
// ("Manual Assign"), the dealers' purchase orders ("Purchase Orders") and the items dealers
// returned to the vault ("Return List"). One dealer is current for every page; each change is
// one transaction of the inventory routines, stamped with `clerk`; items returned to the vault
// are reported in BRINVShip in `reportsDir`.
class TDealerInvTabFrm : public QWidget {
    Q_OBJECT
public:
    TDealerInvTabFrm(TDM1& dm, QString clerk, QString reportsDir, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {900, 560}; }

    // The dealer every page shows; 0 when there is none.
    int currentDealerId() const { return m_dealerId; }
    QTabWidget* pages() const { return m_pages; }
    QStatusBar* statusBar() const { return m_status; }
    TInvDlrFra* dealerList() const { return m_dealerList; }
    TDlrAssignFra* manualAssign() const { return m_manualAssign; }
    TPurchaseOrderFra* purchaseOrders() const { return m_purchaseOrders; }
    TVaultReturnFra* returnList() const { return m_returnList; }

public slots:
    // Reads the Return List again (after stock moved out of the returned items); a Return List
    // not shown now is read when its page is shown.
    void refreshReturnList();
    void exit();

private:
    // The pages in tab order.
    void createPages();
    void setDealer(int dealerId);
    void pageChanged(int index);
    void activated();

    TDM1& m_dm;
    QString m_clerk;
    QString m_reportsDir;
    QTabWidget* m_pages;
    QStatusBar* m_status;
    TInvDlrFra* m_dealerList = nullptr;
    TDlrAssignFra* m_manualAssign = nullptr;
    TPurchaseOrderFra* m_purchaseOrders = nullptr;
    TVaultReturnFra* m_returnList = nullptr;
    int m_dealerId = 0;
};

} // namespace brl
