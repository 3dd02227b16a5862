#include "host/core/HostExchange.h"

#include "host/core/AddressFile.h"
#include "host/core/DComm.h"
#include "host/core/HostFileLimits.h"
#include "host/core/HostFiles.h"
#include "host/core/HostRecovery.h"
#include "host/core/ShipmentLedger.h"
#include "host/core/StatusBatch.h"
#include "store/AppliedFiles.h"
#include "store/DM1.h"
#include "store/ExchangeLock.h"
#include "toolkit/core/Error.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace brl {

QString standardHostFileName(const QString& hostName) {
    for (const char* standard :
         {HostOrderFile, HostAddressFile, HostDiscrepancyFile, HostBatchFile}) {
        if (hostName.compare(QLatin1String(standard), Qt::CaseInsensitive) == 0)
            return QLatin1String(standard);
    }
    return hostName;
}

HostExchange::HostExchange(TDM1& dm, QString clerk, WorkingDirs dirs)
    : m_dm(dm), m_clerk(std::move(clerk)), m_dirs(std::move(dirs)) {}

HostExchange::~HostExchange() {
    // Freed without being closed, the exchange still brings the waiting orders back; when
    // that fails the set-aside file stays where it is, never deleted.
    try {
        close();
    } catch (...) {
    }
}

QStringList HostExchange::open() {
    // Work a process cut off is finished first: an order file already imported is never set
    // aside and joined again, orders left aside come back.
    const QStringList recovered = RecoverHostFiles(m_dm.connection(), m_dirs.ReportsDir,
                                                   m_dirs.LogsDir);
    // An oversized order file is set aside for good before it could be set aside for the
    // exchange; the clerk hears of it with the first exchange.
    m_rejectedAtOpen = SetAsideOversizedHostFiles(m_dirs.ReportsDir);
    // Last, so that nothing after it can fail and leave the order file aside with nobody to
    // bring it back.
    m_setAside = SetAsideOrderFile(m_dirs.ReportsDir);
    m_opened = true;
    return recovered;
}

void HostExchange::close() {
    if (!m_opened)
        return;
    // Joins a new order file with the set-aside one when an exchange stopped before it could.
    RestoreOrderFile(m_dirs.ReportsDir, m_setAside);
    m_setAside.clear();
    m_opened = false;
}

void HostExchange::tell(const QString& text) {
    if (m_callbacks && m_callbacks->status)
        m_callbacks->status(text);
}

bool HostExchange::runStep(ExchangeStep kind, const QString& caption,
                           const std::function<void(const Progress&)>& step) {
    if (m_callbacks && m_callbacks->run)
        return m_callbacks->run(kind, caption, step);
    try {
        step(noProgress());
    } catch (const Cancelled&) {
        return false;
    }
    return true;
}

