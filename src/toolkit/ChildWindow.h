#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace brl {

// Calls `activated` each time `window` becomes the active window: on its own, or inside the
// main frame, where a child window is activated through its frame window.
class ActivationWatch final : public QObject {
public:
    ActivationWatch(QWidget* window, std::function<void()> activated);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchFrame();

    QWidget* m_window;
    std::function<void()> m_activated;
    bool m_watchingFrame = false;
};

// Closes a child window through its frame window inside the main frame, or itself on its own.
void closeChildWindow(QWidget* window);

} // namespace brl
