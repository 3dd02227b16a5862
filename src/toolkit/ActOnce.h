#pragma once

#include <QObject>

#include <functional>

class QAbstractButton;
class QAction;

namespace brl {

// A button or menu item that changes data acts once per press. While its work runs, further
// presses do nothing (also those a nested event loop, a message box or a progress meter,
// delivers); the presses the window system queued behind it are taken in before the work
// counts as done, so they find it still running; the second click of a double click, and a
// held key's repeats, are not presses. Lives as a child of the button or action it guards.
class ActOnce final : public QObject {
public:
    // Runs `work` on each press of `button`, as long as `context` lives.
    static void connect(QAbstractButton* button, QObject* context, std::function<void()> work);
    // Runs `work` each time `action` is triggered, as long as `context` lives.
    static void connect(QAction* action, QObject* context, std::function<void()> work);

    // Member-function forms: ActOnce::connect(m_order, this, &TDlrAssignFra::order).
    // The slot may be a base class's (Owner), called on the receiver.
    template <class Receiver, class Owner, class Result>
    static void connect(QAbstractButton* button, Receiver* receiver, Result (Owner::*slot)()) {
        connect(button, static_cast<QObject*>(receiver), [receiver, slot] { (receiver->*slot)(); });
    }
    template <class Receiver, class Owner, class Result>
    static void connect(QAction* action, Receiver* receiver, Result (Owner::*slot)()) {
        connect(action, static_cast<QObject*>(receiver), [receiver, slot] { (receiver->*slot)(); });
    }

    // True while the guarded work of `object` (a button or an action) runs.
    static bool running(const QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ActOnce(QObject* guarded);
    static ActOnce* guardOf(QObject* guarded);
    void run(const std::function<void()>& work);

    bool m_running = false;
    // The second click of a double click: its press, double-click and release are swallowed.
    bool m_swallowingClick = false;
    bool m_haveRelease = false;
    quint64 m_lastRelease = 0;
};

} // namespace brl
