/*
 * Turns the brlmb command line into an exit status. runCommandLine parses the arguments, answers
 * help without starting Qt, then starts an off-screen QApplication and runs sample,
 * copy-from-server, or a command on the data folder. runOnDataFolder picks the folder, opens the
 * run's log and installs CommandBoxes so the shared routines' messages go to that log. It then
 * chooses the database, holds the data session, checks the clerk and dispatches the command.
 * Errors become exit statuses at both levels, and the clerk id is cleared after each data-folder
 * run.
 */
#include "cli/RunCommand.h"

#include "cli/Command.h"
#include "cli/SampleCommand.h"
#include "host/core/DComm.h"
#include "shell/core/Clerk.h"
#include "shell/core/ClerkAccounts.h"
#include "shell/core/DataSession.h"
#include "shell/core/QelRegistry.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/core/Progress.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace brl {

namespace {

// The clerk a command's work is stamped with when no --clerk is given.
const auto CommandClerk = QStringLiteral("BRLMB");

// The boxes the shared routines show, for a run without a window: what they tell goes to the
// log (warnings and errors to standard error too); every question is answered No, so nothing
// is replaced or created on a guess.
class CommandBoxes final : public MessageBoxes {
public:
    // Keeps a reference to the run, so the boxes must not outlive it; runOnDataFolder builds them
    // after run.
    explicit CommandBoxes(const CommandRun& run) : m_run(run) {}
    void information(const QString& text) override { m_run.log.line(text); }
    void warning(const QString& text) override { m_run.problem(text); }
    void error(const QString& text) override { m_run.problem(text); }
    // Every yes/no question is logged and answered No; yesNoCancel always answers Cancel.
    bool yesNo(const QString& text) override {
        m_run.log.line(QStringLiteral("%1 - answered No").arg(text));
        return false;
    }
    Answer yesNoCancel(const QString& text) override {
        m_run.log.line(QStringLiteral("%1 - answered Cancel").arg(text));
        return Answer::Cancel;
    }

private:
    const CommandRun& m_run;
};

// argv[0], the program itself, is skipped, and each argument is decoded with the local 8-bit
// encoding.
QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int k = 1; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);
    return arguments;
}

// The run as the log shows it; option values are file names and choices, never secrets.
QString shownCommandLine(const CommandLine& line) {
    QStringList parts{line.command};
    for (const QString& argument : line.arguments)
        parts << argument;
    // Option names are sorted, so the log line lists them in alphabetical order whatever the parse
    // order was.
    QStringList names = line.options.keys();
    names.sort();
    for (const QString& name : names)
        for (QString value : line.options.value(name)) {
            // A server's URL is shown as the program reads it: a password typed into it
            // (which the run then refuses) stays out of the log.
            if (name == QLatin1String("database")) {
                // A parsed setting is shown through url(), and an unparseable value is replaced by
                // a fixed text.
                QString error;
                const std::optional<DatabaseSetting> setting = DatabaseSettingFromUrl(value, error);
                value = setting ? setting->url() : QStringLiteral("(a URL the program refuses)");
            }
            parts << (value.isEmpty() ? QStringLiteral("--%1").arg(name)
                                      : QStringLiteral("--%1 %2").arg(name, value));
        }
    return parts.join(QLatin1Char(' '));
}

// Without --wait the value is 0. Otherwise it must be a whole number from 0 to 86400: "90" gives
// 90, while "-1" or "1.5" is refused.
int waitSeconds(const CommandLine& line) {
    if (!line.has(QStringLiteral("wait")))
        return 0;
    bool ok = false;
    const int seconds = line.value(QStringLiteral("wait")).toInt(&ok);
    if (!ok || seconds < 0 || seconds > 24 * 3600)
        throw Refused(QStringLiteral("--wait takes a number of seconds from 0 to 86400."));
    return seconds;
}

