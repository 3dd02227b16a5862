#include "toolkit/LongWork.h"

#include "toolkit/BusyCursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <utility>

namespace brl {

namespace {

// Painting and the Cancel button are looked after at most this often: often enough to feel
// alive, seldom enough that a routine calling its progress a million times hardly notices.
constexpr int RefreshMs = 50;
// The bar counts in thousandths, so totals beyond an int fit.
constexpr int BarSteps = 1000;

// The runner's own progress window. Esc and the close box cancel the work; they do not hide
// the window while the work goes on.
class ProgressWindow final : public QDialog {
public:
    ProgressWindow(QWidget* parent, const QString& caption, std::function<void()> onCancel)
        : QDialog(parent), m_onCancel(std::move(onCancel)), m_label(new QLabel(caption)),
          m_bar(new QProgressBar), m_cancel(new QPushButton(QStringLiteral("Cancel"))) {
        setWindowTitle(caption);
        setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        m_bar->setRange(0, BarSteps);
        m_bar->setValue(0);
        m_bar->setMinimumWidth(300);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_label);
        layout->addWidget(m_bar);
        layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
        connect(m_cancel, &QPushButton::clicked, this, [this] { m_onCancel(); });
    }

    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }
    void showCancelling() {
        m_label->setText(QStringLiteral("Cancelling..."));
        m_cancel->setEnabled(false);
    }

    void reject() override { m_onCancel(); }

private:
    std::function<void()> m_onCancel;
    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

void showOnBar(QProgressBar& bar, qint64 done, qint64 total) {
    if (total <= 0) {
        bar.setRange(0, 0); // total unknown: the bar only shows that work goes on
        return;
    }
    bar.setRange(0, BarSteps);
    const qint64 clamped = std::clamp<qint64>(done, 0, total);
    bar.setValue(static_cast<int>(clamped * BarSteps / total));
}

} // namespace

// Keeps the clerk's input away from everything but Cancel while the work runs; a click
// elsewhere could start other work in the middle of this one. Input is dropped, not deferred,
// so nothing fires after the work either. Closing a window is refused meanwhile.
class TLongWork::Guard final : public QObject {
public:
    Guard(std::function<bool(QWidget*)> allowed, std::function<void()> onEscape)
        : m_allowed(std::move(allowed)), m_onEscape(std::move(onEscape)) {
        qApp->installEventFilter(this);
    }
    ~Guard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) // the platform windows pass input on to their widgets, judged there
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!m_allowed(widget) && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                m_onEscape();
                return true;
            }
            [[fallthrough]];
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            return !m_allowed(widget);
        case QEvent::Close:
            if (widget->isWindow() && !m_allowed(widget)) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    std::function<bool(QWidget*)> m_allowed;
    std::function<void()> m_onEscape;
};

// Everything a run changes, changed back by its destructor whichever way the run ends.
class TLongWork::Session {
public:
    explicit Session(TLongWork& owner) : m_owner(owner) {
        m_owner.m_session = this;
        for (const QPointer<QWidget>& control : m_owner.m_controls) {
            if (!control)
                continue;
            m_controls.append({control, control->testAttribute(Qt::WA_ForceDisabled)});
            control->setEnabled(false);
        }
        if (m_owner.m_bar) {
            m_barWas = {m_owner.m_bar->minimum(), m_owner.m_bar->maximum(), m_owner.m_bar->value()};
            showOnBar(*m_owner.m_bar, 0, 1);
        }
        if (m_owner.m_label) {
            m_labelWas = m_owner.m_label->text();
            m_owner.m_label->setText(m_owner.m_caption);
        }
        if (m_owner.m_cancelButton)
            m_cancelConnection = QObject::connect(m_owner.m_cancelButton, &QAbstractButton::clicked,
                                                  [this] { requestCancel(); });
        m_guard = std::make_unique<Guard>([this](QWidget* w) { return allowed(w); },
                                          [this] { requestCancel(); });
        m_clock.start();
        if (!m_owner.m_bar && m_owner.m_showAfter <= 0)
            showWindow();
        refresh();
    }

