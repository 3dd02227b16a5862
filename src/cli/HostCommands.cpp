// brlmb exchange and import-orders.
#include "cli/Command.h"

#include "host/CommSetupDlg.h"
#include "host/core/DComm.h"
#include "host/core/HostExchange.h"
#include "inventory/core/OrderImport.h"
#include "shell/Logon.h"
#include "store/DM1.h"
#include "toolkit/core/AutoLog.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

namespace brl {

namespace {

// The communication library's windows for a run without one: no dialog, no log viewer, and the
// host password from --password-file or the desktop's secret store, never from a prompt.
class CommandCommUi final : public TCommUi {
public:
    // The password is stored before m_installed is built, since members are built in declaration
    // order; m_installed is given this object, so the settings it carries stay in place for as
    // long as comm lives in runExchange.
    explicit CommandCommUi(std::optional<QString> password) : m_password(std::move(password)), m_installed(*this) {}
    // Returns an empty string, so no entry is edited and no dialog is opened.
    QString editEntry(QWidget*, const QString&) override { return {}; }
    void viewLog(QWidget*) override {}
    // The lookup runs in a fixed order. A --password-file value wins, then a password found in the
    // secret store under the settings' key, then an empty password when the settings use a key
    // file. Otherwise nullopt means no password is known.
    std::optional<QString> password(const TCommSettings& settings) override {
        if (m_password)
            return m_password;
        const TSecretStore::Read stored = TSecretStore().read(settings.secretKey());
        if (stored.status == TSecretStore::Status::Found)
            return stored.password;
        // A private key without a passphrase needs no password.
        if (settings.usesKeyFile())
            return QString();
        return std::nullopt;
    }

private:
    std::optional<QString> m_password;
    InstallCommUi m_installed;
};

} // namespace

// --replace and --entry are checked before any table is opened, so a bad option is refused before
// the data are touched. For example, --replace sometimes is refused at once.
ExitStatus runExchange(const CommandRun& run) {
    // Without --replace the answer is "never", so an unattended exchange never replaces a file.
    const QString replace = run.line.has(QStringLiteral("replace"))
                                ? run.line.value(QStringLiteral("replace"))
                                : QStringLiteral("never");
    if (replace != QLatin1String("never") && replace != QLatin1String("always"))
        throw Refused(QStringLiteral("--replace takes never or always."));
    std::optional<QString> password;
    if (run.line.has(QStringLiteral("password-file")))
        password = readSecretFile(run.line.value(QStringLiteral("password-file")),
                                  QStringLiteral("the host account's password"));
    // The entry must be one of the phonebook's names; DCommUseEntry is called only after that
    // check passes.
    if (run.line.has(QStringLiteral("entry"))) {
        const QString entry = run.line.value(QStringLiteral("entry"));
        if (!DCommPhonebook().entryNames().contains(entry))
            throw Refused(QStringLiteral("There is no connection entry \"%1\" (Communications > "
                                         "Setup makes one).")
                              .arg(entry));
        DCommUseEntry(entry);
    }
    // comm lives until the function returns, so it covers exchange.run and exchange.close.
    const CommandCommUi comm(password);

    TDM1 dm(run.dirs.AppDir, run.dirs.TablesDir);
    openTablesForCommand(run, dm);
    // Declared after dm, so the guard runs RunLogOff before dm is destroyed. It runs on every
    // exit: a return, a rethrown exception or a Refused.
    const auto logOff = qScopeGuard([&dm] { RunLogOff(dm); });

    HostExchange exchange(dm, run.clerk, run.dirs);
    // Each line that open() returns is logged as a step before the exchange runs.
    for (const QString& finished : exchange.open())
        run.step(finished);
    ExchangeCallbacks callbacks;
    // The window shows a failure in its status line and in a box; here it is logged once.
    QString lastStatus;
    // Each status text is logged as a step and remembered, so error() can tell when it is
    // repeating it.
    callbacks.status = [&run, &lastStatus](const QString& text) {
        lastStatus = text;
        run.step(text);
    };
    // Every replace question gets the same answer, true only for --replace always. The question
    // and that answer are logged together.
    callbacks.askReplace = [&run, always = replace == QLatin1String("always")](const QString& question) {
        run.step(QStringLiteral("%1 - %2").arg(question, always ? QStringLiteral("replaced (--replace always)")
                                                                : QStringLiteral("kept (--replace never)")));
        return always;
    };
    // When the error text equals the last status, the text is already in the log, so it only goes
    // to standard error. Any other text is recorded as a problem. For example, a status "Login
    // failed" followed by an error "Login failed" is printed once, not logged twice.
    callbacks.error = [&run, &lastStatus](const QString& text) {
        if (text == lastStatus)
            printError(QStringLiteral("brlmb %1: %2").arg(run.line.command, text));
        else
            run.problem(text);
    };
    callbacks.warning = [&run](const QString& text) { run.problem(text); };
    callbacks.listed = [&run](const QStringList& files) {
        run.step(files.isEmpty() ? QStringLiteral("The host lists no files.")
                                 : QStringLiteral("The host lists: %1").arg(files.join(QStringLiteral(", "))));
    };
    // An empty received name means the host file did not arrive.
    callbacks.fileDone = [&run](const QString& hostName, const QString& received) {
        run.step(received.isEmpty() ? QStringLiteral("%1: not received").arg(hostName)
                                    : QStringLiteral("%1: received as %2").arg(hostName, received));
    };
    HostExchange::Result result = HostExchange::Result::Stopped;
    // close() runs on both paths, before a rethrow as well as before the problems are read and the
    // result is mapped.
    try {
        result = exchange.run(callbacks);
    } catch (...) {
        exchange.close();
        throw;
    }
    exchange.close();
    // The exchange's own problems are logged after close, before the outcome line.
    for (const QString& problem : exchange.problems())
        run.problem(problem);
    // Complete maps to Done and Busy to InUse; WithProblems, Stopped and Cancelled map to Failed.
    switch (result) {
    case HostExchange::Result::Complete:
        run.step(QStringLiteral("Exchange complete."));
        return ExitStatus::Done;
    case HostExchange::Result::WithProblems:
        run.problem(QStringLiteral("The exchange ended with problems."));
        return ExitStatus::Failed;
    case HostExchange::Result::Stopped:
        run.problem(QStringLiteral("The exchange stopped."));
        return ExitStatus::Failed;
    case HostExchange::Result::Busy:
        // Nothing was tried: a script may run it again once the other exchange is done.
        return ExitStatus::InUse;
    // Cancelled, and any value not listed, falls through to the shared tail below.
    case HostExchange::Result::Cancelled:
        break;
    }
    run.problem(QStringLiteral("The exchange was cancelled."));
    return ExitStatus::Failed;
}

// A missing order file counts as success with nothing done. Otherwise the file is imported, and a
// stop is logged both here and in Error.log.
ExitStatus runImportOrders(const CommandRun& run) {
    TDM1 dm(run.dirs.AppDir, run.dirs.TablesDir);
    openTablesForCommand(run, dm);
    const auto logOff = qScopeGuard([&dm] { RunLogOff(dm); });
    const QString path = OrderFilePath(run.dirs.ReportsDir);
    if (!QFileInfo::exists(path)) {
        run.step(QStringLiteral("No order file from the host: nothing to import."));
        return ExitStatus::Done;
    }
    // The import is given the reports folder, where OrderFilePath also looks for the file.
    const OrderImportOutcome outcome = ImportOrderFile(dm.connection(), run.dirs.ReportsDir);
    for (const QString& earlier : outcome.finishedEarlier)
        run.step(QStringLiteral("An earlier import cut off after its orders were stored has been "
                                "finished: %1")
                     .arg(earlier));
    // Unless the import stopped, the run is Done and the count of stored lines is logged.
    if (!outcome.stopped()) {
        run.step(QStringLiteral("%1 order lines imported.").arg(outcome.stored));
        return ExitStatus::Done;
    }
    const QString text = OrderImportStopText(outcome, path);
    // The error log has it too, as when New Orders stops in the window.
    try {
        // The stop text is written between double quotes. If the log cannot be written, that is
        // reported, but the run still ends Failed because of the stop.
        TAutoLog(QStringLiteral("Error.log"), run.dirs.LogsDir).AppendLogLine(QLatin1Char('"') + text + QLatin1Char('"'));
    } catch (const std::exception& e) {
        run.problem(QStringLiteral("Error.log could not be written: %1").arg(errorText(e)));
    }
    run.problem(QStringLiteral("New Orders stopped: %1").arg(text));
    return ExitStatus::Failed;
}

} // namespace brl
