#pragma once

#include "toolkit/core/Progress.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace brl {

// A long routine as the runner calls it: it reports through the progress it is handed and
// throws Cancelled when that answers false.
using LongRoutine = std::function<void(const Progress& progress)>;

// Runs long work (backup, restore, transfers, the order import, status batches, table repair,
// big reports) the one way the program does it: the hourglass shows, the given controls are
// switched off, the progress shows in a window with a Cancel button (or in the window's own
// meter), the program keeps painting, and the cursor and the controls come back however the
// work ends: done, cancelled or failed.
//
//     TLongWork work(this, QStringLiteral("Backing up the tables..."));
//     work.disable({ui.backup, ui.restore});
//     if (!work.run([&](const Progress& progress) { backup(folder, progress); }))
//         return; // the clerk cancelled: nothing was left half-done
//
// While the work runs, the clerk's clicks and keys reach only the Cancel button (Esc cancels
// too); they are dropped, not saved for later, so nothing else starts meanwhile.
class TLongWork {
public:
    TLongWork(QWidget* parent, QString caption);
    ~TLongWork();
    TLongWork(const TLongWork&) = delete;
    TLongWork& operator=(const TLongWork&) = delete;

    // Shows the progress in the window's own meter instead of a window of its own: the bar
    // counts, the label (when given) shows the caption, and the button (when given) cancels.
    TLongWork& useMeter(QProgressBar* bar, QLabel* label = nullptr, QAbstractButton* cancel = nullptr);
    // Controls switched off while the work runs; each comes back as it was.
    TLongWork& disable(const QList<QWidget*>& controls);
    // How long the work runs before its progress window shows, so that short work does not
    // flash one (default 400 ms; 0 shows it at once).
    TLongWork& showAfter(int milliseconds);

    // Runs the routine here, on the interface thread, the program painting between progress
    // calls. True when the routine finished; false when the clerk cancelled it (it threw
    // Cancelled). Any other exception passes on to the caller once cursor and controls are back.
    bool run(const LongRoutine& routine);
    // The same, with the routine on a worker thread while this thread shows the progress and
    // passes the clerk's Cancel on: for zip and network work. The routine and its progress run
    // on the worker, so the routine must not touch windows, nor the data connection (SQLite
    // connections belong to the interface thread).
    bool runOnWorker(const LongRoutine& routine);

    // Asks the running routine to stop at its next progress call (what Cancel does).
    void cancel();
    bool cancelRequested() const;
    // The runner's own progress window while the work runs and it is shown; nullptr otherwise.
    QDialog* progressWindow() const;

private:
    class Guard;
    class Session;

    QPointer<QWidget> m_parent;
    QString m_caption;
    QPointer<QProgressBar> m_bar;
    QPointer<QLabel> m_label;
    QPointer<QAbstractButton> m_cancelButton;
    QList<QPointer<QWidget>> m_controls;
    int m_showAfter = 400;
    Session* m_session = nullptr; // while running
};

// The common case in one call: a progress window over parent, the controls off meanwhile.
bool runLongWork(QWidget* parent, const QString& caption, const LongRoutine& routine,
                 const QList<QWidget*>& disable = {});

} // namespace brl
