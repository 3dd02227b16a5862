#pragma once

#include <QString>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace brl {

class EditWindow;

// Small builders shared by the profile windows, so each window reads as its list of fields.

// A field about `chars` characters wide that takes at most `maxLength` characters.
void fitField(QLineEdit* field, int chars, int maxLength);

// Adds "label" and the field(s) on one row of the grid; the label's mnemonic leads to the
// first field. Returns the row used.
int addFieldRow(QGridLayout* grid, const QString& label, QWidget* field);
int addFieldRow(QGridLayout* grid, const QString& label, std::initializer_list<QWidget*> fields);

// A label whose mnemonic leads to the field.
QLabel* buddyLabel(const QString& text, QWidget* field);

// A push button with its long hint.
QPushButton* makeButton(const QString& caption, const QString& hint, QWidget* parent);

// The buttons every profile window has: Save, Cancel, Help and Exit, in a column.
struct ProfileButtons {
    QPushButton* save;
    QPushButton* cancel;
    QPushButton* help;
    QPushButton* exit;
};
ProfileButtons addProfileButtons(EditWindow* window, QBoxLayout* column, int helpContext);

} // namespace brl
