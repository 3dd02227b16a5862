/*
 * Asks for a purchase order line's new quantity in a modal dialog: a heading, the line as
 * "(quantity) description", and a spin box preset to the current quantity. ask runs it on the
 * stack and reads quantity only after OK, so a cancelled dialog never yields a number.
 */
#include "inventory/EditPoQty.h"

#include "inventory/core/PurchaseOrders.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace brl {

TfrmEditPoQty::TfrmEditPoQty(const QString& dealerName, int orderQty, const QString& description,
                             QWidget* parent)
    : QDialog(parent), m_changeTo(new QSpinBox(this)) {
    setObjectName(QStringLiteral("frmEditPoQty"));
    setWindowTitle(dealerName);

    auto* heading = new QLabel(QStringLiteral("Change Purchase Order Quantity"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // Plain text, so a description with markup characters shows as typed; orderQty 12 and "Plates"
    // read "(12) Plates".
    auto* line = new QLabel(QStringLiteral("(%1) %2").arg(orderQty).arg(description), this);
    line->setObjectName(QStringLiteral("LineLabel"));
    line->setTextFormat(Qt::PlainText);

    m_changeTo->setObjectName(QStringLiteral("ChangeToEdit"));
    // setValue below is held within this range, so a current quantity outside it shows as the
    // nearer bound.
    m_changeTo->setRange(MinOrderQuantity, MaxOrderQuantity);
    m_changeTo->setSingleStep(1);
    m_changeTo->setValue(orderQty);
    m_changeTo->setAccelerated(true);
    // Room for eight digits in the dialog's font.
    m_changeTo->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8);
    auto* changeToLabel = new QLabel(QStringLiteral("&Change to"), this);
    changeToLabel->setBuddy(m_changeTo);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // Enter accepts the typed quantity.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* field = new QFormLayout;
    field->addRow(changeToLabel, m_changeTo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(line);
    layout->addLayout(field);
    layout->addWidget(buttons);
    // The dialog takes its layout's size and can't be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_changeTo->setFocus();
    // All selected, so typing replaces the current quantity rather than adding to it.
    m_changeTo->selectAll();
}

int TfrmEditPoQty::quantity() const {
    // The spin box keeps its last number while the field is empty; empty means 0 here.
    const QString typed = m_changeTo->cleanText();
    // cleanText drops prefix, suffix and spaces; "" gives 0, "250" gives 250.
    return typed.isEmpty() ? 0 : typed.toInt();
}

std::optional<int> TfrmEditPoQty::ask(const QString& dealerName, int orderQty,
                                      const QString& description, QWidget* parent) {
    TfrmEditPoQty dialog(dealerName, orderQty, description, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.quantity();
}

} // namespace brl
