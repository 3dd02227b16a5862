/*
 * Builds the manual assignment page, where a dealer combo, a series grid filtered by an
 * All/Plates/Stickers radio group, a quantity spin box and an Order button send vault stock to the
 * chosen dealer. Choosing a view runs rebuildSeries, which swaps in a new series model and keeps
 * the series under the cursor when the new view still lists it. Order reads the current series and
 * dealer, checks that the series has stock, then hands the typed quantity to AssignToDealer and
 * shows the ranges it assigned. The Order button is enabled only while a dealer is chosen; it is
 * disabled while an order runs and restored by a scoped guard on every way out.
 */
#include "inventory/fraDlrAssign.h"

#include "inventory/core/Assignment.h"
#include "inventory/DealerCombo.h"
#include "inventory/core/DealerQueries.h"
#include "inventory/GridCursor.h"
#include "store/DM1.h"
#include "toolkit/ActOnce.h"
#include "toolkit/DataGrid.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/WindowKeys.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace brl {

using namespace grids;

namespace {

// Upper bound of the quantity box; order's guard puts the maximum back to this value on every
// exit.
constexpr int QuantityCeiling = 999;

// Maps the checked button id to a series filter; ids follow the caption order of the constructor,
// and any other id (-1 when nothing is checked) gives All.
SeriesChoice choiceOf(int view) {
    switch (view) {
    case 1:
        return SeriesChoice::Plates;
    case 2:
        return SeriesChoice::Stickers;
    default:
        return SeriesChoice::All;
    }
}

} // namespace

TDlrAssignFra::TDlrAssignFra(TDM1& dm, QString clerk, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_clerk(std::move(clerk)), m_dealer(new DealerCombo(dm, this)),
      m_series(new DataGrid(this)), m_view(new QButtonGroup(this)),
      m_quantity(new QSpinBox(this)), m_order(nullptr),
      m_assigned(new QLabel(this)) {
    setObjectName(QStringLiteral("DlrAssignFra"));
    m_dealer->setObjectName(QStringLiteral("DealerCombo"));
    m_series->setObjectName(QStringLiteral("SeriesGrid"));
    setHint(m_series, QStringLiteral("Select inventory type"));

    auto* viewBox = new QGroupBox(QStringLiteral("Select Inventory View"), this);
    viewBox->setObjectName(QStringLiteral("InventoryView"));
    auto* views = new QGridLayout(viewBox);
    const QStringList captions{QStringLiteral("All"), QStringLiteral("Plates"),
                               QStringLiteral("Stickers")};
    // Each button's id is its caption index, which is what choiceOf expects; two per row, so All
    // sits at (0,0), Plates at (0,1) and Stickers at (1,0).
    for (int i = 0; i < captions.size(); ++i) {
        auto* choice = new QRadioButton(captions[i], viewBox);
        choice->setObjectName(captions[i] + QStringLiteral("View"));
        m_view->addButton(choice, i);
        views->addWidget(choice, i / 2, i % 2);
    }
    // Starts on All so the first rebuildSeries reads every series.
    m_view->button(0)->setChecked(true);

    auto* orderBox = new QGroupBox(QStringLiteral(" New Inventory Order "), this);
    m_quantity->setObjectName(QStringLiteral("QuantityEdit"));
    // The lower bound of 1 means order never asks for zero units.
    m_quantity->setRange(1, QuantityCeiling);
    m_quantity->setValue(1);
    setHint(m_quantity, QStringLiteral("Use up & down arrows to change order quantity"));
    m_order = makeButton(QStringLiteral("&Order"), QStringLiteral("Click to reserve inventory"),
                         this);
    m_order->setObjectName(QStringLiteral("OrderButton"));
    auto* quantityLabel = buddyLabel(QStringLiteral("&Quantity"), m_quantity);
    auto* orderLayout = new QHBoxLayout(orderBox);
    orderLayout->addWidget(quantityLabel);
    orderLayout->addWidget(m_quantity);
    orderLayout->addWidget(new QLabel(QStringLiteral("(units)"), orderBox));
    orderLayout->addSpacing(12);
    orderLayout->addWidget(m_order);
    orderLayout->addStretch();

    auto* assignedBox = new QGroupBox(QStringLiteral(" Series Assigned "), this);
    m_assigned->setObjectName(QStringLiteral("SeriesAssigned"));
    m_assigned->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* assignedLayout = new QHBoxLayout(assignedBox);
    assignedLayout->addWidget(m_assigned);

    // A new dealer can enable Order before the choice is passed on to the window.
    connect(m_dealer, &DealerCombo::dealerChosen, this, [this](int dealerId) {
        updateButtons();
        emit dealerChosen(dealerId);
    });
    connect(m_view, &QButtonGroup::idClicked, this, [this] { rebuildSeries(); });
    ActOnce::connect(m_order, this, &TDlrAssignFra::order);

    auto* dealerLabel = buddyLabel(QStringLiteral("&Dealership:"), m_dealer);
    auto* top = new QHBoxLayout;
    top->addWidget(dealerLabel);
    top->addWidget(m_dealer);
    top->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(viewBox);
    right->addWidget(orderBox);
    right->addWidget(assignedBox);
    right->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(m_series, 1);
    body->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);
    setTabOrder(m_dealer, m_series);
    setTabOrder(m_series, m_view->button(0));
    setTabOrder(m_view->button(0), m_quantity);
    setTabOrder(m_quantity, m_order);

    // Here m_seriesRows is still null, so currentTemplateId gives 0 and nothing is kept.
    rebuildSeries();
    updateButtons();
}

