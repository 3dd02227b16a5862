/*
 * Event filters that give the program's windows their common keys and hints. WindowKeys,
 * ChildMnemonics and ScanEnter filter the whole application. The first two check that the receiver
 * lies in their window, and ScanEnter acts only for its one field. WindowKeys and ChildMnemonics
 * claim their key at ShortcutOverride, so it arrives as a KeyPress instead of going to a shortcut
 * or to the focused control, and they act on that KeyPress. StatusHints filters only its window,
 * catching status tips as they travel up.
 */
#include "toolkit/WindowKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextEdit>

namespace brl {

namespace {

bool isExitKey(const QKeyEvent& key) {
    // Shift is in the mask, so Ctrl+Shift+X and Ctrl+Alt+X are not exit keys. Meta and keypad
    // flags are ignored.
    const auto modifiers = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    return key.key() == Qt::Key_X
           && (modifiers == Qt::ControlModifier || modifiers == Qt::AltModifier);
}

bool isEnterKey(const QKeyEvent& key) {
    // Only the keypad flag is tolerated, so keypad Enter counts but Shift+Enter does not.
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
           && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Controls in which Enter means something of their own.
bool keepsEnter(QObject* control) {
    return qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractItemView*>(control)
           || qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QTextEdit*>(control);
}

} // namespace

WindowKeys::WindowKeys(QWidget* window, std::function<void()> escape, std::function<void()> exit)
    : QObject(window), m_window(window), m_escape(std::move(escape)), m_exit(std::move(exit)) {
    // The keys must be seen before the focused control takes them (a text field takes Ctrl+X
    // as "cut", a dialog takes Enter for its default button).
    qApp->installEventFilter(this);
}

ChildMnemonics::ChildMnemonics(QWidget* window) : QObject(window), m_window(window) {
    // Seen before the shortcut map, where the frame's menu bar would take the letter.
    qApp->installEventFilter(this);
}

QAbstractButton* ChildMnemonics::buttonFor(QObject* watched, const QKeyEvent& key) const {
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Keys aimed outside the window pass, so each child window of a frame answers only while the
    // focus is inside it.
    if (!widget || (widget != m_window && !m_window->isAncestorOf(widget)))
        return nullptr;
    if ((key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier |
                            Qt::MetaModifier)) != Qt::AltModifier)
        return nullptr;
    // The first visible, enabled button in findChildren order whose mnemonic equals Alt plus the
    // pressed key wins.
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key.key())));
    const auto buttons = m_window->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons)
        if (button->isVisible() && button->isEnabled() &&
            QKeySequence::mnemonic(button->text()) == pressed)
            return button;
    return nullptr;
}

bool ChildMnemonics::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto& key = static_cast<QKeyEvent&>(*event);
    QAbstractButton* button = buttonFor(watched, key);
    if (!button)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed: the letter then arrives as a key press, handled below.
        key.accept();
        return true;
    }
    // Focus moves to the button before the click.
    button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
}

bool WindowKeys::belongsToWindow(QObject* object) const {
    const auto* widget = qobject_cast<QWidget*>(object);
    // An inactive window ignores keys, even for its own widgets.
    return widget && widget->window() == m_window && m_window->isActiveWindow();
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !belongsToWindow(watched))
        return false;
    auto& key = static_cast<QKeyEvent&>(*event);
    if (type == QEvent::ShortcutOverride) {
        // Claim Ctrl+X from the text field's "cut" so it arrives here as a key press.
        if (isExitKey(key)) {
            key.accept();
            return true;
        }
        return false;
    }
    if (isExitKey(key)) {
        if (m_exit)
            m_exit();
        // The key is consumed even with no exit action, so the control never sees it.
        return true;
    }
    // Only a bare Esc counts; Esc with any modifier passes through.
    if (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier) {
        if (m_escape)
            m_escape();
        return true;
    }
    if (isEnterKey(key) && !keepsEnter(watched)) {
        // Enter becomes a Tab sent to the same control, so the usual focus chain picks the next
        // field.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(watched, &tab);
        return true;
    }
    return false;
}

ScanEnter::ScanEnter(QWidget* field, std::function<bool()> action)
    : QObject(field), m_field(field), m_action(std::move(action)) {
    qApp->installEventFilter(this);
}

bool ScanEnter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return false;
    if (!isEnterKey(static_cast<QKeyEvent&>(*event)))
        return false;
    // An action that answers false lets Enter go on to the filters installed before this one,
    // WindowKeys among them.
    return m_action();
}

StatusHints::StatusHints(QWidget* window, QStatusBar* bar) : QObject(window), m_bar(bar) {
    window->installEventFilter(this);
}

bool StatusHints::eventFilter(QObject*, QEvent* event) {
    // Hover hints travel up from the control to its window.
    if (event->type() == QEvent::StatusTip) {
        m_bar->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        // Returning true stops the window's own handling of the tip.
        return true;
    }
    return false;
}

void setHint(QWidget* control, const QString& hint) {
    // Example: "Save|Saves the form" gives the tool tip "Save" and the hint "Saves the form". Only
    // the first bar splits the text.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        control->setToolTip(hint);
        control->setStatusTip(hint);
        return;
    }
    control->setToolTip(hint.left(bar));
    control->setStatusTip(hint.mid(bar + 1));
}

} // namespace brl
