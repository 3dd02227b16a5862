#pragma once

#include <QObject>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QStatusBar;
class QWidget;

namespace brl {

// The keys every window of the program honours, whatever control has the focus: Enter moves
// to the next field (buttons, lists and multi-line texts keep their own Enter), Esc runs the
// window's escape action, Alt+X and Ctrl+X run its exit action (Ctrl+X wins over "cut" in
// text fields, as clerks expect). Lives as a child of the window.
class WindowKeys final : public QObject {
public:
    WindowKeys(QWidget* window, std::function<void()> escape, std::function<void()> exit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToWindow(QObject* object) const;

    QWidget* m_window;
    std::function<void()> m_escape;
    std::function<void()> m_exit;
};

// For a window that lives inside the main frame: Alt with a letter presses the window's own
// button of that mnemonic ("&Receive") rather than opening the frame's menu of the same letter
// ("&Reports"), as long as the focus is inside the window. Lives as a child of the window.
class ChildMnemonics final : public QObject {
public:
    explicit ChildMnemonics(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* buttonFor(QObject* watched, const QKeyEvent& key) const;

    QWidget* m_window;
};

// A handheld scanner types what it reads and then Enter. This sees that Enter in one field
// before the window's keys turn it into a move to the next field: the action answers true to
// keep the focus where it is (a refused scan), false to let Enter go on. Make it after the
// window's WindowKeys: the filter installed last sees a key first. Lives as a child of the field.
class ScanEnter final : public QObject {
public:
    ScanEnter(QWidget* field, std::function<bool()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_field;
    std::function<bool()> m_action;
};

// Shows the long hint of the control under the mouse in the window's own status bar.
// Controls get their hints from setHint.
class StatusHints final : public QObject {
public:
    StatusHints(QWidget* window, QStatusBar* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStatusBar* m_bar;
};

// A hint "short|long": the short part becomes the tool tip, the long part (or the whole text
// when there is no bar) the status-bar hint.
void setHint(QWidget* control, const QString& hint);

} // namespace brl
