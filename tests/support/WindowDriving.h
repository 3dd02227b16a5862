#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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

} // namespace brl::test
