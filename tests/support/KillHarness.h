#pragma once

#include <QString>
#include <QStringList>

namespace brl::test {

// One run of a job in a child process (the program `brl_jobrunner`), possibly killed at one of
// its file calls. The child inherits this process's environment, so a TestFolder's data folder
// is the child's too.
struct JobRun {
    bool killed = false; // ended by a signal (the kill the test asked for, or a crash)
    int exitCode = -1;   // when not killed: 0 done, 1 failed
    QString output;      // standard output and error together
};

// Runs `brl_jobrunner <args>`. killAt > 0 kills it before its killAt-th file call that renames
// or removes something (only calls whose path holds `match`, when given).
JobRun runJob(const QStringList& args, int killAt = 0, const QString& match = {});

// Runs the job to its end and returns its counted file calls, one line each ("<call> <path>
// [<path2>]"); their number is how many places the job can be killed at.
QStringList traceJob(const QStringList& args, const QString& match = {});

} // namespace brl::test
