#include "host/frmFTP.h"

#include "host/AddressFile.h"
#include "host/DComm.h"
#include "host/HostFileLimits.h"
#include "host/HostFiles.h"
#include "host/HostRecovery.h"
#include "host/ShipmentLedger.h"
#include "host/StatusBatch.h"
#include "store/AppliedFiles.h"
#include "store/DM1.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/Help.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkingDirs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace brl {

namespace {

QString reportsDir() { return workingDirs().ReportsDir; }

QPushButton* makeButton(const QString& text, const char* name, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setStatusTip(hint);
    button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

} // namespace

QString standardHostFileName(const QString& hostName) {
    for (const char* standard : {HostOrderFile, HostAddressFile, HostDiscrepancyFile, HostBatchFile}) {
        if (hostName.compare(QLatin1String(standard), Qt::CaseInsensitive) == 0)
            return QLatin1String(standard);
    }
    return hostName;
}

TfrmFTP::TfrmFTP(TDM1& dm, QString clerk, LastDialSetting lastDial, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_clerk(std::move(clerk)), m_lastDialSetting(std::move(lastDial)),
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
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    for (const auto key : {QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_X)})
        connect(new QShortcut(key, this), &QShortcut::activated, exit, &QPushButton::click);

    QAction* editEntry = m_popup->addAction(QStringLiteral("&Dial up properties"));
    editEntry->setObjectName(QStringLiteral("DialUpProperties1"));
    QAction* newEntry = m_popup->addAction(QStringLiteral("&New dial up connection"));
    newEntry->setObjectName(QStringLiteral("NewDialUp1"));
    connect(editEntry, &QAction::triggered, this, [this] { editDialUpEntry(); });
    connect(newEntry, &QAction::triggered, this, [this] { newDialUpEntry(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(mapToGlobal(at)); });

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Files Available"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Files Received"), this), 0, 1);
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

    m_lastDial = m_lastDialSetting.read ? m_lastDialSetting.read() : QString();
    ListPhonebookEntries();
    m_entryText = m_entries.contains(m_lastDial) ? m_lastDial : QString();
    useEntry(m_entryText);

    // Work a process cut off is finished first: an order file already imported is never set
    // aside and joined again, orders left aside come back.
    const QStringList recovered =
        RecoverHostFiles(m_dm.connection(), reportsDir(), workingDirs().LogsDir);
    if (!recovered.isEmpty())
        ShowStatus(recovered.join(QLatin1Char(' ')));

    // An oversized order file is set aside for good before it could be set aside for the
    // exchange; the clerk hears of it with the first exchange.
    m_rejectedAtOpen = SetAsideOversizedHostFiles(reportsDir());
    // Last, so that nothing after it can fail and leave the order file aside with no window
    // to bring it back.
    m_setAside = SetAsideOrderFile(reportsDir());
}

TfrmFTP::~TfrmFTP() {
    // A window freed without being closed still brings the waiting orders back; when that
    // fails the set-aside file stays where it is, never deleted.
    try {
        finishClosing();
    } catch (...) {
    }
}

bool TfrmFTP::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        m_hint->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TfrmFTP::ShowStatus(const QString& text) {
    m_status->setText(text);
    m_status->repaint();
}

QString TfrmFTP::statusText() const { return m_status->text(); }

void TfrmFTP::ListPhonebookEntries() {
    m_entries = DCommPhonebook().entryNames();
    if (m_entries.isEmpty())
        ShowStatus(QStringLiteral("No host connection is set up: use Properties."));
}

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
    DCommConfiguration(this, m_properties);
    ListPhonebookEntries();
    const QString current = DCommPhonebook().currentEntry();
    if (!m_entryText.isEmpty() && m_entries.contains(current))
        m_entryText = current;
    useEntry(m_entryText);
}

