// brlmb backup, restore and verify.
#include "cli/Command.h"

#include "maintenance/core/ArchiveOutcome.h"
#include "maintenance/core/ServerBackup.h"
#include "maintenance/core/TableUtility.h"
#include "maintenance/core/ZipBackup.h"
#include "shell/core/AttemptGuard.h"
#include "shell/core/QelRegistry.h"
#include "shell/core/StartupRecovery.h"
#include "shell/core/SupportCode.h"
#include "store/Schema.h"
#include "toolkit/core/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace brl {

namespace {

// Builds the backup places from the run's folders and the machine settings file; the file archive
// branches of archiveJob call it for both backup and restore.
BackupPlaces placesOf(const CommandRun& run) { return BackupPlaces::of(run.dirs, machineSettingsFile()); }

// A restore or rebuild cut off last time is finished or undone before the files are touched,
// as at a log-on.
void finishInterruptedWork(const CommandRun& run) {
    // Each message the recovery returns is reported as a step, so it reaches both the Daily log
    // and standard output before any archive work begins.
    for (const QString& told : RecoverInterruptedWork(run.dirs))
        run.step(told);
}

// The archive operation with its outcome in the backup/restore history, as the window has it.
ExitStatus archiveJob(const CommandRun& run, const QString& archive, bool backup) {
    // The archive is shown by its absolute path with the platform's separators, so a relative
    // argument such as "b.zip" is reported as the full path it resolves to from the working
    // directory.
    const QString shownName = QDir::toNativeSeparators(QFileInfo(archive).absoluteFilePath());
    run.step((backup ? QStringLiteral("Backing up to %1") : QStringLiteral("Restoring from %1"))
                 .arg(shownName));
    TLog history;
    // A history log that cannot be opened is reported only when it gives a failure text, and the
    // job goes on either way; the writes and the close below still run on the same TLog.
    if (const Outcome opened = history.OpenLog(LogKind::Restore); !opened && !opened.failure.isEmpty())
        run.problem(opened.failure);
    // With the tables on a server (the machine's setting or --database), its dump is the
    // backup. The URL carries the password only in memory; the tools get it in their
    // environment.
    const QString server = run.database.onServer() ? run.database.connectionUrl : QString();
    // An empty server URL selects the file archive path; with a server, backup and restore go to
    // the server dump routines, otherwise to the zip routines with the places from placesOf and an
    // empty last argument.
    const ZipResult result = !server.isEmpty() ? (backup ? ServerBackupTo(server, archive) : ServerRestoreFrom(server, archive))
                             : backup          ? BackupTo(archive, placesOf(run), {})
                                               : RestoreFrom(archive, placesOf(run), {});
    // describeArchiveOutcome turns the result into history lines and one message; lines marked
    // stamped go through WriteStampedLine, the others through WriteLogLine.
    const ArchiveOutcome outcome = describeArchiveOutcome(result, backup, shownName);
    for (const ArchiveOutcome::Line& line : outcome.logLines) {
        if (line.stamped)
            history.WriteStampedLine(line.text);
        else
            history.WriteLogLine(line.text);
    }
    // The history is closed before the outcome is reported, whatever that outcome is.
    history.CloseLog();
    // Success is a step with status Done, and any other outcome a problem with status Failed, so
    // the exit status follows the archive result alone, not whether the history log opened.
    if (outcome.success) {
        run.step(outcome.message);
        return ExitStatus::Done;
    }
    run.problem(outcome.message);
    return ExitStatus::Failed;
}

// The path of a table file; a file whose name differs only in letter case is the same table.
QString tableFilePath(const QString& folder, const QString& fileName) {
    // An exact-case match is tried first; only when there is none is the folder listed and
    // compared ignoring case, so "ORDERS.DB" finds "orders.db". With no match at all the expected
    // path is returned, and runVerify then reports it missing.
    const QStringList found = QDir(folder).entryList({fileName}, QDir::Files | QDir::CaseSensitive);
    if (!found.isEmpty())
        return folder + found.first();
    for (const QString& entry : QDir(folder).entryList(QDir::Files))
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return folder + entry;
    return folder + fileName;
}

// Maps a check status to the text of verify's report line; any status other than the four named
// ones is reported as beyond repair.
QString verifyStatusText(int status) {
    switch (status) {
    case VerifySound:
        return QStringLiteral("sound");
    case VerifyIndexes:
        return QStringLiteral("damaged: indexes only, the rows are whole");
    case VerifyData:
        return QStringLiteral("damaged: rows cannot all be read, or keys repeat");
    case VerifyStructure:
        return QStringLiteral("damaged: its structure cannot be read");
    default:
        return QStringLiteral("damaged beyond repair: not a table file, or its rows cannot be found");
    }
}

} // namespace

