#pragma once

#include <QDialog>

#include <optional>

class QSpinBox;

namespace brl {

// "Change Purchase Order Quantity": asks for a line's new ordered quantity, captioned with the
// dealer's name. The field takes digits only; its arrows step by 1 between 0 and 10000. It
// only collects the number: the caller changes the line.
class TfrmEditPoQty : public QDialog {
    Q_OBJECT
public:
    TfrmEditPoQty(const QString& dealerName, int orderQty, const QString& description,
                  QWidget* parent = nullptr);

    // The quantity typed; an empty field counts as 0.
    int quantity() const;
    QSpinBox* changeTo() const { return m_changeTo; }

    // Shows the dialog modally: the quantity on OK, nothing on Cancel.
    static std::optional<int> ask(const QString& dealerName, int orderQty,
                                  const QString& description, QWidget* parent = nullptr);

private:
    QSpinBox* m_changeTo;
};

} // namespace brl
