/*
 * Keeps the library's shared state in one function-local static guarded by a mutex: the phonebook
 * path, the log, the installed windows and the open exchange's account. Each transfer call goes
 * through runCall, which asks findAccount for an account and then runs the transfer with the log,
 * keeping any failure text per thread. findAccount returns the exchange's account while an
 * exchange is open; otherwise it reads the current phonebook entry and asks the windows for its
 * password. TDCommExchange fills the exchange fields when made and clears them when destroyed. Any
 * entry point that takes the lock calls initialise first, so the library starts itself on first
 * use.
 */
#include "host/core/DComm.h"

#include "host/core/CommLog.h"
#include "host/core/CommTransfer.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <mutex>

namespace brl {

namespace {

// What the library holds between calls, as a closed library would hold it in its own memory.
struct Library {
    // Guards every field below. It is held only briefly and never across a password question or a
    // transfer.
    std::mutex mutex;
    QString settingsFile;
    // A null log also marks the library as not started, which is how initialise and DCommInit tell
    // the two states apart.
    std::unique_ptr<TCommLog> log;
    TCommUi* ui = nullptr;
    // The open exchange: its account, or why it could not start.
    bool exchangeOpen = false;
    // An open exchange with no account is one that could not start: calls then fail with
    // exchangeFailure instead of asking for a password again.
    std::optional<TCommAccount> exchangeAccount;
    QString exchangeFailure;
};

Library& library() {
    static Library instance;
    return instance;
}

// Per thread, so a failure on a worker thread does not overwrite the text the interface thread
// reads.
thread_local QString lastError;

void initialise(Library& lib) {
    // Called with the mutex held.
    if (!lib.log) {
        lib.settingsFile = commSettingsFile();
        lib.log = std::make_unique<TCommLog>(commLogFile());
    }
}

// False when no QCoreApplication exists yet.
bool onInterfaceThread() {
    return QCoreApplication::instance()
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The account for one call or one exchange: the current entry and its password.
std::optional<TCommAccount> findAccount(QString& failure) {
    Library& lib = library();
    TCommUi* ui = nullptr;
    TCommSettings settings;
    {
        const std::lock_guard lock(lib.mutex);
        initialise(lib);
        if (lib.exchangeOpen) {
            if (lib.exchangeAccount)
                return lib.exchangeAccount;
            failure = lib.exchangeFailure;
            return std::nullopt;
        }
        // The phonebook is read again on each call outside an exchange, so an entry chosen through
        // DCommUseEntry applies to the next call.
        const TCommPhonebook phonebook(lib.settingsFile);
        const QString name = phonebook.currentEntry();
        const std::optional<TCommSettings> entry = phonebook.entry(name);
        if (!entry) {
            failure = QStringLiteral("No host connection is set up: use Communications, Setup.");
            return std::nullopt;
        }
        if (const QString problem = validateCommSettings(*entry); !problem.isEmpty()) {
            failure = QStringLiteral("The host connection \"%1\" is not usable: %2").arg(name, problem);
            return std::nullopt;
        }
        settings = *entry;
        ui = lib.ui;
    }
    // Outside an exchange, a call on a worker thread fails here because the password question
    // needs the interface thread.
    if (!onInterfaceThread()) {
        failure = QStringLiteral("No password at hand: transfers off the interface thread run "
                                 "inside an exchange.");
        return std::nullopt;
    }
    // Asked without the lock: the question waits for the clerk.
    const std::optional<QString> password = ui ? ui->password(settings) : std::nullopt;
    if (!password) {
        failure = QStringLiteral("No password was given for %1 at %2.")
                      .arg(settings.user, settings.displayUrl());
        return std::nullopt;
    }
    return TCommAccount{settings, *password};
}

const TCommLog& transferLog() {
    Library& lib = library();
    const std::lock_guard lock(lib.mutex);
    initialise(lib);
    return *lib.log;
}

// Runs one call: finds the account, logs a call that cannot start, keeps the failure text.
template <typename Work> bool runCall(const QString& action, const Work& work) {
    // Cleared first so that a call that succeeds, or that leaves by an exception such as
    // Cancelled, leaves the text empty.
    lastError.clear();
    QString failure;
    const std::optional<TCommAccount> account = findAccount(failure);
    // Fetched even when there is no account, so the "not done" line can still be written.
    const TCommLog& log = transferLog();
    if (!account) {
        log.write(action + QLatin1String(": not done: ") + failure);
        lastError = failure;
        return false;
    }
    const Outcome outcome = work(*account, log);
    if (!outcome)
        lastError = outcome.failure;
    return outcome.ok;
}

} // namespace

// Installs stack: each one restores the one before it, so nested installs must end in reverse
// order.
InstallCommUi::InstallCommUi(TCommUi& ui) {
    Library& lib = library();
    const std::lock_guard lock(lib.mutex);
    m_previous = lib.ui;
    lib.ui = &ui;
}

InstallCommUi::~InstallCommUi() {
    Library& lib = library();
    const std::lock_guard lock(lib.mutex);
    lib.ui = m_previous;
}

void DCommInit(const QString&, const QString&, const QString&) {
    Library& lib = library();
    const std::lock_guard lock(lib.mutex);
    // Dropping the log makes initialise read both file paths again.
    lib.log.reset();
    initialise(lib);
}

TCommPhonebook DCommPhonebook() {
    Library& lib = library();
    const std::lock_guard lock(lib.mutex);
    initialise(lib);
    return TCommPhonebook(lib.settingsFile);
}

void DCommUseEntry(const QString& name) {
    const TCommPhonebook phonebook = DCommPhonebook();
    // An unknown name is ignored and the current entry stays as it was.
    if (phonebook.entryNames().contains(name))
        phonebook.setCurrentEntry(name);
}

QString DCommEditEntry(QWidget* window, const QString& name) {
    TCommUi* ui = nullptr;
    {
        Library& lib = library();
        const std::lock_guard lock(lib.mutex);
        initialise(lib);
        ui = lib.ui;
    }
    return ui ? ui->editEntry(window, name) : QString();
}

void DCommConfiguration(QWidget* window, QObject*) {
    // An empty result means the clerk cancelled, and the current entry is then left unchanged.
    const QString saved = DCommEditEntry(window, DCommPhonebook().currentEntry());
    if (!saved.isEmpty())
        DCommPhonebook().setCurrentEntry(saved);
}

void DCommViewLog(QWidget* window, QObject*) {
    TCommUi* ui = nullptr;
    {
        Library& lib = library();
        const std::lock_guard lock(lib.mutex);
        initialise(lib);
        ui = lib.ui;
    }
    if (ui)
        ui->viewLog(window);
}

QString DCommGetFTPDirectory(const QString&, const QString&, const Progress& progress) {
    QString listing;
    // The result of runCall is dropped: an empty listing together with DCommLastError tells the
    // caller what happened.
    runCall(QStringLiteral("List"), [&](const TCommAccount& account, const TCommLog& log) {
        return commList(account, log, progress, listing);
    });
    return listing;
}

bool DCommGetFTPFile(const QString&, const QString& localPath, const QString& hostName, int mode,
                     const Progress& progress, qint64 maxBytes, qint64 listedSize) {
    FetchLimits limits;
    limits.maxBytes = maxBytes;
    limits.listedSize = listedSize;
    return runCall(QStringLiteral("Get %1").arg(hostName),
                   [&](const TCommAccount& account, const TCommLog& log) {
                       // Only the DCommReplace bit of mode is read; any other bits have no effect.
                       return commGet(account, log, progress, hostName, localPath,
                                      (mode & DCommReplace) != 0, limits);
                   });
}

bool DCommPutFTPFile(const QString&, const QString& localPath, const QString& hostName, int,
                     const Progress& progress) {
    return runCall(QStringLiteral("Put %1").arg(localPath),
                   [&](const TCommAccount& account, const TCommLog& log) {
                       return commPut(account, log, progress, localPath, hostName);
                   });
}

QString DCommLastError() { return lastError; }

TDCommExchange::TDCommExchange() {
    QString failure;
    // Called before exchangeOpen is set, so it reads the phonebook and asks for the password
    // instead of returning an earlier exchange's result. The lock is taken only afterwards because
    // findAccount takes it itself.
    std::optional<TCommAccount> account = findAccount(failure);
    Library& lib = library();
    const std::lock_guard lock(lib.mutex);
    lib.exchangeOpen = true;
    lib.exchangeAccount = std::move(account);
    lib.exchangeFailure = failure;
    m_failure = failure;
}

TDCommExchange::~TDCommExchange() {
    Library& lib = library();
    const std::lock_guard lock(lib.mutex);
    if (lib.exchangeAccount)
        lib.exchangeAccount->password.fill(QLatin1Char('\0'));
    lib.exchangeAccount.reset();
    lib.exchangeFailure.clear();
    lib.exchangeOpen = false;
}

} // namespace brl