HostExchange::Result HostExchange::run(const ExchangeCallbacks& callbacks) {
    m_callbacks = &callbacks;
    struct Forget {
        const ExchangeCallbacks*& callbacks;
        ~Forget() { callbacks = nullptr; }
    } forget{m_callbacks};

    // One exchange at a time among the workstations of a server; the refused one touches
    // neither the host nor a file.
    std::optional<ExchangeLock> oneAtATime;
    try {
        oneAtATime.emplace(m_dm.connection(), m_clerk);
    } catch (const ExchangeBusy& busy) {
        tell(busy.message());
        if (callbacks.error)
            callbacks.error(busy.message());
        return Result::Busy;
    }

    const QString reports = m_dirs.ReportsDir;
    m_problems = m_rejectedAtOpen;
    m_rejectedAtOpen.clear();
    // A file too big to read would stop this and every later exchange.
    m_problems << SetAsideOversizedHostFiles(reports);
    const TDCommExchange exchange; // the entry and its password, once for the whole exchange
    if (!exchange.ready()) {
        tell(exchange.failure());
        if (callbacks.error)
            callbacks.error(exchange.failure());
        return Result::Stopped;
    }

    // Work a process cut off is finished before anything is fetched or applied; the set-aside
    // orders stay aside until step 6.
    QStringList recovered;
    runStep(ExchangeStep::Quick, QStringLiteral("Checking for unfinished work"),
            [&](const Progress&) {
                recovered = RecoverHostFiles(m_dm.connection(), reports, m_dirs.LogsDir,
                                             m_setAside);
            });
    if (!recovered.isEmpty())
        tell(recovered.join(QLatin1Char(' ')));

    // 1. What the host holds.
    QStringList files;
    if (!listHostFiles(files))
        return Result::Stopped;

    // 2. The shipments file goes first, so the host hears of shipments before it answers.
    if (ShipmentsWaiting(m_dirs) && sendShipments() == Step::Cancelled) {
        tell(QStringLiteral("Transfer cancelled"));
        return Result::Cancelled;
    }

    // 3. The status batch an earlier exchange left; one received below waits for the next.
    StatusBatchOutcome outcome;
    const bool applied = runStep(
        ExchangeStep::Tables, QStringLiteral("Updating Inventory Status"),
        [&](const Progress& progress) {
            outcome = ApplyStatusBatch(m_dm, m_clerk, reports, m_dirs.LogsDir,
                                       [this](const QString& text) { tell(text); }, progress);
        });
    if (!applied) {
        tell(QStringLiteral("Transfer cancelled"));
        return Result::Cancelled;
    }
    if (outcome.exceptions > 0)
        m_problems << QStringLiteral("%1 status record(s) matched no dealer's item; they are in "
                                     "%2.")
                          .arg(outcome.exceptions)
                          .arg(QLatin1String(UpdateExceptionsLog));

    // 4. and 5. Every listed file.
    tell(QStringLiteral("Receiving Files"));
    QSet<QString> fetchedNow; // local names fetched in this exchange
    for (const QString& hostName : files) {
        const QString localName = standardHostFileName(hostName);
        const bool again = fetchedNow.contains(localName);
        fetchedNow.insert(localName);
        QString shown;
        const Step step = localName == QLatin1String(HostOrderFile)
                              ? fetchOrderFile(hostName, again, shown)
                              : fetchOtherFile(hostName, localName, again, shown);
        if (step == Step::Cancelled) {
            tell(QStringLiteral("Transfer cancelled"));
            return Result::Cancelled;
        }
        if (callbacks.fileDone)
            callbacks.fileDone(hostName, shown);
    }

    // 6. The orders that waited come first, the new ones after them.
    if (!m_setAside.isEmpty()) {
        runStep(ExchangeStep::Quick, QStringLiteral("Joining the waiting orders"),
                [&](const Progress&) { MergeOrderFile(reports, m_setAside); });
        m_setAside.clear();
    }

    // 7. Dealers named in the address file.
    runStep(ExchangeStep::Quick, QStringLiteral("Updating dealers"), [&](const Progress&) {
        UpdateDealersFromAddressFile(m_dm.connection(), reports,
                                     [this](const QString& text) { tell(text); });
    });

    // 8. Never "complete" alone when something did not go through.
    if (m_problems.isEmpty()) {
        tell(QStringLiteral("Processing Complete"));
        return Result::Complete;
    }
    tell(QStringLiteral("Processing Complete, with problems: %1")
             .arg(m_problems.join(QLatin1Char(' '))));
    if (callbacks.warning)
        callbacks.warning(QStringLiteral("Processing Complete, but not everything went "
                                         "through:\r") +
                          m_problems.join(QLatin1Char('\r')));
    return Result::WithProblems;
}

bool HostExchange::listHostFiles(QStringList& files) {
    tell(QStringLiteral("Checking for files at Qel"));
    QString listing, failure;
    const bool finished = runStep(ExchangeStep::Transfer, QStringLiteral("Checking for files at Qel"),
                                  [&](const Progress& progress) {
                                      listing = DCommGetFTPDirectory(
                                          QLatin1String(HostIdentity), QString(), progress);
                                      // Kept per thread: read it where the call ran.
                                      failure = DCommLastError();
                                  });
    if (!finished) {
        tell(QStringLiteral("Transfer cancelled"));
        return false;
    }
    if (!failure.isEmpty()) {
        // An unreadable host is not a host without files: the exchange stops here. The
        // library's text already says what failed.
        tell(failure);
        if (m_callbacks->error)
            m_callbacks->error(failure);
        return false;
    }
    m_listedSizes = listedFileSizes(listing);
    files = SelectHostFiles(listing);
    if (m_callbacks->listed)
        m_callbacks->listed(files);
    tell(QStringLiteral("%1 Files Found").arg(files.size()));
    return true;
}

