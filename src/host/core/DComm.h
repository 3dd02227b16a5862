#pragma once

// The communication library: every file that goes to or comes from the host passes through
// these calls. It keeps its own phonebook of connection entries (host, account, protocol,
// timeouts), its own transfer log, and the account's password in the desktop's secret store.
//
// The transfer window runs one exchange like this (the calls may run on a worker thread
// inside the exchange, so the window keeps painting and Cancel works):
//
//     TDCommExchange exchange;          // interface thread: finds the entry, gets the password
//     if (!exchange.ready()) { show exchange.failure(); return; }
//     QString listing;
//     work.runOnWorker([&](const Progress& p) { listing = DCommGetFTPDirectory(HostIdentity, {}, p); });
//     ...DCommPutFTPFile(HostIdentity, reports + "BRINVShip", "Shipped/BRINVShip", 0, p)...
//     ...DCommGetFTPFile(HostIdentity, reports + name, name, DCommReplace, p)...
//
// Core code only: the windows (settings dialog, password question, log viewer) are reached
// through TCommUi, which the interface layer installs.

#include "host/core/CommSettings.h"
#include "host/core/CommTransfer.h"
#include "toolkit/core/Progress.h"

#include <QString>
#include <QStringList>

#include <optional>

class QObject;
class QWidget;

namespace brl {

// The agency's identity at the host, the first argument of every transfer call.
inline constexpr auto HostIdentity = "BR";

// The last argument of DCommGetFTPFile: with this bit an existing local file is replaced (the
// transfer window asks the clerk first); without it an existing file stays and the fetch
// fails. DCommPutFTPFile takes 0: the host's copy of the file is always replaced, as a plain
// FTP send does.
inline constexpr int DCommReplace = 1;

// The library's windows, installed by the interface layer (CommDesktop). Without one the
// library shows nothing and has no password to give.
class TCommUi {
public:
    virtual ~TCommUi() = default;
    // Shows the settings of the entry of that name (a new entry when empty) over the window.
    // The name the entry was saved under; empty when the clerk cancelled.
    virtual QString editEntry(QWidget* window, const QString& name) = 0;
    // Shows the transfer log over the window.
    virtual void viewLog(QWidget* window) = 0;
    // The entry's password: from the desktop's secret store, or asked of the clerk when the
    // store has none or does not answer. nullopt when the clerk gives none. Called on the
    // interface thread only.
    virtual std::optional<QString> password(const TCommSettings& settings) = 0;
};

// Installs the library's windows for its lifetime.
class InstallCommUi {
public:
    explicit InstallCommUi(TCommUi& ui);
    ~InstallCommUi();
    InstallCommUi(const InstallCommUi&) = delete;
    InstallCommUi& operator=(const InstallCommUi&) = delete;

private:
    TCommUi* m_previous;
};

// Starts the library: its phonebook (commSettingsFile()) and its log (commLogFile()). The
// three texts are accepted and not used. Called once at start-up; the calls below start the
// library themselves when it was not.
void DCommInit(const QString& = {}, const QString& = {}, const QString& = {});

// The settings dialog of the current entry (Communications > Setup, the transfer window's
// Properties). The sender (menu entry or button) is accepted and not used.
void DCommConfiguration(QWidget* window, QObject* sender = nullptr);

// The transfer log in the log viewer, or "No log information available".
void DCommViewLog(QWidget* window, QObject* sender = nullptr);

// The host's listing of the entry's remote folder: lines "name|type\n", type "f" for a file,
// "name|f|size\n" when the host gave the file's size.
// Empty text when the listing failed (DCommLastError says why). The second text is accepted
// and not used.
QString DCommGetFTPDirectory(const QString& hostId, const QString& reserved,
                             const Progress& progress = noProgress());

// Fetches the host's file hostName (a plain name, as listed) to localPath; true when the
// whole file is there. The file arrives under a temporary name and takes its name only when
// complete; see DCommReplace for the mode. A file bigger than maxBytes, one that would leave
// less than DataDiskMargin free on the local disk, and one whose size is not the listedSize
// (when the listing gave one, -1 otherwise) or the host's SIZE answer fail and leave nothing.
// A progress answering false stops the fetch and throws Cancelled.
bool DCommGetFTPFile(const QString& hostId, const QString& localPath, const QString& hostName,
                     int mode, const Progress& progress = noProgress(),
                     qint64 maxBytes = DefaultFetchLimit, qint64 listedSize = -1);

// Sends localPath to the host as hostName ("Shipped/BRINVShip"); true when the host holds the
// whole file under that name. A progress answering false stops the send and throws Cancelled.
bool DCommPutFTPFile(const QString& hostId, const QString& localPath, const QString& hostName,
                     int mode, const Progress& progress = noProgress());

// Why the last call of this thread failed, as a clerk can read it (no password in it); empty
// after a call that succeeded.
QString DCommLastError();

// One exchange with the host: for its lifetime every call uses the entry current at its start
// and the password found (or asked) once at its start, kept in memory only and forgotten when
// the exchange ends. Made on the interface thread. Calls outside an exchange find the entry
// and the password each time, and can do so only on the interface thread.
class TDCommExchange {
public:
    TDCommExchange();
    ~TDCommExchange();
    TDCommExchange(const TDCommExchange&) = delete;
    TDCommExchange& operator=(const TDCommExchange&) = delete;

    // False when no entry is set up or no password was given; failure() says which.
    bool ready() const { return m_failure.isEmpty(); }
    const QString& failure() const { return m_failure; }

private:
    QString m_failure;
};

// The phonebook of connection entries, for the transfer window's dial-up menu.
TCommPhonebook DCommPhonebook();
// Makes the entry the one the transfers use (the transfer window's entry text).
void DCommUseEntry(const QString& name);
// The settings dialog for an entry of the phonebook (empty name: a new entry). The name saved,
// empty when the clerk cancelled.
QString DCommEditEntry(QWidget* window, const QString& name);

} // namespace brl
