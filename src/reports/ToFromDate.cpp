/*
 * Shows a modal dialog with From and To date fields, and AskReportDates turns its outcome into an
 * optional pair of dates. Edits in either field run fieldsChanged, which decides whether OK is
 * enabled. accept and reject check that state, and cancel also empties both fields. dates() must
 * therefore be read after exec returns, and it yields a pair only when the dialog closed through
 * accept with both dates valid.
 */
#include "reports/ToFromDate.h"

#include "toolkit/Edits.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/WindowKeys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brl {

TfrmToFromDate::TfrmToFromDate(QWidget* parent)
    : QDialog(parent), m_from(new DateEdit(this)), m_to(new DateEdit(this)),
      m_ok(new QPushButton(QStringLiteral("&OK"), this)),
      m_cancel(new QPushButton(QStringLiteral("&Cancel"), this)) {
    setWindowTitle(QStringLiteral("Report Date Ranges"));
    setObjectName(QStringLiteral("frmToFromDate"));
    m_from->setObjectName(QStringLiteral("FromDate"));
    m_to->setObjectName(QStringLiteral("ToDate"));
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    setHint(m_from, QStringLiteral("Enter the report starting date"));
    setHint(m_to, QStringLiteral("Enter the report ending date"));
    // OK is the default button and Cancel is kept from becoming one, so Enter in a date field goes
    // to OK.
    m_ok->setDefault(true);
    m_cancel->setAutoDefault(false);

    connect(m_ok, &QPushButton::clicked, this, &TfrmToFromDate::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TfrmToFromDate::cancel);
    connect(m_from, &QLineEdit::textChanged, this, &TfrmToFromDate::fieldsChanged);
    connect(m_to, &QLineEdit::textChanged, this, &TfrmToFromDate::fieldsChanged);

    auto* fromLabel = new QLabel(QStringLiteral("Enter From Date:"), this);
    auto* toLabel = new QLabel(QStringLiteral("Enter To Date:"), this);
    fromLabel->setBuddy(m_from);
    toLabel->setBuddy(m_to);
    auto* fields = new QGridLayout;
    fields->addWidget(fromLabel, 0, 0);
    fields->addWidget(m_from, 0, 1);
    fields->addWidget(toLabel, 1, 0);
    fields->addWidget(m_to, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // The dialog is fixed at its layout's size, but never narrower than 280 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
}

void TfrmToFromDate::fieldsChanged() {
    // Text of only spaces counts as empty, so a field holding "  " disables OK.
    const bool both = !m_from->text().trimmed().isEmpty() && !m_to->text().trimmed().isEmpty();
    m_ok->setEnabled(both);
    QPalette colours = m_from->palette();
    // Only the From field's colour is changed here; the To field keeps its palette.
    colours.setColor(QPalette::Base, both ? palette().color(QPalette::Button)
                                          : palette().color(QPalette::Base));
    m_from->setPalette(colours);
}

void TfrmToFromDate::accept() {
    // OK starts enabled before any edit, so OK on two empty fields is accepted. dates() then gives
    // nothing, because neither date is valid.
    if (!m_ok->isEnabled())
        return;
    // A text that is no date would otherwise run nothing without a word.
    for (DateEdit* edit : {m_from, m_to}) {
        // An empty field passes this check; only non-empty text that DateEdit cannot read as a
        // date keeps the dialog open.
        if (!edit->text().trimmed().isEmpty() && !edit->date().isValid()) {
            messageBoxes().warning(QStringLiteral("Enter the date as mm/dd/yyyy."));
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    QDialog::accept();
}

void TfrmToFromDate::reject() {
    // Esc and the window's close box: refused while OK is disabled.
    if (!m_ok->isEnabled())
        return;
    cancel();
}

// The fields are cleared before rejecting, so a later dates() call finds invalid dates as well as
// a rejected result.
void TfrmToFromDate::cancel() {
    m_from->clear();
    m_to->clear();
    QDialog::reject();
}

std::optional<std::pair<QDate, QDate>> TfrmToFromDate::dates() const {
    if (result() != QDialog::Accepted)
        return std::nullopt;
    const QDate from = m_from->date();
    const QDate to = m_to->date();
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    return std::make_pair(from, to);
}

std::optional<std::pair<QDate, QDate>> AskReportDates(QWidget* parent) {
    TfrmToFromDate dialog(parent);
    dialog.exec();
    return dialog.dates();
}

} // namespace brl