    ~Session() {
        m_guard.reset();
        if (m_window)
            delete m_window.data();
        QObject::disconnect(m_cancelConnection);
        if (m_owner.m_bar) {
            m_owner.m_bar->setRange(m_barWas.minimum, m_barWas.maximum);
            m_owner.m_bar->setValue(m_barWas.value);
        }
        if (m_owner.m_label)
            m_owner.m_label->setText(m_labelWas);
        for (const auto& [control, wasDisabled] : m_controls)
            if (control)
                control->setEnabled(!wasDisabled);
        m_owner.m_session = nullptr;
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Called by the routine on the interface thread.
    bool step(qint64 done, qint64 total) {
        note(done, total);
        if (m_clock.elapsed() - m_lastRefresh >= RefreshMs) {
            refresh();
            QCoreApplication::processEvents(QEventLoop::AllEvents, RefreshMs);
            m_lastRefresh = m_clock.elapsed();
        }
        return !m_cancel.load();
    }

    // Called by the routine on a worker thread: only the numbers cross over.
    bool note(qint64 done, qint64 total) {
        m_done.store(done);
        m_total.store(total);
        return !m_cancel.load();
    }

    // Brings the meter up to date (and shows the window once the work has gone on long enough).
    void refresh() {
        if (!m_window && !m_owner.m_bar && m_clock.elapsed() >= m_owner.m_showAfter)
            showWindow();
        QProgressBar* bar = m_owner.m_bar ? m_owner.m_bar.data()
                                          : (m_window ? m_window->bar() : nullptr);
        if (bar)
            showOnBar(*bar, m_done.load(), m_total.load());
    }

    void requestCancel() {
        if (m_cancel.exchange(true))
            return;
        if (m_window)
            m_window->showCancelling();
    }

    bool cancelRequested() const { return m_cancel.load(); }
    QDialog* window() const { return m_window && m_window->isVisible() ? m_window.data() : nullptr; }

private:
    void showWindow() {
        // Parented to the window in front, so it stays over it and blocks it.
        m_window = new ProgressWindow(m_owner.m_parent ? m_owner.m_parent->window() : nullptr,
                                      m_owner.m_caption, [this] { requestCancel(); });
        if (m_cancel.load())
            m_window->showCancelling();
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }

    bool allowed(QWidget* widget) const {
        const auto within = [widget](QWidget* area) {
            return area && (area == widget || area->isAncestorOf(widget));
        };
        return within(m_owner.m_cancelButton) || within(m_window);
    }

    struct BarState {
        int minimum = 0, maximum = 100, value = 0;
    };

    TLongWork& m_owner;
    BusyCursor m_busy;
    QList<std::pair<QPointer<QWidget>, bool>> m_controls; // and whether it was off before
    BarState m_barWas;
    QString m_labelWas;
    QMetaObject::Connection m_cancelConnection;
    std::unique_ptr<Guard> m_guard;
    QPointer<ProgressWindow> m_window;
    QElapsedTimer m_clock;
    qint64 m_lastRefresh = 0;
    std::atomic<bool> m_cancel{false};
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
};

TLongWork::TLongWork(QWidget* parent, QString caption)
    : m_parent(parent), m_caption(std::move(caption)) {}

TLongWork::~TLongWork() = default;

TLongWork& TLongWork::useMeter(QProgressBar* bar, QLabel* label, QAbstractButton* cancel) {
    m_bar = bar;
    m_label = label;
    m_cancelButton = cancel;
    return *this;
}

TLongWork& TLongWork::disable(const QList<QWidget*>& controls) {
    for (QWidget* control : controls)
        m_controls.append(control);
    return *this;
}

TLongWork& TLongWork::showAfter(int milliseconds) {
    m_showAfter = std::max(0, milliseconds);
    return *this;
}

bool TLongWork::run(const LongRoutine& routine) {
    Session session(*this);
    try {
        routine([&session](qint64 done, qint64 total) { return session.step(done, total); });
    } catch (const Cancelled&) {
        return false;
    }
    return true;
}

bool TLongWork::runOnWorker(const LongRoutine& routine) {
    std::exception_ptr failure;
    {
        Session session(*this);
        QEventLoop loop;
        std::atomic<bool> finished{false};
        // Only the numbers and the cancel flag cross between the threads.
        const Progress progress = [&session](qint64 done, qint64 total) {
            return session.note(done, total);
        };
        std::thread worker([&] {
            try {
                routine(progress);
            } catch (...) {
                failure = std::current_exception();
            }
            finished.store(true);
            QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        QTimer meter;
        QObject::connect(&meter, &QTimer::timeout, &loop, [&] {
            session.refresh();
            if (finished.load())
                loop.quit();
        });
        meter.start(RefreshMs);
        loop.exec();
        // Only the program closing ends the loop early: ask the routine to stop, then wait.
        if (!finished.load())
            session.requestCancel();
        worker.join();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Cancelled&) {
            return false;
        }
    }
    return true;
}

void TLongWork::cancel() {
    if (m_session)
        m_session->requestCancel();
}

bool TLongWork::cancelRequested() const { return m_session && m_session->cancelRequested(); }

QDialog* TLongWork::progressWindow() const { return m_session ? m_session->window() : nullptr; }

bool runLongWork(QWidget* parent, const QString& caption, const LongRoutine& routine,
                 const QList<QWidget*>& disable) {
    TLongWork work(parent, caption);
    work.disable(disable);
    return work.run(routine);
}

} // namespace brl
