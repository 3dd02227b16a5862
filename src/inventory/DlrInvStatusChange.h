#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace brl {

// "Select status": the opener's list of statuses (the vault's seven, the dealer window's nine)
// as the radio group "New status". Cancel is the default button, so Enter keeps everything as
// it is; the chosen line's index comes back only through Ok with a line chosen.
class TfrmStatusSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStatusSelect(const QStringList& lines, QWidget* parent = nullptr);

    // The chosen line's index, or nothing when cancelled or when no line was chosen.
    std::optional<int> chosenLine() const;

    QRadioButton* lineButton(int index) const { return m_lines.value(index); }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QButtonGroup* m_group;
    QList<QRadioButton*> m_lines;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Shows the dialog modally over parent with the given lines; the chosen index or nothing.
std::optional<int> SelectStatus(QWidget* parent, const QStringList& lines);

} // namespace brl
