/*
 * Reports when a window becomes active in one of two ways. On its own it does so through
 * WindowActivate; once shown inside a QMdiSubWindow, it does so through the frame's state changes.
 * closeChildWindow likewise closes the frame when there is one.
 */
#include "toolkit/ChildWindow.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QWidget>

namespace brl {

ActivationWatch::ActivationWatch(QWidget* window, std::function<void()> activated)
    : QObject(window), m_window(window), m_activated(std::move(activated)) {
    window->installEventFilter(this);
}

bool ActivationWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        if (event->type() == QEvent::WindowActivate)
            m_activated();
        else if (event->type() == QEvent::Show)
            watchFrame();
    }
    // Never consumes the event, so the window still receives it.
    return false;
}

void ActivationWatch::watchFrame() {
    // The frame is known only once the window is shown inside it, so this runs on every Show but
    // connects only once, guarded by m_watchingFrame.
    auto* frame = qobject_cast<QMdiSubWindow*>(m_window->parentWidget());
    if (!frame || m_watchingFrame)
        return;
    m_watchingFrame = true;
    connect(frame, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                    m_activated();
            });
}

void closeChildWindow(QWidget* window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        frame->close();
    else
        window->close();
}

} // namespace brl
