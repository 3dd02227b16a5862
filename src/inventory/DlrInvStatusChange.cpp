/*
 * Turns a list of status texts into a modal radio-button choice and reports the chosen line by its
 * position. SelectStatus builds the dialog on the stack, runs exec and only then reads chosenLine,
 * which needs both Ok and a checked button.
 */
#include "inventory/DlrInvStatusChange.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace brl {

TfrmStatusSelect::TfrmStatusSelect(const QStringList& lines, QWidget* parent)
    : QDialog(parent), m_group(new QButtonGroup(this)),
      m_ok(new QPushButton(QStringLiteral("Ok"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Select status"));
    setObjectName(QStringLiteral("frmStatusSelect"));

    auto* box = new QGroupBox(QStringLiteral("New status"), this);
    auto* boxLayout = new QVBoxLayout(box);
    for (int i = 0; i < lines.size(); ++i) {
        auto* line = new QRadioButton(lines[i], box);
        // The button's id is its index in lines, so checkedId maps straight back to the caller's
        // list.
        m_group->addButton(line, i);
        boxLayout->addWidget(line);
        m_lines.append(line);
    }

    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_ok->setAutoDefault(false);
    m_cancel->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
    // Fixed at the layout's size, never narrower than 220 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(220, 0)));
}

std::optional<int> TfrmStatusSelect::chosenLine() const {
    const int chosen = m_group->checkedId();
    // checkedId is -1 when no line is checked, so Ok with nothing chosen also gives nothing.
    if (result() != QDialog::Accepted || chosen < 0)
        return std::nullopt;
    return chosen;
}

std::optional<int> SelectStatus(QWidget* parent, const QStringList& lines) {
    TfrmStatusSelect dialog(lines, parent);
    dialog.exec();
    return dialog.chosenLine();
}

} // namespace brl
