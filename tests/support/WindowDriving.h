#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace brl::test {

// Driving a window the way a clerk does: find its controls by name, give it the keyboard, type.

template <typename T> T* child(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

inline QLineEdit* field(QWidget* window, const char* name) {
    return child<QLineEdit>(window, name);
}

inline QPushButton* button(QWidget* window, const char* name) {
    return child<QPushButton>(window, name);
}

// Acts on the next modal window as soon as it shows (a dialog the next action opens).
inline void onNextModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// Shows the window and gives it the keyboard, as a clerk's window has it.
inline void bringUp(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Types over the field's text; an empty text clears it.
inline void type(QWidget* window, const char* name, const QString& text) {
    QLineEdit* edit = field(window, name);
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

// A double click as the window system delivers it: press, release, then the second press, the
// double-click event and the second release, all within the double-click interval. (QTest's own
// double click sends the double-click event alone.)
inline void doubleClick(QWidget* target) {
    static ulong clock = 100000;
    clock += 10000; // well apart from any earlier click
    const QPointF at = QPointF(target->rect().center());
    const QPointF global = QPointF(target->mapToGlobal(target->rect().center()));
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons, ulong time) {
        QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, clock);
    send(QEvent::MouseButtonRelease, Qt::NoButton, clock + 40);
    send(QEvent::MouseButtonPress, Qt::LeftButton, clock + 120);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, clock + 120);
    send(QEvent::MouseButtonRelease, Qt::NoButton, clock + 160);
}

} // namespace brl::test