void TfrmFTP::transfer() {
    if (m_running)
        return;
    m_running = true;
    m_getAll->setEnabled(false);
    m_properties->setEnabled(false);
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
    m_problems = m_rejectedAtOpen;
    m_rejectedAtOpen.clear();
    m_received->clear();
    const QString reports = reportsDir();
    // A file too big to read would stop this and every later exchange.
    m_problems << SetAsideOversizedHostFiles(reports);
    const TDCommExchange exchange; // the entry and its password, once for the whole exchange
    if (!exchange.ready()) {
        ShowStatus(exchange.failure());
        messageBoxes().error(exchange.failure());
        return;
    }

    // Work a process cut off is finished before anything is fetched or applied; the window's
    // own set-aside orders stay aside until step 6.
    {
        const BusyCursor busy;
        const QStringList recovered =
            RecoverHostFiles(m_dm.connection(), reports, workingDirs().LogsDir, m_setAside);
        if (!recovered.isEmpty())
            ShowStatus(recovered.join(QLatin1Char(' ')));
    }

    // 1. What the host holds.
    if (!ListHostFiles())
        return;

    // 2. The shipments file goes first, so the host hears of shipments before it answers.
    if (ShipmentsWaiting(workingDirs())) {
        if (SendShipments() == Step::Cancelled) {
            ShowStatus(QStringLiteral("Transfer cancelled"));
            return;
        }
    }

    // 3. The status batch an earlier exchange left; one received below waits for the next.
    {
        TLongWork work(this, QStringLiteral("Updating Inventory Status"));
        work.useMeter(m_progress);
        StatusBatchOutcome outcome;
        const bool finished = work.run([&](const Progress& progress) {
            outcome = ApplyStatusBatch(m_dm, m_clerk, reports, workingDirs().LogsDir,
                                       [this](const QString& text) { ShowStatus(text); }, progress);
        });
        if (!finished) {
            ShowStatus(QStringLiteral("Transfer cancelled"));
            return;
        }
        if (outcome.exceptions > 0)
            m_problems << QStringLiteral("%1 status record(s) matched no dealer's item; they are in %2.")
                              .arg(outcome.exceptions)
                              .arg(QLatin1String(UpdateExceptionsLog));
    }

    // 4. and 5. Every listed file.
    m_progress->setRange(0, m_available->count());
    m_progress->setValue(0);
    ShowStatus(QStringLiteral("Receiving Files"));
    QSet<QString> fetchedNow; // local names fetched in this exchange
    while (m_available->count() > 0) {
        const QString hostName = m_available->item(0)->text();
        const QString localName = standardHostFileName(hostName);
        const bool again = fetchedNow.contains(localName);
        fetchedNow.insert(localName);
        const Step step = localName == QLatin1String(HostOrderFile)
                              ? FetchOrderFile(hostName, again)
                              : FetchOtherFile(hostName, localName, again);
        if (step == Step::Cancelled) {
            ShowStatus(QStringLiteral("Transfer cancelled"));
            return;
        }
        delete m_available->takeItem(0);
        m_progress->setValue(m_progress->value() + 1);
        QCoreApplication::processEvents();
    }

    // 6. The orders that waited come first, the new ones after them.
    if (!m_setAside.isEmpty()) {
        const BusyCursor busy;
        MergeOrderFile(reports, m_setAside);
        m_setAside.clear();
    }

    // 7. Dealers named in the address file.
    {
        const BusyCursor busy;
        UpdateDealersFromAddressFile(m_dm.connection(), reports,
                                     [this](const QString& text) {
                                         ShowStatus(text);
                                         QCoreApplication::processEvents();
                                     });
    }

    // 8. Never "complete" alone when something did not go through.
    if (m_problems.isEmpty()) {
        ShowStatus(QStringLiteral("Processing Complete"));
        return;
    }
    ShowStatus(QStringLiteral("Processing Complete, with problems: %1").arg(m_problems.join(QLatin1Char(' '))));
    messageBoxes().warning(QStringLiteral("Processing Complete, but not everything went through:\r")
                           + m_problems.join(QLatin1Char('\r')));
}

bool TfrmFTP::ListHostFiles() {
    ShowStatus(QStringLiteral("Checking for files at Qel"));
    m_available->clear();
    QString listing, failure;
    TLongWork work(this, QStringLiteral("Checking for files at Qel"));
    const bool finished = work.runOnWorker([&](const Progress& progress) {
        listing = DCommGetFTPDirectory(QLatin1String(HostIdentity), QString(), progress);
        failure = DCommLastError(); // kept per thread: read it where the call ran
    });
    if (!finished) {
        ShowStatus(QStringLiteral("Transfer cancelled"));
        return false;
    }
    if (!failure.isEmpty()) {
        // An unreadable host is not a host without files: the exchange stops here. The
        // library's text already says what failed.
        ShowStatus(failure);
        messageBoxes().error(failure);
        return false;
    }
    m_listedSizes = listedFileSizes(listing);
    m_available->addItems(SelectHostFiles(listing));
    ShowStatus(QStringLiteral("%1 Files Found").arg(m_available->count()));
    m_available->repaint();
    return true;
}

TfrmFTP::Step TfrmFTP::SendShipments() {
    ShowStatus(QStringLiteral("Sending Orders to Qel"));
    ShipmentSendOutcome outcome;
    TLongWork work(this, QStringLiteral("Sending Orders to Qel"));
    work.disable({m_available});
    const WorkingDirs dirs = workingDirs();
    // A snapshot of the file is sent: records appended meanwhile (another copy of the program
    // on this data folder) stay for the next exchange.
    const bool finished = work.runOnWorker([&](const Progress& progress) {
        outcome = SendShipmentsFile(dirs, [&](const QString& path, QString& failure) {
            const bool sent = DCommPutFTPFile(QLatin1String(HostIdentity), path,
                                              QStringLiteral("Shipped/BRINVShip"), 0, progress);
            failure = DCommLastError();
            return sent;
        });
    });
    if (!finished)
        return Step::Cancelled;
    m_problems << outcome.notes;
    switch (outcome.result) {
    case ShipmentSendOutcome::Result::NothingToSend:
        return Step::Done;
    case ShipmentSendOutcome::Result::Sent:
        ShowStatus(QStringLiteral("Orders sent to Qel"));
        return Step::Done;
    case ShipmentSendOutcome::Result::Busy:
        ShowStatus(outcome.failure);
        m_problems << outcome.failure;
        return Step::Failed;
    case ShipmentSendOutcome::Result::Failed:
        break;
    }
    ShowStatus(QStringLiteral("Send Failure: %1").arg(outcome.failure));
    m_problems << QStringLiteral("Send Failure: %1 (the shipments stay and go with the next "
                                 "exchange).")
                      .arg(outcome.failure);
    messageBoxes().error(QStringLiteral("Send Failure"));
    return Step::Failed;
}

