#include "inventory/frmDealerInvTab.h"

#include "inventory/DealerCombo.h"
#include "inventory/fraDlrAssign.h"
#include "inventory/fraInv_Dlr.h"
#include "inventory/PurchaseOrderFra.h"
#include "inventory/fraVaultReturn.h"
#include "toolkit/ChildWindow.h"
#include "toolkit/Help.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/WindowKeys.h"

#include <QAbstractItemView>
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace brl {

namespace {

constexpr int DealerInventoryHelp = 1205;

// Enter moves the focus to the next control inside a child window of the frame (buttons and
// lists keep their own Enter).
class EnterMovesOn final : public QObject {
public:
    explicit EnterMovesOn(QWidget* window) : QObject(window), m_window(window) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !m_window->isAncestorOf(widget) || !widget->hasFocus())
            return false;
        const auto& key = static_cast<QKeyEvent&>(*event);
        const bool enter = (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
                           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!enter || qobject_cast<QAbstractButton*>(widget) ||
            qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
            return false;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &tab);
        return true;
    }

private:
    QWidget* m_window;
};

// Ctrl+Tab belongs to the frame (it moves between its windows), so the pages turn with
// Ctrl+PgDn and Ctrl+PgUp wherever the focus is in this window.
class PageTurnKeys final : public QObject {
public:
    PageTurnKeys(QWidget* window, QTabWidget* pages) : QObject(window), m_window(window), m_pages(pages) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !m_window->isAncestorOf(widget))
            return false;
        const auto& key = static_cast<QKeyEvent&>(*event);
        if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
            return false;
        int step = 0;
        if (key.key() == Qt::Key_PageDown)
            step = 1;
        else if (key.key() == Qt::Key_PageUp)
            step = -1;
        if (step == 0 || m_pages->count() == 0)
            return false;
        const int count = m_pages->count();
        m_pages->setCurrentIndex((m_pages->currentIndex() + step + count) % count);
        return true;
    }

private:
    QWidget* m_window;
    QTabWidget* m_pages;
};

} // namespace

TDealerInvTabFrm::TDealerInvTabFrm(TDM1& dm, QString clerk, QString reportsDir, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_clerk(std::move(clerk)), m_reportsDir(std::move(reportsDir)),
      m_pages(new QTabWidget(this)), m_status(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("Dealer Inventory"));
    setObjectName(QStringLiteral("DealerInvTabFrm"));
    resize(sizeHint());
    m_pages->setObjectName(QStringLiteral("PageControl"));

    auto* help = makeButton(QStringLiteral("&Help"), QStringLiteral("Display help information"), this);
    auto* exitButton = makeButton(QStringLiteral("E&xit"), QStringLiteral("Close this screen"), this);
    help->setObjectName(QStringLiteral("HelpButton"));
    exitButton->setObjectName(QStringLiteral("ExitButton"));
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(DealerInventoryHelp, this); });
    connect(exitButton, &QPushButton::clicked, this, &TDealerInvTabFrm::exit);

    createPages();

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(help);
    top->addWidget(exitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_status);
    // Alt+X is Exit's mnemonic; inside the frame Alt+D, Alt+O... press this window's buttons.
    new ChildMnemonics(this);
    new StatusHints(this, m_status);
    new EnterMovesOn(this);
    new ActivationWatch(this, [this] { activated(); });
    new PageTurnKeys(this, m_pages);

    // The first dealer by name is current; the Dealer List shows first.
    SqlGridModel* dealers = m_dealerList->dealerCombo()->rows();
    setDealer(dealers->rowCount() > 0 ? dealers->keyAt(0) : 0);
    m_pages->setCurrentWidget(m_dealerList);
    connect(m_pages, &QTabWidget::currentChanged, this, &TDealerInvTabFrm::pageChanged);
    m_dealerList->dealerCombo()->setFocus();
}

void TDealerInvTabFrm::createPages() {
    m_dealerList = new TInvDlrFra(m_dm, m_clerk, m_reportsDir, m_pages);
    m_manualAssign = new TDlrAssignFra(m_dm, m_clerk, m_pages);
    m_purchaseOrders = new TPurchaseOrderFra(m_dm, m_clerk, m_reportsDir, m_status, m_pages);
    m_returnList = new TVaultReturnFra(m_dm, m_pages);
    m_pages->addTab(m_dealerList, QStringLiteral("Dealer List"));
    m_pages->addTab(m_manualAssign, QStringLiteral("Manual Assign"));
    m_pages->addTab(m_purchaseOrders, QStringLiteral("Purchase Orders"));
    m_pages->addTab(m_returnList, QStringLiteral("Return List"));

    connect(m_dealerList, &TInvDlrFra::dealerChosen, this, &TDealerInvTabFrm::setDealer);
    connect(m_manualAssign, &TDlrAssignFra::dealerChosen, this, &TDealerInvTabFrm::setDealer);
    connect(m_dealerList, &TInvDlrFra::itemsChanged, this, &TDealerInvTabFrm::refreshReturnList);
    // Filling orders moves stock: from the vault to dealers, or out of the returned items.
    connect(m_purchaseOrders, &TPurchaseOrderFra::stockMoved, this, [this] {
        m_dealerList->reread();
        refreshReturnList();
    });
    connect(m_manualAssign, &TDlrAssignFra::assigned, this, [this](int dealerId) {
        // The new group shows on the Dealer List.
        setDealer(dealerId);
        m_dealerList->reread();
    });
}

void TDealerInvTabFrm::setDealer(int dealerId) {
    m_dealerId = dealerId;
    if (m_pages->currentWidget() == m_manualAssign)
        m_manualAssign->showDealer(dealerId);
    else
        m_dealerList->showDealer(dealerId);
}

void TDealerInvTabFrm::pageChanged(int) {
    QWidget* page = m_pages->currentWidget();
    if (page == m_dealerList)
        m_dealerList->showDealer(m_dealerId);
    else if (page == m_manualAssign)
        m_manualAssign->showDealer(m_dealerId);
    else if (page == m_purchaseOrders)
        m_purchaseOrders->pageShown();
    refreshReturnList();
}

void TDealerInvTabFrm::refreshReturnList() {
    // The returned items are looked for among every item on file: read when the page is seen
    // (every change of page to it reads them again), not for pages that do not show them.
    if (m_pages->currentWidget() == m_returnList)
        m_returnList->refresh();
}

void TDealerInvTabFrm::activated() { m_manualAssign->rebuildSeries(); }

void TDealerInvTabFrm::exit() { closeChildWindow(this); }

} // namespace brl