HostExchange::Step HostExchange::sendShipments() {
    tell(QStringLiteral("Sending Orders to Qel"));
    ShipmentSendOutcome outcome;
    const WorkingDirs dirs = m_dirs;
    // A snapshot of the file is sent: records appended meanwhile (another copy of the program
    // on this data folder) stay for the next exchange.
    const bool finished = runStep(
        ExchangeStep::Transfer, QStringLiteral("Sending Orders to Qel"),
        [&](const Progress& progress) {
            outcome = SendShipmentsFile(dirs, [&](const QString& path, QString& failure) {
                const bool sent = DCommPutFTPFile(QLatin1String(HostIdentity), path,
                                                  QStringLiteral("Shipped/BRINVShip"), 0,
                                                  progress);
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
        tell(QStringLiteral("Orders sent to Qel"));
        return Step::Done;
    case ShipmentSendOutcome::Result::Busy:
        tell(outcome.failure);
        m_problems << outcome.failure;
        return Step::Failed;
    case ShipmentSendOutcome::Result::Failed:
        break;
    }
    tell(QStringLiteral("Send Failure: %1").arg(outcome.failure));
    m_problems << QStringLiteral("Send Failure: %1 (the shipments stay and go with the next "
                                 "exchange).")
                      .arg(outcome.failure);
    if (m_callbacks->error)
        m_callbacks->error(QStringLiteral("Send Failure"));
    return Step::Failed;
}

HostExchange::Step HostExchange::fetchHostFile(const QString& hostName, const QString& localName,
                                               bool& received) {
    received = false;
    QString failure;
    const QString local = m_dirs.ReportsDir + localName;
    const qint64 listedSize = m_listedSizes.value(hostName, -1);
    const bool finished = runStep(
        ExchangeStep::Transfer, QStringLiteral("Receiving %1").arg(hostName),
        [&](const Progress& progress) {
            // The clerk agreed to replace an existing file (or there was none).
            received = DCommGetFTPFile(QLatin1String(HostIdentity), local, hostName,
                                       DCommReplace, progress, hostFileLimit(localName),
                                       listedSize);
            failure = DCommLastError();
        });
    if (!finished)
        return Step::Cancelled;
    if (!received) {
        m_problems << QStringLiteral("%1 was not received: %2").arg(hostName, failure);
        return Step::Failed;
    }
    return Step::Done;
}

HostExchange::Step HostExchange::fetchOrderFile(const QString& hostName, bool again,
                                                QString& shown) {
    // An order file is never replaced: orders not yet imported would be lost. It arrives under
    // a name of its own and its lines are joined after those already waiting.
    const QString reports = m_dirs.ReportsDir;
    const QString incoming = NewOrderFileName(reports);
    bool received = false;
    const Step step = fetchHostFile(hostName, incoming, received);
    if (step != Step::Done || !received)
        return step;
    shown = QLatin1String(HostOrderFile);
    runStep(ExchangeStep::Quick, QStringLiteral("Joining the orders"), [&](const Progress&) {
        const QByteArray digest = contentDigest(readHostFile(reports + incoming));
        if (m_ordersReceived.contains(digest)) {
            QFile::remove(reports + incoming); // made by this fetch
            m_problems << QStringLiteral("%1 held the same orders as an order file received "
                                         "before; they were not added a second time.")
                              .arg(hostName);
            return;
        }
        JoinReceivedOrderFile(reports, incoming);
        m_ordersReceived.insert(digest);
        if (again)
            m_problems << QStringLiteral("A second order file (\"%1\") arrived in this "
                                         "exchange; its orders were added after those of the "
                                         "first.")
                              .arg(hostName);
    });
    return Step::Done;
}

HostExchange::Step HostExchange::fetchOtherFile(const QString& hostName,
                                                const QString& localName, bool again,
                                                QString& shown) {
    const QString reports = m_dirs.ReportsDir;
    if (again)
        m_problems << QStringLiteral("A second file named %1 (\"%2\") was listed in this "
                                     "exchange.")
                          .arg(localName, hostName);
    if (QFileInfo::exists(reports + localName)) {
        // The file there has not been processed yet: it is never overwritten.
        const QString question =
            QStringLiteral("File \"%1\" exists!\rDo you want to replace it?").arg(localName);
        if (!m_callbacks->askReplace || !m_callbacks->askReplace(question)) {
            m_problems << QStringLiteral("%1 was not received: the earlier %2, not yet "
                                         "processed, was kept.")
                              .arg(hostName, localName);
            return Step::Failed;
        }
        const QString kept = KeepHostFileAside(reports, localName);
        m_problems << QStringLiteral("The earlier %1 had not been processed; it is kept as %2.")
                          .arg(localName, QFileInfo(kept).fileName());
    }
    bool received = false;
    const Step step = fetchHostFile(hostName, localName, received);
    if (received) {
        shown = localName;
        if (localName == QLatin1String(HostDiscrepancyFile))
            runStep(ExchangeStep::Quick, QStringLiteral("Filing the discrepancy report"),
                    [&](const Progress&) { StoreDiscrepancyReport(reports); });
    }
    return step;
}

} // namespace brl