void TDlrAssignFra::showDealer(int dealerId) {
    if (m_dealer->dealerId() != dealerId)
        m_dealer->showDealer(dealerId);
    updateButtons();
}

int TDlrAssignFra::dealerId() const { return m_dealer->dealerId(); }

int TDlrAssignFra::currentTemplateId() const {
    // Null before the first rebuild, which gives 0.
    return m_seriesRows ? keyOfCurrent(m_series, m_seriesRows) : 0;
}

void TDlrAssignFra::chooseView(int view) {
    if (QAbstractButton* button = m_view->button(view)) {
        button->setChecked(true);
        rebuildSeries();
    }
}

bool TDlrAssignFra::selectSeries(int templateId) {
    // A templateId of 0 or less skips the lookup, so during the first rebuild this returns false.
    const int row = templateId > 0 ? m_seriesRows->rowOfKey(templateId) : -1;
    if (row < 0)
        return false;
    m_series->moveCursor(row, true);
    return true;
}

void TDlrAssignFra::rebuildSeries() {
    // Taken from the old model, before it is replaced.
    const int keep = currentTemplateId();
    const QList<GridColumn> columns{
        GridColumn{QStringLiteral("IvDescription"), QStringLiteral("IvDescription"), 35, true, {}}};
    auto* rows = new SqlGridModel(SeriesView(m_dm, choiceOf(m_view->checkedId())), columns, this);
    // The grid is moved to the new model before the old one is scheduled for deletion, and the
    // deletion waits for the event loop.
    SqlGridModel* old = m_seriesRows;
    m_seriesRows = rows;
    setUpGrid(m_series, m_seriesRows, "SeriesGrid");
    if (old)
        old->deleteLater();
    m_seriesRows->readFirstRows();
    // When the kept series is not in the new view (a sticker series after switching to Plates),
    // the cursor goes to the first row; an empty list leaves no cursor.
    if (!selectSeries(keep) && m_seriesRows->rowCount() > 0)
        m_series->moveCursor(0, true);
    updateButtons();
}

// Order is usable only with a dealer above 0.
void TDlrAssignFra::updateButtons() { m_order->setEnabled(dealerId() > 0); }

void TDlrAssignFra::order() {
    const int dealerId = this->dealerId();
    // Returns before disabling Order, so no restoring is needed on this path.
    if (dealerId == 0)
        return;
    m_order->setEnabled(false);
    // Order comes back, and the quantity's ceiling too, however the assignment ends.
    struct Restore {
        TDlrAssignFra* page;
        ~Restore() {
            page->m_quantity->setMaximum(QuantityCeiling);
            page->updateButtons();
        }
    } restore{this};

    // With no series row for the cursor (for example an empty grid) nothing is assigned.
    const std::optional<TemplateRow> series = m_dm.templateRow(currentTemplateId());
    if (!series) {
        messageBoxes().error(QStringLiteral("Can't locate inventory"));
        return;
    }
    const std::optional<DealerRow> dealer = DealerById(m_dm.connection(), dealerId);
    // An unknown dealer ends the order silently; the guard still re-enables Order.
    if (!dealer)
        return;
    // A series with no available stock is reported and the focus goes back to the series grid.
    const FirstAvailable first = FirstAvailableSerial(m_dm.connection(), *series);
    if (first.available < 1) {
        messageBoxes().information(QStringLiteral("No inventory available\n\n") +
                                   series->IvDescription);
        m_series->setFocus();
        return;
    }
    // The field keeps the typed quantity while the refusal names it; only then is it set to
    // what can be assigned.
    const int quantity = m_quantity->value();
    const AssignmentOutcome outcome =
        AssignToDealer(m_dm, AssignmentParties{*series, *dealer, m_clerk}, true, quantity, nullptr);
    if (!outcome.refusal.isEmpty()) {
        // A refusal that carries an adjusted quantity is shown as an error and that quantity is
        // put into the box; any other refusal is only informational.
        if (outcome.adjustedQuantity) {
            messageBoxes().error(outcome.refusal);
            m_quantity->setValue(*outcome.adjustedQuantity);
        } else {
            messageBoxes().information(outcome.refusal);
        }
        return;
    }
    // One range per group: a hole in the batch shows as two ranges.
    m_assigned->setText(outcome.ranges.size() == 1
                            ? outcome.beginning + QStringLiteral(" - ") + outcome.ending
                            : outcome.ranges.join(QStringLiteral(", ")));
    // The window reacts by showing this dealer and reading its Dealer List again.
    emit assigned(dealerId);
}

} // namespace brl
