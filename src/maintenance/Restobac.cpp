/*
 * Runs one backup or restore behind a progress window, either zipping the table files in
 * `m_places` or having a database server dump or load them when a server URL is set. `BackupTo`
 * and `RestoreFrom` both go through `run()`. It shows the window, opens the log and hands the work
 * to `runOnFiles` or `runOnServer`. Then it writes and shows the outcome and hides the window. The
 * work runs on a worker thread under `TLongWork`. A 50 ms `QTimer` on the interface thread copies
 * progress from state shared with the worker into the panels. `m_running` ties Esc and the close
 * box to Cancel while the work runs.
 */
#include "maintenance/Restobac.h"

#include "maintenance/core/ArchiveOutcome.h"
#include "maintenance/core/ServerBackup.h"
#include "store/PgBackend.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/core/Log.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

namespace brl {

namespace {

// Sunken label for the name, size or position. The minimum width keeps it from collapsing while it
// is still empty, before the first reading arrives.
QLabel* smallPanel(const QString& objectName) {
    auto* panel = new QLabel;
    panel->setObjectName(objectName);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setMinimumWidth(150);
    panel->setMargin(2);
    return panel;
}

// A percentage meter from 0 to 100. It starts at 0 so a new run never shows the previous run's
// fill.
QProgressBar* meter(const QString& objectName) {
    auto* bar = new QProgressBar;
    bar->setObjectName(objectName);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setMinimumWidth(420);
    return bar;
}

} // namespace

// The panels and meters are made without a parent. They become children of the window when the
// layout set on `this` takes them.
TRestoBacForm::TRestoBacForm(Mode mode, TLog& log, BackupPlaces places, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_log(log), m_places(std::move(places)),
      m_banner(new QLabel(this)), m_name(smallPanel(QStringLiteral("FileName"))),
      m_size(smallPanel(QStringLiteral("FileSize"))),
      m_position(smallPanel(QStringLiteral("FilePosition"))),
      m_fileMeter(meter(QStringLiteral("FileMeter"))),
      m_totalMeter(meter(QStringLiteral("TotalMeter"))),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("RestoBacForm"));
    setWindowTitle(mode == Mode::Backup ? QStringLiteral("Backup Progress Status")
                                        : QStringLiteral("Restore Progress Status"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_banner->setObjectName(QStringLiteral("Banner"));
    QFont bold = m_banner->font();
    bold.setBold(true);
    bold.setPointSize(12);
    m_banner->setFont(bold);
    m_banner->setStyleSheet(QStringLiteral("color: maroon;"));
    m_banner->setAlignment(Qt::AlignCenter);
    m_banner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_banner->setMargin(6);
    m_banner->setWordWrap(true);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setStatusTip(QStringLiteral("Stop: nothing is changed"));
    // Cancel stays off until a run starts and goes off again when the work has stopped, so it only
    // ever stops live work.
    m_cancel->setEnabled(false);

    auto* panels = new QHBoxLayout;
    panels->addWidget(m_name, 2);
    panels->addWidget(m_size, 1);
    panels->addWidget(m_position, 1);
    auto* meters = new QGridLayout;
    meters->addWidget(new QLabel(QStringLiteral("File:")), 0, 0);
    meters->addWidget(m_fileMeter, 0, 1);
    meters->addWidget(new QLabel(QStringLiteral("Total:")), 1, 0);
    meters->addWidget(m_totalMeter, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_banner);
    layout->addLayout(panels);
    layout->addLayout(meters);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
}

// A reading with `n == 0` means no file has been reached yet. The panels then keep what they
// showed rather than "0 of N files". For example, `n = 3`, `N = 11` and `size = 2048` show "2048
// bytes" and "3 of 11 files". The file percent is clamped, so 105 shows 100 and -1 shows 0. The
// total meter is left to the work runner.
void TRestoBacForm::showReading(const ZipMeters::Reading& reading) {
    if (reading.n == 0)
        return;
    m_name->setText(reading.name);
    m_size->setText(QString::number(reading.size) + QLatin1String(" bytes"));
    m_position->setText(QString::number(reading.n) + QLatin1String(" of ") +
                        QString::number(reading.N) + QLatin1String(" files"));
    m_fileMeter->setValue(std::clamp(reading.filePercent, 0, 100));
}

void TRestoBacForm::reject() {
    // Esc and the close box cancel the work; the window goes once the work has stopped.
    if (m_running)
        m_cancel->click();
    else
        QDialog::reject();
}

bool TRestoBacForm::BackupTo(const QString& archive) { return run(archive, Mode::Backup); }

bool TRestoBacForm::RestoreFrom(const QString& archive) { return run(archive, Mode::Restore); }

// The banner shows the archive as an absolute path with native separators. In server mode it adds
// the server's URL with its password left out.
bool TRestoBacForm::run(const QString& archive, Mode mode) {
    const QString shownName = QDir::toNativeSeparators(QFileInfo(archive).absoluteFilePath());
    m_banner->setText(m_serverUrl.isEmpty()
                          ? shownName
                          : shownName + QStringLiteral("\nDatabase server ") + backend::urlWithoutPassword(m_serverUrl));
    show();
    raise();
    // Lets the window paint before the log is opened and the blocking work starts.
    QApplication::processEvents();

    // A log that fails to open does not stop the job. The user is told only when the failure
    // carries a message.
    if (const Outcome opened = m_log.OpenLog(LogKind::Restore); !opened && !opened.failure.isEmpty())
        messageBoxes().information(opened.failure);

    // An empty server URL means file mode; any URL sends the work to the server.
    const ZipResult result = m_serverUrl.isEmpty() ? runOnFiles(archive, mode) : runOnServer(archive, mode);

    const ArchiveOutcome outcome =
        describeArchiveOutcome(result, mode == Mode::Backup, shownName);
    // The lines are written in the order `describeArchiveOutcome` gives them. Each line's
    // `stamped` flag picks between the two log writers.
    for (const ArchiveOutcome::Line& line : outcome.logLines) {
        if (line.stamped)
            m_log.WriteStampedLine(line.text);
        else
            m_log.WriteLogLine(line.text);
    }
    if (outcome.success)
        messageBoxes().information(outcome.message);
    else
        messageBoxes().warning(outcome.message);
    m_log.CloseLog();
    hide();
    // The return value is the `ZipResult`'s own truth value, not the shown outcome's `success`
    // flag.
    return static_cast<bool>(result);
}

// `ZipMeters` is the shared state here: the worker feeds it through the progress it hands out, and
// the timer reads it every 50 ms. Leaving the `TLongWork` scope waits for the worker. After that,
// Cancel goes off and the timer stops. One final read then shows the last state even if the last
// tick came before the work ended.
ZipResult TRestoBacForm::runOnFiles(const QString& archive, Mode mode) {
    ZipResult result;
    ZipMeters meters;
    QTimer panels;
    // Captures `meters` by reference. `panels` is declared after `meters`, so it is destroyed
    // first and can never fire on a dead `meters`.
    connect(&panels, &QTimer::timeout, this, [this, &meters] { showReading(meters.read()); });
    panels.start(50);
    m_running = true;
    m_cancel->setEnabled(true);
    {
        // The zip work runs off the interface thread: the window keeps painting and Cancel
        // stays live. The total meter is the runner's; the panels and the file meter follow
        // the meters above.
        TLongWork work(this, windowTitle());
        work.useMeter(m_totalMeter, nullptr, m_cancel);
        // `result` is written on the worker thread. It is read only after the `work` scope has
        // closed.
        work.runOnWorker([&](const Progress& keepGoing) {
            const ZipProgress progress = meters.progress(keepGoing);
            result = mode == Mode::Backup ? brl::BackupTo(archive, m_places, progress)
                                          : brl::RestoreFrom(archive, m_places, progress);
        });
    }
    m_running = false;
    m_cancel->setEnabled(false);
    panels.stop();
    const ZipMeters::Reading last = meters.read();
    showReading(last);
    m_totalMeter->setValue(std::clamp(last.totalPercent, 0, 100)); // the runner put its bar back
    return result;
}

// A server job reports no per-file percent, only the table at hand. The worker writes the table
// name and position into `at`, and the timer reads them back. Both sides take `at.lock` so a name
// and its position always come from the same report.
ZipResult TRestoBacForm::runOnServer(const QString& file, Mode mode) {
    // The table at hand, set by the worker, shown by the window's timer.
    struct AtTable {
        std::mutex lock;
        QString name;
        // `n` stays 0 until the first table is reported, and the timer shows nothing until then.
        int n = 0, of = 0;
    } at;
    QTimer panels;
    connect(&panels, &QTimer::timeout, this, [this, &at, mode] {
        // The lock is held across all three reads so the name and the "n of m" stay consistent.
        const std::lock_guard held(at.lock);
        if (at.n == 0)
            return;
        m_name->setText(at.name);
        m_size->setText(mode == Mode::Backup ? QStringLiteral("dumping") : QStringLiteral("loading"));
        m_position->setText(QStringLiteral("%1 of %2 tables").arg(at.n).arg(at.of));
    });
    // Clears any file size left over from an earlier run before the first table is reported.
    m_size->setText(QString());
    m_name->setText(QStringLiteral("Database server"));
    panels.start(50);
    m_running = true;
    m_cancel->setEnabled(true);
    ZipResult result;
    {
        TLongWork work(this, windowTitle());
        work.useMeter(m_totalMeter, nullptr, m_cancel);
        work.runOnWorker([&](const Progress& keepGoing) {
            ServerJobProgress progress;
            progress.progress = keepGoing;
            // Called on the worker thread for each table. It only copies under the lock, and the
            // timer does the painting.
            progress.table = [&at](const QString& table, int n, int of) {
                const std::lock_guard held(at.lock);
                at.name = table;
                at.n = n;
                at.of = of;
            };
            result = mode == Mode::Backup ? ServerBackupTo(m_serverUrl, file, progress)
                                          : ServerRestoreFrom(m_serverUrl, file, progress);
        });
    }
    m_running = false;
    m_cancel->setEnabled(false);
    panels.stop();
    // With no percentages from the server, both meters just show the end: 100 on success, 0
    // otherwise.
    m_fileMeter->setValue(result ? 100 : 0);
    m_totalMeter->setValue(result ? 100 : 0);
    return result;
}

} // namespace brl