TfrmFTP::Step TfrmFTP::FetchHostFile(const QString& hostName, const QString& localName, bool& received,
                                      const QString& shownAs) {
    received = false;
    QString failure;
    TLongWork work(this, QStringLiteral("Receiving %1").arg(hostName));
    work.disable({m_available});
    const QString local = reportsDir() + localName;
    const bool finished = work.runOnWorker([&](const Progress& progress) {
        // The clerk agreed to replace an existing file (or there was none).
        received = DCommGetFTPFile(QLatin1String(HostIdentity), local, hostName, DCommReplace, progress,
                                   hostFileLimit(localName), m_listedSizes.value(hostName, -1));
        failure = DCommLastError();
    });
    if (!finished)
        return Step::Cancelled;
    if (!received) {
        m_problems << QStringLiteral("%1 was not received: %2").arg(hostName, failure);
        return Step::Failed;
    }
    m_received->addItem(shownAs.isEmpty() ? localName : shownAs);
    return Step::Done;
}

TfrmFTP::Step TfrmFTP::FetchOrderFile(const QString& hostName, bool again) {
    // An order file is never replaced: orders not yet imported would be lost. It arrives under
    // a name of its own and its lines are joined after those already waiting.
    const QString reports = reportsDir();
    const QString incoming = NewOrderFileName(reports);
    bool received = false;
    const Step step = FetchHostFile(hostName, incoming, received, QLatin1String(HostOrderFile));
    if (step != Step::Done || !received)
        return step;
    const BusyCursor busy;
    const QByteArray digest = contentDigest(readHostFile(reports + incoming));
    if (m_ordersReceived.contains(digest)) {
        QFile::remove(reports + incoming); // made by this fetch
        m_problems << QStringLiteral("%1 held the same orders as an order file received before; "
                                     "they were not added a second time.")
                          .arg(hostName);
        return Step::Done;
    }
    JoinReceivedOrderFile(reports, incoming);
    m_ordersReceived.insert(digest);
    if (again)
        m_problems << QStringLiteral("A second order file (\"%1\") arrived in this exchange; its "
                                     "orders were added after those of the first.")
                          .arg(hostName);
    return Step::Done;
}

TfrmFTP::Step TfrmFTP::FetchOtherFile(const QString& hostName, const QString& localName, bool again) {
    const QString reports = reportsDir();
    if (again)
        m_problems << QStringLiteral("A second file named %1 (\"%2\") was listed in this exchange.")
                          .arg(localName, hostName);
    if (QFileInfo::exists(reports + localName)) {
        // The file there has not been processed yet: it is never overwritten.
        if (!messageBoxes().yesNo(QStringLiteral("File \"%1\" exists!\rDo you want to replace it?")
                                      .arg(localName))) {
            m_problems << QStringLiteral("%1 was not received: the earlier %2, not yet processed, "
                                         "was kept.")
                              .arg(hostName, localName);
            return Step::Failed;
        }
        const QString kept = KeepHostFileAside(reports, localName);
        m_problems << QStringLiteral("The earlier %1 had not been processed; it is kept as %2.")
                          .arg(localName, QFileInfo(kept).fileName());
    }
    bool received = false;
    const Step step = FetchHostFile(hostName, localName, received);
    if (received && localName == QLatin1String(HostDiscrepancyFile)) {
        const BusyCursor busy;
        StoreDiscrepancyReport(reports);
    }
    return step;
}

void TfrmFTP::done(int result) {
    if (m_running) {
        m_closeRequested = true;
        return;
    }
    try {
        finishClosing();
    } catch (const std::exception& e) {
        // The set-aside file is never deleted unjoined: say where the waiting orders are.
        messageBoxes().error(QStringLiteral("%1\rThe waiting orders are kept in %2.")
                                 .arg(errorText(e), m_setAside));
        m_closed = true;
    }
    QDialog::done(result);
}

void TfrmFTP::finishClosing() {
    if (m_closed)
        return;
    if (m_entryText != m_lastDial && m_lastDialSetting.write)
        m_lastDialSetting.write(m_entryText);
    m_lastDial = m_entryText;
    // Joins a new order file with the set-aside one when an exchange stopped before it could.
    RestoreOrderFile(reportsDir(), m_setAside);
    m_setAside.clear();
    m_closed = true;
}

} // namespace brl
