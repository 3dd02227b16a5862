/*
 * Small builders the profile windows share: sizing a line edit, adding label-and-field rows to a
 * grid, buddy labels, hinted buttons and the Save, Cancel, Help and Exit column. addProfileButtons
 * connects only Help and Exit, and returns Save and Cancel unconnected for the window to hook to
 * its own saving.
 */
#include "maintenance/ProfileForm.h"

#include "shell/Help.h"
#include "toolkit/EditWindow.h"
#include "toolkit/WindowKeys.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace brl {

// The width is three quarters of the text made of `chars` capital Ms, plus 16 pixels. Example: 10
// chars with a 12-pixel M give 120 * 3 / 4 + 16 = 106 pixels. maxLength is set on its own, so a
// field may take more characters than it shows.
void fitField(QLineEdit* field, int chars, int maxLength) {
    field->setMaxLength(maxLength);
    const QFontMetrics metrics(field->font());
    // Capitals are the widest letters a clerk types here.
    field->setFixedWidth(metrics.horizontalAdvance(QString(chars, QLatin1Char('M'))) * 3 / 4 + 16);
}

int addFieldRow(QGridLayout* grid, const QString& label, QWidget* field) {
    return addFieldRow(grid, label, {field});
}

int addFieldRow(QGridLayout* grid, const QString& label, std::initializer_list<QWidget*> fields) {
    // Each call uses the row the grid reports as its current row count.
    const int row = grid->rowCount();
    // The label's buddy is the first field, so the list must not be empty.
    grid->addWidget(buddyLabel(label, *fields.begin()), row, 0);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    for (QWidget* field : fields)
        line->addWidget(field);
    // The stretch keeps the fields at their own widths, packed to the left of the column.
    line->addStretch();
    grid->addLayout(line, row, 1);
    return row;
}

QLabel* buddyLabel(const QString& text, QWidget* field) {
    // The label is created without a parent; the grid it is added to reparents it.
    auto* label = new QLabel(text);
    label->setBuddy(field);
    return label;
}

QPushButton* makeButton(const QString& caption, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    // Auto-default is off so that Enter in a field does not press whichever button last had focus.
    button->setAutoDefault(false);
    setHint(button, hint);
    return button;
}

ProfileButtons addProfileButtons(EditWindow* window, QBoxLayout* column, int helpContext) {
    ProfileButtons buttons{
        makeButton(QStringLiteral("&Save"), QStringLiteral("Save current changes"), window),
        makeButton(QStringLiteral("&Cancel"), QStringLiteral("Cancel current changes"), window),
        makeButton(QStringLiteral("&Help"), QStringLiteral("Display help information"), window),
        makeButton(QStringLiteral("E&xit"), QStringLiteral("Close this screen"), window),
    };
    buttons.save->setObjectName(QStringLiteral("SaveButton"));
    buttons.cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons.help->setObjectName(QStringLiteral("HelpButton"));
    buttons.exit->setObjectName(QStringLiteral("ExitButton"));
    column->addWidget(buttons.save);
    column->addWidget(buttons.cancel);
    column->addWidget(buttons.help);
    column->addWidget(buttons.exit);
    // Help opens the window's own help context; Exit calls EditWindow::exit.
    QObject::connect(buttons.help, &QPushButton::clicked, window,
                     [window, helpContext] { showHelpContext(helpContext, window); });
    QObject::connect(buttons.exit, &QPushButton::clicked, window, &EditWindow::exit);
    return buttons;
}

} // namespace brl