// With no FILE argument the archive is named in the archive folder from the current local time as
// yyyyMMdd-hhmmss, or by defaultServerBackupName on a server. A name without a suffix gets ".zip"
// or the server backup suffix, so "nightly" becomes "nightly.zip"; a name with any suffix, such as
// "nightly.bak", is kept as given.
ExitStatus runBackup(const CommandRun& run) {
    const bool onServer = run.database.onServer();
    QString archive = run.line.arguments.value(0);
    if (archive.isEmpty())
        archive = onServer ? defaultServerBackupName(run.dirs.ArchiveDir)
                           : run.dirs.ArchiveDir +
                                 QStringLiteral("Backup-%1.zip")
                                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    else if (QFileInfo(archive).suffix().isEmpty())
        archive += onServer ? QLatin1Char('.') + QLatin1String(ServerBackupSuffix) : QLatin1String(".zip");
    // Interrupted work is finished or undone first, as restore also does, so the archive job sees
    // the files only after recovery.
    finishInterruptedWork(run);
    return archiveJob(run, archive, true);
}

// The checks run in order: the support-code option, the file's two words, the archive's existence,
// then the code itself. Each failure throws Refused before recovery or the restore touches any
// file.
ExitStatus runRestore(const CommandRun& run) {
    const QString archive = run.line.arguments.value(0);
    // Support staff must be on the line before table files are replaced, as in the window.
    if (!run.line.has(QStringLiteral("support-code-file")))
        throw Refused(QStringLiteral("A restore needs the day's support code: "
                                     "--support-code-file FILE."));
    // readSecretFile returns only the first line, and splitting at runs of whitespace drops empty
    // parts, so "KELP 1234" and " KELP   1234 " both give two words.
    const QStringList given =
        readSecretFile(run.line.value(QStringLiteral("support-code-file")),
                       QStringLiteral("the support id and the day's support code"))
            .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (given.size() != 2)
        throw Refused(QStringLiteral("The support code file must hold the support id and the "
                                     "code, e.g. \"KELP 1234\"."));
    if (!QFileInfo(archive).isFile())
        throw Refused(QStringLiteral("The archive %1 is not there.").arg(archive));
    // The attempt guard keeps its count in its default file; the support id is upper-cased before
    // the check, and the code is passed as it was typed.
    const TQelRegistry machine(machineSettingsFile());
    TAttemptGuard guard(TAttemptGuard::defaultFile());
    const SupportAttempt attempt =
        TrySupportCode(guard, SupportConstants::read(machine), QDate::currentDate(), run.clerk,
                       given.at(0).toUpper(), given.at(1), QStringLiteral("Restore"));
    // The wait count is rounded up to whole seconds by adding 999 before dividing by 1000: a count
    // of 1500 gives 2, and a count of 1000 gives 1.
    if (attempt.outcome == SupportOutcome::MustWait)
        throw Refused(QStringLiteral("Too many wrong support codes: try again in %1 seconds.")
                          .arg((attempt.wait.count() + 999) / 1000));
    // Any outcome other than Accepted or MustWait is reported as a wrong code.
    if (attempt.outcome != SupportOutcome::Accepted)
        throw Refused(QStringLiteral("The support code is not right."));
    finishInterruptedWork(run);
    return archiveJob(run, archive, false);
}

// Refused when the tables are on a server. Each table of tableDefs is looked for in the
// application folder or the tables folder, as its definition says, then checked and reported. The
// loop goes on after every missing, unreadable or damaged table, so all of them are named, and the
// status is Done only when the damaged list stays empty.
ExitStatus runVerify(const CommandRun& run) {
    requireTableFiles(run);
    // As Table Maintenance: the tables stay closed while their files are checked.
    QStringList damaged;
    for (const TableDef& table : tableDefs()) {
        const QString folder = table.folder == TableFolder::App ? run.dirs.AppDir : run.dirs.TablesDir;
        const QString path = tableFilePath(folder, table.fileName);
        if (!QFileInfo::exists(path)) {
            run.problem(QStringLiteral("%1: missing").arg(table.fileName));
            damaged << table.fileName;
            continue;
        }
        TableCheck check;
        try {
            // A check that throws counts the table as damaged and reports the error text, rather
            // than ending the run.
            check = checkTable(path);
        } catch (const std::exception& e) {
            run.problem(QStringLiteral("%1: cannot be checked: %2").arg(table.fileName, errorText(e)));
            damaged << table.fileName;
            continue;
        }
        // The two-argument arg fills %1 and %2 with the name and status, and the following arg
        // fills the lowest remaining marker, %3, with the record count.
        const QString line = QStringLiteral("%1: %2 (%3 records)")
                                 .arg(table.fileName, verifyStatusText(check.status))
                                 .arg(check.properties.recordCount);
        if (check.status == VerifySound) {
            run.step(line);
            continue;
        }
        damaged << table.fileName;
        run.problem(line);
        // Each error row of a damaged table follows on its own indented line, with its message and
        // code.
        for (const TableErrorRow& error : check.errors)
            run.problem(QStringLiteral("    %1 (%2)").arg(error.message).arg(error.code));
    }
    if (damaged.isEmpty()) {
        run.step(QStringLiteral("All tables are sound."));
        return ExitStatus::Done;
    }
    // The summary names the damaged and missing tables in loop order, joined with commas.
    run.problem(QStringLiteral("Damaged or missing: %1. Repair with Maintenance > Table Maintenance.")
                    .arg(damaged.join(QStringLiteral(", "))));
    return ExitStatus::Failed;
}

} // namespace brl
