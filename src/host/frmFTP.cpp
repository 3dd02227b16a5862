/*
 * Builds the host file-transfer window and runs one HostExchange per click of Transfer Invoices,
 * turning the exchange's callbacks into list rows, progress-bar steps, status text and message
 * boxes. The constructor lays out the widgets, picks the connection entry from the last-dial
 * setting when the phonebook still lists it, and only then opens the exchange. transfer blocks a
 * second run with m_running, and a scope guard turns the buttons back on however the run ends.
 * runStep decides how each step of the exchange runs. Closing goes through done, which waits while
 * an exchange runs, and then through finishClosing, which works once, guarded by m_closed.
 */
#include "host/frmFTP.h"

#include "host/core/DComm.h"
#include "store/DM1.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/Help.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkingDirs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace brl {

namespace {

// Every button made here has autoDefault off, so focus never moves the default; Enter presses only
// the button set as default. The one hint serves as both status tip and tool tip.
QPushButton* makeButton(const QString& text, const char* name, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setStatusTip(hint);
    button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// m_exchange is built from m_clerk, not clerk, because clerk has already been moved into m_clerk;
// this holds only while m_clerk is declared before m_exchange.
TfrmFTP::TfrmFTP(TDM1& dm, QString clerk, LastDialSetting lastDial, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_clerk(std::move(clerk)), m_lastDialSetting(std::move(lastDial)),
      m_exchange(dm, m_clerk, workingDirs()),
      m_available(new QListWidget(this)), m_received(new QListWidget(this)),
      m_progress(new QProgressBar(this)), m_status(new QLabel(this)), m_entryLabel(new QLabel(this)),
      m_getAll(makeButton(QStringLiteral("&Transfer Invoices"), "GetAllBtn",
                          QStringLiteral("Receive all available files from the Qel Host"), this)),
      m_properties(makeButton(QStringLiteral("&Properties"), "btnProperties",
                              QStringLiteral("Click to configure communication settings"), this)),
      m_hint(new QLabel(this)), m_popup(new QMenu(this)) {
    setWindowTitle(QLatin1String(FtpCaption));
    setObjectName(QStringLiteral("frmFTP"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(560, 400);

    m_available->setObjectName(QStringLiteral("lbFilesAvailable"));
    m_available->setStatusTip(
        QStringLiteral("Disaplays inventory files available for transfer from Qel host"));
    m_received->setObjectName(QStringLiteral("lbFilesReceived"));
    m_received->setStatusTip(QStringLiteral("Disaplays inventory files received from Qel host"));
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_status->setObjectName(QStringLiteral("StatusLine"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setFrameShadow(QFrame::Sunken);
    m_status->setMinimumHeight(m_status->sizeHint().height() + 4);
    m_entryLabel->setObjectName(QStringLiteral("EntryLabel"));
    m_hint->setObjectName(QStringLiteral("HintLine"));

    auto* help = makeButton(QStringLiteral("&Help"), "btnHelp", QStringLiteral("Display help information"), this);
    auto* exit = makeButton(QStringLiteral("E&xit"), "btnExit", QStringLiteral("Close this screen"), this);
    exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    m_getAll->setDefault(true);

    connect(m_getAll, &QPushButton::clicked, this, [this] { transfer(); });
    connect(m_properties, &QPushButton::clicked, this, [this] { properties(); });
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(FtpHelpContext, this); });
    // Exit rejects, and reject reaches done below, so a close during an exchange is deferred
    // there.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Alt+X and Ctrl+X both click Exit, so they take the same deferred-close path.
    for (const auto key : {QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_X)})
        connect(new QShortcut(key, this), &QShortcut::activated, exit, &QPushButton::click);

    QAction* editEntry = m_popup->addAction(QStringLiteral("&Dial up properties"));
    editEntry->setObjectName(QStringLiteral("DialUpProperties1"));
    QAction* newEntry = m_popup->addAction(QStringLiteral("&New dial up connection"));
    newEntry->setObjectName(QStringLiteral("NewDialUp1"));
    connect(editEntry, &QAction::triggered, this, [this] { editDialUpEntry(); });
    connect(newEntry, &QAction::triggered, this, [this] { newDialUpEntry(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the point clicked, mapped from window to screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(mapToGlobal(at)); });

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Files Available"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Files Received"), this), 0, 1);
    // Files Available spans two grid rows, so the received list and the progress bar stack beside
    // it.
    lists->addWidget(m_available, 1, 0, 2, 1);
    lists->addWidget(m_received, 1, 1);
    lists->addWidget(m_progress, 2, 1);

    auto* access = new QGroupBox(QStringLiteral("Secure Internet Access"), this);
    access->setObjectName(QStringLiteral("SecureAccess"));
    auto* accessLayout = new QHBoxLayout(access);
    accessLayout->addWidget(m_entryLabel, 1);
    accessLayout->addWidget(m_properties);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_getAll);
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(exit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(access);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    layout->addWidget(m_hint);

    // An unset read function counts as having no last dial.
    m_lastDial = m_lastDialSetting.read ? m_lastDialSetting.read() : QString();
    ListPhonebookEntries();
    // The last dial is kept only while the phonebook still lists it; otherwise the entry stays
    // empty and useEntry shows the phonebook's current entry.
    m_entryText = m_entries.contains(m_lastDial) ? m_lastDial : QString();
    useEntry(m_entryText);

    // Work a process cut off is finished first; the waiting order file is set aside last, so
    // that nothing after it can fail and leave it aside with no window to bring it back.
    const QStringList recovered = m_exchange.open();
    // The texts that open returns are joined with spaces on one status line; an empty list leaves
    // the line as ListPhonebookEntries left it.
    if (!recovered.isEmpty())
        ShowStatus(recovered.join(QLatin1Char(' ')));
}

TfrmFTP::~TfrmFTP() {
    // A window freed without being closed still brings the waiting orders back; when that
    // fails the set-aside file stays where it is, never deleted.
    try {
        // Exceptions must not leave a destructor, so any failure here is dropped.
        finishClosing();
    } catch (...) {
    }
}

bool TfrmFTP::event(QEvent* event) {
    // Status tips of every child arrive as StatusTip events and show on the hint line; returning
    // true keeps them from going further.
    if (event->type() == QEvent::StatusTip) {
        m_hint->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TfrmFTP::ShowStatus(const QString& text) {
    m_status->setText(text);
    // repaint paints at once, so a status set during work on this thread shows before control
    // returns to the event loop.
    m_status->repaint();
}

QString TfrmFTP::statusText() const { return m_status->text(); }

void TfrmFTP::ListPhonebookEntries() {
    m_entries = DCommPhonebook().entryNames();
    if (m_entries.isEmpty())
        ShowStatus(QStringLiteral("No host connection is set up: use Properties."));
}

// An empty name leaves DComm's choice as it is; the label then shows DComm's current entry, or "No
// connection entry" when that is empty too.
void TfrmFTP::useEntry(const QString& name) {
    if (!name.isEmpty())
        DCommUseEntry(name);
    const QString shown = name.isEmpty() ? DCommPhonebook().currentEntry() : name;
    m_entryLabel->setText(shown.isEmpty() ? QStringLiteral("No connection entry")
                                          : QStringLiteral("Connection: %1").arg(shown));
}

void TfrmFTP::editDialUpEntry() {
    // Without an entry of its own the window edits the one the transfers use.
    const QString name = m_entryText.isEmpty() ? DCommPhonebook().currentEntry() : m_entryText;
    const QString saved = DCommEditEntry(this, name);
    // An empty result means the editor was left without saving, so nothing changes.
    if (saved.isEmpty())
        return;
    ListPhonebookEntries();
    m_entryText = saved;
    useEntry(m_entryText);
}

void TfrmFTP::newDialUpEntry() {
    const QString saved = DCommEditEntry(this, QString());
    if (saved.isEmpty())
        return;
    ListPhonebookEntries();
    m_entryText = saved;
    useEntry(m_entryText);
}

void TfrmFTP::properties() {
    // After configuration the list is reread. The window takes DComm's current entry only when it
    // already had an entry of its own and the new one is listed; an empty entry text stays empty.
    DCommConfiguration(this, m_properties);
    ListPhonebookEntries();
    const QString current = DCommPhonebook().currentEntry();
    if (!m_entryText.isEmpty() && m_entries.contains(current))
        m_entryText = current;
    useEntry(m_entryText);
}

void TfrmFTP::transfer() {
    // A click that arrives during a run, for example through processEvents in fileDone, is
    // ignored.
    if (m_running)
        return;
    m_running = true;
    m_getAll->setEnabled(false);
    m_properties->setEnabled(false);
    // The guard runs on every exit, a rethrown error included. The close is queued so that reject
    // runs after transfer has returned and m_running is false again.
    const auto restore = qScopeGuard([this] {
        m_running = false;
        m_getAll->setEnabled(true);
        m_properties->setEnabled(true);
        // A close asked for during the exchange takes effect now that it has ended.
        if (m_closeRequested)
            QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
    });
    try {
        RunExchange();
    } catch (const Cancelled&) {
        ShowStatus(QStringLiteral("Transfer cancelled"));
    } catch (const std::exception& e) {
        ShowStatus(QStringLiteral("Exchange stopped: %1").arg(errorText(e)));
        throw;
    }
}

void TfrmFTP::RunExchange() {
    // Both lists start empty on each run; listed then fills the available list.
    m_received->clear();
    m_available->clear();
    ExchangeCallbacks callbacks;
    callbacks.status = [this](const QString& text) { ShowStatus(text); };
    callbacks.askReplace = [](const QString& question) { return messageBoxes().yesNo(question); };
    callbacks.error = [](const QString& text) { messageBoxes().error(text); };
    callbacks.warning = [](const QString& text) { messageBoxes().warning(text); };
    callbacks.run = [this](ExchangeStep kind, const QString& caption,
                           const std::function<void(const Progress&)>& step) {
        return runStep(kind, caption, step);
    };
    callbacks.listed = [this](const QStringList& files) {
        m_available->addItems(files);
        m_available->repaint();
        // The bar counts files: with 5 listed its range is 0 to 5, and each fileDone adds one.
        m_progress->setRange(0, static_cast<int>(files.size()));
        m_progress->setValue(0);
    };
    callbacks.fileDone = [this](const QString&, const QString& received) {
        if (!received.isEmpty())
            m_received->addItem(received);
        // Each finished file removes the top row of the available list and moves the bar by one.
        // An empty received name adds no row but still counts. processEvents lets the window paint
        // between files.
        delete m_available->takeItem(0);
        m_progress->setValue(m_progress->value() + 1);
        QCoreApplication::processEvents();
    };
    m_exchange.run(callbacks);
}

bool TfrmFTP::runStep(ExchangeStep kind, const QString& caption,
                      const std::function<void(const Progress&)>& step) {
    // Transfer steps run on a worker while the available list is disabled. Tables steps run on
    // this thread with the progress bar as their meter. Quick steps fall through to a busy cursor
    // and a direct call. false means cancelled.
    switch (kind) {
    case ExchangeStep::Transfer: {
        TLongWork work(this, caption);
        work.disable({m_available});
        return work.runOnWorker(step);
    }
    case ExchangeStep::Tables: {
        TLongWork work(this, caption);
        work.useMeter(m_progress);
        return work.run(step);
    }
    case ExchangeStep::Quick:
        break;
    }
    const BusyCursor busy;
    try {
        // noProgress gives the step a progress that shows nowhere. Only Cancelled is caught; any
        // other exception passes on to the exchange.
        step(noProgress());
    } catch (const Cancelled&) {
        return false;
    }
    QCoreApplication::processEvents();
    return true;
}

void TfrmFTP::done(int result) {
    // A close asked for during an exchange is only remembered; transfer's guard replays it when
    // the run ends.
    if (m_running) {
        m_closeRequested = true;
        return;
    }
    try {
        finishClosing();
    } catch (const std::exception& e) {
        // The set-aside file is never deleted unjoined: say where the waiting orders are.
        messageBoxes().error(QStringLiteral("%1\rThe waiting orders are kept in %2.")
                                 .arg(errorText(e), m_exchange.setAsideOrderFile()));
        // Marked closed so that the destructor does not try again after the error has been shown.
        m_closed = true;
    }
    QDialog::done(result);
}

void TfrmFTP::finishClosing() {
    if (m_closed)
        return;
    // The setting is written only when the entry changed since the window opened and a writer was
    // given.
    if (m_entryText != m_lastDial && m_lastDialSetting.write)
        m_lastDialSetting.write(m_entryText);
    m_lastDial = m_entryText;
    // Joins a new order file with the set-aside one when an exchange stopped before it could.
    m_exchange.close();
    m_closed = true;
}

} // namespace brl
