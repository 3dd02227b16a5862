/*
 * Makes a button or action run its work once per press. Each guarded object gets one ActOnce
 * child, found again by its object name. That child filters the object's input events and also
 * wraps the connected work. run() keeps m_running set while the work runs and while queued events
 * are drained afterwards, so presses delivered in that span are dropped by both run() and the
 * filter. The filter also drops the second click of a double click, judged from the time of the
 * last accepted release, and the auto-repeats of a held key.
 */
#include "toolkit/ActOnce.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>

namespace brl {

// Filtering the guarded object itself drops a press before the button can turn it into a clicked
// signal.
ActOnce::ActOnce(QObject* guarded) : QObject(guarded) {
    setObjectName(QStringLiteral("ActOnce"));
    guarded->installEventFilter(this);
}

// Looks only at direct children with that object name, so connecting the same button twice shares
// one guard, one filter and one running flag.
ActOnce* ActOnce::guardOf(QObject* guarded) {
    if (auto* existing = guarded->findChild<ActOnce*>(QStringLiteral("ActOnce"),
                                                      Qt::FindDirectChildrenOnly))
        return existing;
    return new ActOnce(guarded);
}

bool ActOnce::running(const QObject* object) {
    const auto* guard =
        object->findChild<ActOnce*>(QStringLiteral("ActOnce"), Qt::FindDirectChildrenOnly);
    // An object that was never guarded has no ActOnce child and reads as not running.
    return guard && guard->m_running;
}

void ActOnce::connect(QAbstractButton* button, QObject* context, std::function<void()> work) {
    ActOnce* guard = guardOf(button);
    QObject::connect(button, &QAbstractButton::clicked, context,
                     [guard, work = std::move(work)] { guard->run(work); });
}

void ActOnce::connect(QAction* action, QObject* context, std::function<void()> work) {
    ActOnce* guard = guardOf(action);
    // A held shortcut key is one press.
    action->setAutoRepeat(false);
    QObject::connect(action, &QAction::triggered, context,
                     [guard, work = std::move(work)] { guard->run(work); });
}

void ActOnce::run(const std::function<void()>& work) {
    // A nested event loop inside the work can deliver another clicked signal; it ends here without
    // running the work again.
    if (m_running)
        return;
    m_running = true;
    // The work may delete the button or action, and this guard with it; the QPointer tells finish
    // whether the flag can still be cleared.
    const QPointer<ActOnce> alive(this);
    // Clicks that queued up while the work ran arrive now, and find it still running.
    const auto finish = [&alive] {
        QCoreApplication::processEvents();
        if (alive)
            alive->m_running = false;
    };
    try {
        work();
    } catch (...) {
        // The flag is cleared before the exception propagates, so a failing action does not leave
        // its button dead.
        finish();
        throw;
    }
    finish();
}

bool ActOnce::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const quint64 interval =
            static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        // Drops the press while the work runs, or when it comes within the double-click interval
        // after the last release; e.g. a press 200 ms after a release, with a 400 ms interval, is
        // dropped. The >= test keeps an earlier timestamp from wrapping the unsigned subtraction.
        if (m_running || (m_haveRelease && mouse->timestamp() >= m_lastRelease &&
                          mouse->timestamp() - m_lastRelease < interval)) {
            m_swallowingClick = true;
            return true;
        }
        break;
    }
    // The double-click event is the second press of a pair, so it never starts the work.
    case QEvent::MouseButtonDblClick:
        m_swallowingClick = true;
        return true;
    case QEvent::MouseButtonRelease:
        // The release that ends a dropped press is dropped too, so the button sees neither half
        // and emits no click; this release also does not update the last-release time.
        if (m_swallowingClick) {
            m_swallowingClick = false;
            return true;
        }
        m_haveRelease = true;
        m_lastRelease = static_cast<QMouseEvent*>(event)->timestamp();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Only repeats are dropped; the first press and the final release of a held key pass
        // through.
        if (static_cast<QKeyEvent*>(event)->isAutoRepeat())
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace brl