// The clerk of --clerk, whose password must be given in a file: checked like a log-on, with
// its failures counted.
QString clerkOf(const CommandRun& run) {
    const CommandLine& line = run.line;
    // Without --clerk the work is stamped with CommandClerk and no password is asked for.
    if (!line.has(QStringLiteral("clerk")))
        return CommandClerk;
    // The id is upper-cased before it is validated and before the log-on.
    const QString id = line.value(QStringLiteral("clerk")).toUpper();
    if (!IsValidClerkId(id))
        throw Refused(QStringLiteral("\"%1\" is no clerk id.").arg(id));
    // In an exchange --password-file is the host's password, so the clerk's has its own option.
    QString file = line.value(QStringLiteral("clerk-password-file"));
    // --password-file is accepted as the clerk's only outside an exchange.
    if (file.isEmpty() && line.command != QLatin1String("exchange"))
        file = line.value(QStringLiteral("password-file"));
    if (file.isEmpty())
        throw Refused(QStringLiteral("--clerk needs the clerk's password in a file: "
                                     "--clerk-password-file FILE."));
    const QString password = readSecretFile(file, QStringLiteral("the clerk's password"));
    TClerkAccounts accounts = ClerkAccountsOf(run.database);
    // The attempt goes through logOn, so failures count toward a wait just as in a window log-on.
    const TClerkAccounts::Attempt attempt = accounts.logOn(id, password);
    switch (attempt.outcome) {
    case TClerkAccounts::Outcome::Accepted:
        return id;
    case TClerkAccounts::Outcome::MustWait:
        // The wait in milliseconds is rounded up to whole seconds: 1500 ms shows as 2 and 1000 ms
        // as 1.
        throw Refused(QStringLiteral("Too many failed log-ons for %1: try again in %2 seconds.")
                          .arg(id)
                          .arg((attempt.wait.count() + 999) / 1000));
    case TClerkAccounts::Outcome::Refused:
        break;
    }
    throw Refused(QStringLiteral("The clerk id or the password is not right."));
}

// Any command not named here is refused; sample and copy-from-server are run before this point.
ExitStatus dispatch(const CommandRun& run) {
    const QString& command = run.line.command;
    if (command == QLatin1String("exchange"))
        return runExchange(run);
    if (command == QLatin1String("import-orders"))
        return runImportOrders(run);
    if (command == QLatin1String("backup"))
        return runBackup(run);
    if (command == QLatin1String("restore"))
        return runRestore(run);
    if (command == QLatin1String("verify"))
        return runVerify(run);
    if (command == QLatin1String("report"))
        return runReport(run);
    if (command == QLatin1String("import-tables"))
        return runImportTables(run);
    if (command == QLatin1String("copy-to-server"))
        return runCopyToServer(run);
    throw Refused(QStringLiteral("Unknown command \"%1\".").arg(command));
}

// Used only for the log's closing line; an unlisted value gives an empty string.
QString outcomeText(ExitStatus status) {
    switch (status) {
    case ExitStatus::Done:
        return QStringLiteral("done");
    case ExitStatus::Failed:
        return QStringLiteral("failed");
    case ExitStatus::Refused:
        return QStringLiteral("refused");
    case ExitStatus::InUse:
        return QStringLiteral("data in use");
    }
    return {};
}

