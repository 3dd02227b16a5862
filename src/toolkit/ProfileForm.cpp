/*
 * Helpers that build profile windows: a grid of labelled field rows on the left and a column of
 * buttons on the right. addFieldRow and buddyLabel make the rows; layOutProfileWindow creates the
 * buttons, wires Help and Exit itself and returns the rest for the window to connect.
 */
#include "toolkit/ProfileForm.h"

#include "toolkit/Help.h"
#include "toolkit/EditWindow.h"
#include "toolkit/WindowKeys.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace brl {

void addFieldRow(QGridLayout* grid, const QString& label, std::initializer_list<QWidget*> fields) {
    // rowCount gives the next free row, so each call appends below the last; fields must hold at
    // least one widget, since the label takes the first as its buddy.
    const int row = grid->rowCount();
    grid->addWidget(buddyLabel(label, *fields.begin()), row, 0);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    for (QWidget* field : fields)
        line->addWidget(field);
    // The stretch keeps the fields at their own width, packed to the left.
    line->addStretch();
    grid->addLayout(line, row, 1);
}

QLabel* buddyLabel(const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    return label;
}

QPushButton* makeButton(const QString& caption, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    // Turning off auto-default keeps the button from becoming the default one that Enter presses.
    button->setAutoDefault(false);
    setHint(button, hint);
    return button;
}

ProfileButtons layOutProfileWindow(EditWindow* window, QLayout* fields, int helpContext,
                                   const QString& newHint, const QString& deleteHint) {
    // Each button gets an object name so it can be found by name later.
    const auto named = [window](const QString& caption, const QString& hint, const char* name) {
        QPushButton* button = makeButton(caption, hint, window);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    ProfileButtons buttons{
        named(QStringLiteral("&Save"), QStringLiteral("Save current changes"), "SaveButton"),
        named(QStringLiteral("&Cancel"), QStringLiteral("Cancel current changes"), "CancelButton"),
        newHint.isEmpty() ? nullptr : named(QStringLiteral("&New"), newHint, "NewButton"),
        deleteHint.isEmpty() ? nullptr : named(QStringLiteral("&Delete"), deleteHint, "DeleteButton"),
    };
    QPushButton* help =
        named(QStringLiteral("&Help"), QStringLiteral("Display help information"), "HelpButton");
    QPushButton* exit = named(QStringLiteral("E&xit"), QStringLiteral("Close this screen"), "ExitButton");
    QObject::connect(help, &QPushButton::clicked, window,
                     [window, helpContext] { showHelpContext(helpContext, window); });
    QObject::connect(exit, &QPushButton::clicked, window, &EditWindow::exit);

    auto* column = new QVBoxLayout;
    // Null entries, New or Delete without a hint, are skipped, so the column closes up.
    for (QPushButton* button : {buttons.save, buttons.cancel, buttons.newButton,
                                buttons.deleteButton, help, exit})
        if (button)
            column->addWidget(button);
    column->addStretch();
    auto* fieldsColumn = new QVBoxLayout;
    fieldsColumn->addLayout(fields);
    fieldsColumn->addStretch();
    auto* layout = new QHBoxLayout(window->body());
    // Stretch factor 1 gives the fields column all spare width; the stretches under fields and
    // buttons keep both at the top.
    layout->addLayout(fieldsColumn, 1);
    layout->addLayout(column);
    return buttons;
}

} // namespace brl
