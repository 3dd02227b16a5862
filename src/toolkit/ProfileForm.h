#pragma once

#include <QString>

#include <initializer_list>

class QGridLayout;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

namespace brl {

class EditWindow;

// Small builders shared by the profile windows, so each window reads as its list of fields
// (the fields themselves come from a FormBinding).

// Adds "label" and the field(s) on one row of the grid; the label's mnemonic leads to the
// first field.
void addFieldRow(QGridLayout* grid, const QString& label, std::initializer_list<QWidget*> fields);

// A label whose mnemonic leads to the field.
QLabel* buddyLabel(const QString& text, QWidget* field);

// A push button with its long hint.
QPushButton* makeButton(const QString& caption, const QString& hint, QWidget* parent);

// The buttons of a profile window, in a column at its right: Save, Cancel, New and Delete
// (only when their hints are given), Help and Exit. Help and Exit are wired here; the window
// hands the rest to setEditButtons.
struct ProfileButtons {
    QPushButton* save;
    QPushButton* cancel;
    QPushButton* newButton;    // null without a hint
    QPushButton* deleteButton; // null without a hint
};
ProfileButtons layOutProfileWindow(EditWindow* window, QLayout* fields, int helpContext,
                                   const QString& newHint = {}, const QString& deleteHint = {});

} // namespace brl
