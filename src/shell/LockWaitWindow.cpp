/*
 * Makes a dialog that registers itself as the store's lock-wait listener in its constructor and
 * clears that listener in its destructor. The store then calls keepWaiting again and again with
 * the milliseconds waited so far. Once the wait passes LockWaitShowAfterMs, keepWaiting shows the
 * dialog, installs an application-wide event filter that drops input meant for other widgets, and
 * pumps events briefly. A single-shot timer, restarted by every call, hides the window and removes
 * the filter 250 ms after the calls stop. m_cancelled, set by Cancel, Escape or reject, becomes
 * the listener's answer.
 */
#include "shell/LockWaitWindow.h"

#include "store/LockWait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace brl {

namespace {

bool isInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

} // namespace

TLockWaitWindow::TLockWaitWindow(QWidget* parent)
    : QDialog(parent), m_cancel(new QPushButton(QStringLiteral("Cancel"))),
      m_hideTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("LockWait"));
    setWindowTitle(QStringLiteral("Please wait"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* text = new QLabel(QStringLiteral("Another workstation is saving to the tables.\n"
                                           "This goes on as soon as it has finished."));
    auto* bar = new QProgressBar;
    bar->setRange(0, 0); // no end known: the bar only shows that the program is waiting
    bar->setMinimumWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(bar);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(250);
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        hide();
        qApp->removeEventFilter(this);
        m_filtering = false;
    });
    setLockWaitListener([this](int waitedMs) { return keepWaiting(waitedMs); });
}

TLockWaitWindow::~TLockWaitWindow() {
    setLockWaitListener({});
    if (m_filtering)
        qApp->removeEventFilter(this);
}

bool TLockWaitWindow::keepWaiting(int waitedMs) {
    // A small waitedMs marks the start of another wait, so a cancel left over from an earlier wait
    // does not end this one at once.
    if (waitedMs < 100)
        m_cancelled = false; // a new wait
    if (waitedMs < LockWaitShowAfterMs)
        return true;
    if (!isVisible()) {
        qApp->installEventFilter(this);
        m_filtering = true;
        show();
        m_cancel->setFocus();
    }
    // Each call restarts it; once the statement goes on, the calls stop and it hides the window.
    m_hideTimer->start();
    // Painting and the Cancel button only: the statement waiting holds the connection, so no
    // other work may start meanwhile.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !m_cancelled;
}

// Closing the window only marks the wait cancelled; the dialog itself stays up until the hide
// timer fires.
void TLockWaitWindow::reject() { m_cancelled = true; }

bool TLockWaitWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!isInput(event))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool ours = widget && (widget == this || isAncestorOf(widget));
    if (ours && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_cancelled = true;
        return true;
    }
    // Returning true swallows input aimed at any other widget, so nothing else can start while the
    // connection is busy; input for this dialog or its children goes on to them.
    return !ours;
}

} // namespace brl
