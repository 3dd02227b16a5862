/*
 * Shows one item read-only in Detail View, with its fields taken from ItemDetailOf. Each field is
 * a read-only line edit whose object name is its caption, which lets fieldText find it later. An
 * item that is not found shows a default ItemDetail, with every field empty.
 */
#include "inventory/BR_EdtDtl.h"

#include "inventory/core/DealerQueries.h"
#include "toolkit/Help.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/WindowKeys.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brl {

namespace {

constexpr int DetailViewHelp = 613;

} // namespace

TfrmEditDetail::TfrmEditDetail(TDM1& dm, int detailId, int groupId, int dealerId,
                               QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Detail View"));
    setObjectName(QStringLiteral("frmEditDetail"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // A missing item falls back to ItemDetail's defaults instead of failing.
    const ItemDetail detail = ItemDetailOf(dm, detailId, groupId, dealerId).value_or(ItemDetail{});

    auto* fields = new QFormLayout;
    // The minimum width is chars times the width of 'M', e.g. 8 for Serial; the label is the
    // edit's buddy.
    const auto add = [&](QFormLayout* form, const QString& caption, const QString& text,
                         int chars) {
        QLineEdit* edit = addField(caption, text);
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('M')) * chars);
        form->addRow(buddyLabel(caption + QLatin1Char(':'), edit), edit);
    };
    add(fields, QStringLiteral("Series"), detail.series, 20);
    add(fields, QStringLiteral("Serial"), detail.serial, 8);
    add(fields, QStringLiteral("Dealer"), detail.dealer, 20);
    add(fields, QStringLiteral("Status"), detail.status, 10);
    add(fields, QStringLiteral("Police Report No"), detail.policeReport, 8);
    add(fields, QStringLiteral("Reason code"), detail.reasonCode, 2);

    auto* datesBox = new QGroupBox(QStringLiteral(" Activity Dates "), this);
    auto* dates = new QFormLayout(datesBox);
    add(dates, QStringLiteral("Issued"), detail.issued, 7);
    add(dates, QStringLiteral("Assigned"), detail.assigned, 7);
    add(dates, QStringLiteral("Received"), detail.received, 7);
    add(dates, QStringLiteral("Modified"), detail.modified, 7);
    add(dates, QStringLiteral("Clerk"), detail.clerk, 7);

    auto* help = makeButton(QStringLiteral("&Help"), QStringLiteral("Display help information"), this);
    auto* exitButton = makeButton(QStringLiteral("E&xit"), QStringLiteral("Close this screen"), this);
    help->setObjectName(QStringLiteral("HelpButton"));
    exitButton->setObjectName(QStringLiteral("ExitButton"));
    exitButton->setDefault(true);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(DetailViewHelp, this); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::accept);
    // WindowKeys is given reject and accept as the two actions it can trigger.
    new WindowKeys(this, [this] { reject(); }, [this] { accept(); });

    auto* body = new QHBoxLayout;
    body->addLayout(fields);
    body->addWidget(datesBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(exitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    exitButton->setFocus();
}

QLineEdit* TfrmEditDetail::addField(const QString& caption, const QString& text) {
    auto* edit = new QLineEdit(text, this);
    edit->setReadOnly(true);
    // fieldText looks fields up by this name, so each caption must be unique in the window.
    edit->setObjectName(caption);
    // With the cursor at 0, long text shows from its start.
    edit->setCursorPosition(0);
    return edit;
}

QString TfrmEditDetail::fieldText(const QString& caption) const {
    // findChild searches recursively, so the date fields inside the group box are found as well.
    const auto* edit = findChild<QLineEdit*>(caption);
    return edit ? edit->text() : QString();
}

} // namespace brl