// A command on the data folder: the folder, the log, the session, the clerk, the work.
ExitStatus runOnDataFolder(const CommandLine& line) {
    // --data must be an existing folder. Its absolute path is put in the environment before
    // InitWorkingDirs runs.
    if (line.has(QStringLiteral("data"))) {
        const QString folder = line.value(QStringLiteral("data"));
        if (!QFileInfo(folder).isDir())
            throw Refused(QStringLiteral("The data folder %1 is not there.").arg(folder));
        qputenv(AppDirVariable, QDir(folder).absolutePath().toLocal8Bit());
    }
    if (const Outcome made = InitWorkingDirs(); !made)
        throw Failed(made.failure);
    const WorkingDirs& dirs = workingDirs();
    NightLog log(dirs.LogsDir, line.command);
    // The clerk starts as CommandClerk and is replaced once clerkOf accepts the log-on.
    CommandRun run{line, dirs, CommandClerk, log};
    CommandBoxes boxes(run);
    // The boxes stay installed for the whole run, including the error handling below.
    const InstallMessageBoxes installed(boxes);
    log.line(QStringLiteral("started: brlmb %1 (data folder %2, process %3)")
                 .arg(shownCommandLine(line), QDir::toNativeSeparators(dirs.AppDir))
                 .arg(QCoreApplication::applicationPid()));
    // Failed stays the result unless a path below sets another.
    ExitStatus status = ExitStatus::Failed;
    try {
        run.database = ChooseDatabase(databaseOf(line));
        if (run.database.onServer())
            log.line(run.database.description(dirs.AppDir));
        const int wait = waitSeconds(line);
        // The session waits up to wait seconds, given in milliseconds, for the data to be free.
        // The text it holds names this command, its process and its start time.
        const DataSession session(
            dirs.AppDir,
            QStringLiteral("the command \"brlmb %1\" (process %2, started %3)")
                .arg(line.command)
                .arg(QCoreApplication::applicationPid())
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"))),
            wait * 1000);
        // If the session is not held, nothing runs and the status is InUse, so a script can try
        // again.
        if (!session.held()) {
            run.problem(QStringLiteral("The data are in use by %1; nothing was done.")
                            .arg(session.holder()));
            status = ExitStatus::InUse;
        } else {
            // The clerk is checked only once the session is held, and DCommInit runs before any
            // command.
            run.clerk = clerkOf(run);
            setClerkId(run.clerk);
            DCommInit();
            status = dispatch(run);
        }
    } catch (const CommandError& e) {
        run.problem(e.message());
        status = e.status();
    } catch (const Cancelled&) {
        run.problem(QStringLiteral("Cancelled; nothing of the step was kept."));
        status = ExitStatus::Failed;
    } catch (const std::exception& e) {
        run.problem(errorText(e));
        status = ExitStatus::Failed;
    }
    // The clerk id is cleared whatever the outcome, before the ending line is logged.
    setClerkId(QString());
    log.line(QStringLiteral("ended: exit status %1 (%2)")
                 .arg(static_cast<int>(status))
                 .arg(outcomeText(status)));
    return status;
}

} // namespace

// A parse error exits with Refused and a hint; help is printed before any QApplication is made.
int runCommandLine(int& argc, char** argv) {
    const QStringList arguments = argumentsOf(argc, argv);
    QString error;
    const std::optional<CommandLine> line = parseCommandLine(arguments, error);
    if (!line) {
        printError(QStringLiteral("brlmb: %1\nTry \"brlmb --help\".").arg(error));
        return static_cast<int>(ExitStatus::Refused);
    }
    if (line->command == QLatin1String("help")) {
        const QString about = line->arguments.value(0);
        printOut(helpText(about) +
                 (about == QLatin1String("report") ? reportHelpText() : QString()));
        return static_cast<int>(ExitStatus::Done);
    }
    // Never a window: the reports paint off screen, and no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brlmb"));
    // This level catches errors outside runOnDataFolder's own try, such as a bad --data folder or
    // a failed InitWorkingDirs, as well as those of sample and copy-from-server.
    try {
        if (line->command == QLatin1String("sample"))
            return static_cast<int>(runSample(*line));
        if (line->command == QLatin1String("copy-from-server"))
            return static_cast<int>(runCopyFromServer(*line));
        return static_cast<int>(runOnDataFolder(*line));
    } catch (const CommandError& e) {
        printError(QStringLiteral("brlmb %1: %2").arg(line->command, e.message()));
        return static_cast<int>(e.status());
    } catch (const std::exception& e) {
        printError(QStringLiteral("brlmb %1: %2").arg(line->command, errorText(e)));
        return static_cast<int>(ExitStatus::Failed);
    }
}

} // namespace brl
