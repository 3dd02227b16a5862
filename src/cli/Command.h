#pragma once

#include "cli/CommandLine.h"
#include "shell/DatabaseChoice.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkingDirs.h"

#include <QString>

namespace brl {

class TDM1;

// An error that ends a command with its own exit status (Refused: bad arguments or a refusal
// before anything changed; Failed: the work did not go through).
class CommandError : public Error {
public:
    CommandError(ExitStatus status, const QString& message) : Error(message), m_status(status) {}
    ExitStatus status() const { return m_status; }

private:
    ExitStatus m_status;
};

inline CommandError Refused(const QString& message) { return {ExitStatus::Refused, message}; }
inline CommandError Failed(const QString& message) { return {ExitStatus::Failed, message}; }

// The Daily log ("OvrNight.Log" in the logs folder): every line of a run stamped and headed
// with its command, "12/13/2026 02:00:05: exchange: Sending BRINVShip".
class NightLog {
public:
    NightLog(QString logsDir, QString command);
    // Writes the line; a log that cannot be written is said once on standard error and the
    // work goes on.
    void line(const QString& text);
    const QString& fileName() const { return m_fileName; }

private:
    QString m_logsDir;
    QString m_command;
    QString m_fileName;
    bool m_failed = false;
};

// Standard output and standard error of a command.
void printOut(const QString& text);
void printError(const QString& text);

// What a command works with: its command line, the folders, the clerk its work is stamped with
// and its log.
struct CommandRun {
    const CommandLine& line;
    WorkingDirs dirs;
    QString clerk;
    NightLog& log;
    // The tables' database: the machine's setting, or --database.
    DatabaseChoice database = {};

    // A step: to the log and to standard output.
    void step(const QString& text) const;
    // A problem: to the log and to standard error.
    void problem(const QString& text) const;
};

// The first line of a file that holds a secret (a password, a support code), refused unless
// the file belongs to the user running the command and no one else may read or write it.
// Throws Refused naming the file and `what` it should hold.
QString readSecretFile(const QString& path, const QString& what);

// Refuses work on the table files themselves (backup, restore, verify) when the tables are on
// a database server: the files of the data folder are not the agency's tables then.
void requireTableFiles(const CommandRun& run);

// Opens the eleven tables as a clerk's log-on does, after finishing work a process cut off.
// A folder without any table file gets them all; one where only some are missing is refused
// (log on in the window to create them). Damaged tables are refused unless readOnlyWork: a
// report can still be read from them.
void openTablesForCommand(const CommandRun& run, TDM1& dm, bool readOnlyWork = false);

// The server of --database, else the machine's setting. A URL the setting refuses is refused,
// one with a password in it too: the password comes from PGPASSWORD, ~/.pgpass or the secret
// store, never from the command line.
DatabaseSetting databaseOf(const CommandLine& line);

// The commands; each returns its exit status or throws CommandError, Cancelled or Error.
ExitStatus runExchange(const CommandRun& run);
ExitStatus runImportOrders(const CommandRun& run);
ExitStatus runBackup(const CommandRun& run);
ExitStatus runRestore(const CommandRun& run);
ExitStatus runVerify(const CommandRun& run);
ExitStatus runReport(const CommandRun& run);
ExitStatus runImportTables(const CommandRun& run);
ExitStatus runCopyToServer(const CommandRun& run);
// Builds a new data folder of its own, so it works on none.
ExitStatus runCopyFromServer(const CommandLine& line);

// The reports `brlmb report` writes, for --help.
QString reportHelpText();

} // namespace brl
