#include "maintenance/Restobac.h"

#include "maintenance/core/ArchiveOutcome.h"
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

namespace brl {

namespace {

QLabel* smallPanel(const QString& objectName) {
    auto* panel = new QLabel;
    panel->setObjectName(objectName);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setMinimumWidth(150);
    panel->setMargin(2);
    return panel;
}

QProgressBar* meter(const QString& objectName) {
    auto* bar = new QProgressBar;
    bar->setObjectName(objectName);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setMinimumWidth(420);
    return bar;
}

} // namespace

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

bool TRestoBacForm::run(const QString& archive, Mode mode) {
    const QString shownName = QDir::toNativeSeparators(QFileInfo(archive).absoluteFilePath());
    m_banner->setText(shownName);
    show();
    raise();
    QApplication::processEvents();

    if (const Outcome opened = m_log.OpenLog(LogKind::Restore); !opened && !opened.failure.isEmpty())
        messageBoxes().information(opened.failure);

    ZipMeters meters;
    ZipResult result;
    QTimer panels;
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

    const ArchiveOutcome outcome =
        describeArchiveOutcome(result, mode == Mode::Backup, shownName);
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
    return static_cast<bool>(result);
}

} // namespace brl
