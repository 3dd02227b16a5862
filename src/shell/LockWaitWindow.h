#pragma once

#include <QDialog>

class QPushButton;
class QTimer;

namespace brl {

// Tells the clerk why nothing happens while another workstation holds the tables, and lets the
// clerk give up waiting. Installed once as the store's lock-wait listener: it shows after a
// short wait, keeps the program painting while the statement waits, passes only the clicks and
// keys meant for its own Cancel button, and hides again once the statement goes on.
class TLockWaitWindow final : public QDialog {
public:
    explicit TLockWaitWindow(QWidget* parent = nullptr);
    ~TLockWaitWindow() override;

    // The listener's answer: go on waiting unless the clerk cancelled this wait.
    bool keepWaiting(int waitedMs);

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* m_cancel;
    QTimer* m_hideTimer;
    bool m_cancelled = false;
    bool m_filtering = false;
};

// How long a wait lasts before the window shows, so that the other copy's usual short commits
// pass without a flash.
inline constexpr int LockWaitShowAfterMs = 700;

} // namespace brl
