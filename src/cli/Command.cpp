/*
 * Does the work every command shares: writing lines to the Daily log and to standard output or
 * error, reading secret files kept to their owner, choosing the tables' database and opening the
 * tables the way a log-on does. CommandRun::step and problem both go through NightLog::line, so
 * each message reaches the log once and then one of the two streams. The helpers throw
 * CommandError through Refused or Failed, which carries the exit status the command ends with.
 */
#include "cli/Command.h"

#include "shell/Logon.h"
#include "shell/core/QelRegistry.h"
#include "store/DM1.h"
#include "toolkit/core/AutoLog.h"
#include "toolkit/core/Log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace brl {

NightLog::NightLog(QString logsDir, QString command)
    : m_logsDir(std::move(logsDir)), m_command(std::move(command)),
      m_fileName(m_logsDir + QLatin1String("OvrNight.Log")) {}

// Carriage returns and line feeds each become " / ", the pair first, so "a\r\nb" becomes "a / b"
// rather than "a /  / b".
void NightLog::line(const QString& text) {
    // One line per entry, whatever the text held.
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QLatin1String(" / "));
    flat.replace(QLatin1Char('\r'), QLatin1String(" / "));
    flat.replace(QLatin1Char('\n'), QLatin1String(" / "));
    try {
        // A new TAutoLog is made for each line, so a failure on one line does not stop later lines
        // from being tried; m_failed lets only the first failure reach standard error.
        const TAutoLog log(QStringLiteral("OvrNight.Log"), m_logsDir, false);
        log.AppendLogLine(logStamp(QDateTime::currentDateTime()) + m_command +
                          QLatin1String(": ") + flat);
    } catch (const std::exception& e) {
        if (!m_failed)
            printError(QStringLiteral("brlmb: the Daily log cannot be written: %1").arg(errorText(e)));
        m_failed = true;
    }
}

// Converts the text to the local 8-bit encoding, adds the line end and flushes at once, so each
// line is written out as soon as it is printed.
void printOut(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printError(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void CommandRun::step(const QString& text) const {
    log.line(text);
    printOut(text);
}

// On standard error a problem is headed with "brlmb" and the command, as in "brlmb verify: X.DB:
// missing". The log gets the bare text, since NightLog already heads each line with its command.
void CommandRun::problem(const QString& text) const {
    log.line(text);
    printError(QStringLiteral("brlmb %1: %2").arg(line.command, text));
}

// The checks run in order: the path is a regular file, on Unix it is owned by the effective user,
// no group or other permission bit is set, and it opens. Only then is the first line read.
QString readSecretFile(const QString& path, const QString& what) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw Refused(QStringLiteral("%1 is not a file (it should hold %2).").arg(path, what));
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::geteuid())
        throw Refused(QStringLiteral("%1 belongs to another user: a file holding %2 must be "
                                     "your own.")
                          .arg(path, what));
#endif
    // Any single group or other bit refuses the file: mode 600 passes, while 640 fails on group
    // read.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if (info.permissions() & others)
        throw Refused(QStringLiteral("%1 can be read or changed by others: a file holding %2 must "
                                     "be readable by its owner only (chmod 600).")
                          .arg(path, what));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Refused(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    // A secret is one short line; the rest of a larger file is not read.
    QByteArray first = file.read(4096);
    // The line is cut at the first LF and one trailing CR is removed, so a file holding "abc\r\n"
    // yields "abc"; a first line longer than 4096 bytes is cut at that length.
    if (const qsizetype end = first.indexOf('\n'); end >= 0)
        first.truncate(end);
    if (first.endsWith('\r'))
        first.chop(1);
    // An empty first line refuses the file even when later lines hold text.
    if (first.isEmpty())
        throw Refused(QStringLiteral("%1 is empty (it should hold %2).").arg(path, what));
    return QString::fromUtf8(first);
}

// Without --database the machine settings file decides; with it, a URL that does not parse is
// refused as "--database: " followed by the parser's reason.
DatabaseSetting databaseOf(const CommandLine& line) {
    if (!line.has(QStringLiteral("database")))
        return ReadDatabaseSetting(TQelRegistry(machineSettingsFile()));
    QString error;
    const std::optional<DatabaseSetting> setting =
        DatabaseSettingFromUrl(line.value(QStringLiteral("database")), error);
    if (!setting)
        throw Refused(QStringLiteral("--database: ") + error);
    return *setting;
}

// Only the server case refuses, with a message that names the server's address and the command.
void requireTableFiles(const CommandRun& run) {
    if (run.database.onServer())
        throw Refused(QStringLiteral("The tables are on the database server %1: \"brlmb %2\" "
                                     "works on the table files of a data folder only.")
                          .arg(run.database.setting.address(), run.line.command));
}

// Hands the run's database choice to dm before OpenTablesFor, so the log-on routine opens the
// tables where the run says.
void openTablesForCommand(const CommandRun& run, TDM1& dm, bool readOnlyWork) {
    UseDatabase(dm, run.database);
    // The log-on's own routine, its boxes answered by the command's (told things go to the
    // log; questions are answered No).
    const LogOnResult opened = OpenTablesFor(run.clerk, dm);
    // Only LoggedOn lets the work go on; missing tables, a failed open or a cancelled log-on throw
    // Failed.
    switch (opened) {
    case LogOnResult::LoggedOn:
        break;
    case LogOnResult::TablesMissing:
        throw Failed(QStringLiteral("Some table files are missing; log on in the program's window "
                                    "to have them created."));
    case LogOnResult::TablesFailed:
    case LogOnResult::Cancelled:
        throw Failed(QStringLiteral("Error Opening Data Tables"));
    }
    const QStringList damaged = dm.damagedFiles();
    // Damaged files end only work that is not read-only. RunLogOff runs before the throw, so the
    // tables opened above are not left open; read-only work goes on with the damaged files.
    if (!damaged.isEmpty() && !readOnlyWork) {
        RunLogOff(dm);
        throw Failed(QStringLiteral("These table files are damaged: %1. Repair them with "
                                    "Maintenance > Table Maintenance first.")
                         .arg(damaged.join(QStringLiteral(", "))));
    }
}

} // namespace brl
