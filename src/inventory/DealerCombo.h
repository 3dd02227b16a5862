#pragma once

#include <QComboBox>

#include <functional>

namespace brl {

class SqlGridModel;
class TDM1;

// The dealer drop-down of the dealer inventory window: the dealers by name, read a page at a
// time. A typed letter (taken in capitals) jumps to the first dealer whose name begins with it,
// in either case. dealerChosen is sent when the clerk chooses a dealer, never when the window
// shows one.
class DealerCombo : public QComboBox {
    Q_OBJECT
public:
    explicit DealerCombo(TDM1& dm, QWidget* parent = nullptr);

    // The dealer shown; 0 when none.
    int dealerId() const;
    // Shows the dealer (nothing chosen when 0 or gone); sends no signal.
    void showDealer(int dealerId);
    // Reads the dealers again (after a dealer was added elsewhere), keeping the one shown.
    void reread();
    SqlGridModel* rows() const { return m_rows; }

signals:
    void dealerChosen(int dealerId);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TDM1& m_dm;
    SqlGridModel* m_rows;
    bool m_showing = false;
};

} // namespace brl
