/*
 * Runs brl_jobrunner as a child process with the kill library preloaded through LD_PRELOAD and its
 * settings passed in environment variables. runJob asks for a kill at one counted file call.
 * traceJob asks for none and reads back the calls the library listed in a trace file in a
 * temporary folder.
 */
#include "KillHarness.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace brl::test {

namespace {

// A run that does not start, or does not end within 240 seconds, is killed and comes back with
// killed false, exit code -1 and a message in place of its output.
JobRun run(const QStringList& args, int killAt, const QString& match, const QString& traceFile) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(BRL_KILLAT_LIBRARY));
    env.insert(QStringLiteral("BRL_KILL_AT"), QString::number(killAt));
    env.insert(QStringLiteral("BRL_KILL_MATCH"), match);
    env.insert(QStringLiteral("BRL_KILL_TRACE"), traceFile);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(BRL_JOBRUNNER_PROGRAM), args);
    JobRun result;
    if (!process.waitForStarted() || !process.waitForFinished(240'000)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("the job did not start or did not end");
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    // A kill by signal shows as CrashExit, whose exit code means nothing, so -1 is kept instead.
    result.killed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = result.killed ? -1 : process.exitCode();
    return result;
}

} // namespace

JobRun runJob(const QStringList& args, int killAt, const QString& match) {
    return run(args, killAt, match, {});
}

QStringList traceJob(const QStringList& args, const QString& match) {
    const QTemporaryDir dir;
    const QString traceFile = dir.filePath(QStringLiteral("calls.trace"));
    const JobRun done = run(args, 0, match, traceFile);
    if (done.killed || done.exitCode != 0)
        qWarning("job %s ended badly: %s", qPrintable(args.join(u' ')), qPrintable(done.output));
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList calls = QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return calls;
}

} // namespace brl::test
