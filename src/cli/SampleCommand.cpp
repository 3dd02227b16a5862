/*
 * Builds the sample agency for the sample command. It first checks that the target folder is
 * missing or empty, then reads the optional seed, scale and password-file options into
 * SampleOptions; any bad input stops the run with Refused before anything is built. The options
 * and the working folders go to BuildSampleAgency, whose progress lines are printed as they
 * arrive. The counts in the returned summary are written to the night log when the logs folder can
 * be made, and always printed together with the trainer's clerk id and password.
 */
#include "cli/SampleCommand.h"

#include "cli/Command.h"
#include "sample/SampleAgency.h"
#include "toolkit/core/FileOps.h"

#include <QDir>
#include <QFileInfo>

namespace brl {

ExitStatus runSample(const CommandLine& line) {
    // With no argument, value(0) is empty, and QDir of an empty path is the current folder, so
    // that folder is the one checked and filled.
    const QString folder = QDir(line.arguments.value(0)).absolutePath();
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        throw Refused(QStringLiteral("%1 is a file, not a folder.").arg(folder));
    // Hidden and system entries count as well, so a folder that holds only dot files is still
    // refused.
    if (info.exists() && !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                QDir::System))
        throw Refused(QStringLiteral("%1 is not empty: the sample agency is built only in an empty "
                                     "folder, so no agency's records are touched.")
                          .arg(folder));
    SampleOptions options;
    if (line.has(QStringLiteral("seed"))) {
        bool ok = false;
        // toUInt rejects a negative value or one beyond 32 bits, such as --seed -1 or --seed
        // 4294967296, by leaving ok false.
        options.seed = line.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok)
            throw Refused(QStringLiteral("--seed takes a whole number from 0 to 4294967295."));
    }
    if (line.has(QStringLiteral("scale"))) {
        bool ok = false;
        options.scale = line.value(QStringLiteral("scale")).toDouble(&ok);
        // Zero, negative and non-numeric values are refused, while 10 itself is allowed.
        if (!ok || options.scale <= 0 || options.scale > 10)
            throw Refused(QStringLiteral("--scale takes a number above 0, at most 10."));
    }
    if (line.has(QStringLiteral("password-file")))
        options.trainerPassword = readSecretFile(line.value(QStringLiteral("password-file")),
                                                 QStringLiteral("the trainer's password"));

    // The builder works beside the folder and moves the whole sample into place at the end,
    // so nothing is left behind when it fails.
    const QString appDir = folder + QLatin1Char('/');
    const WorkingDirs dirs = workingDirsFor(appDir, appDir, programFilesDir());
    const SampleSummary summary =
        BuildSampleAgency(dirs, options, [](const QString& text) { printOut(text); });
    const QString counts =
        QStringLiteral("%1 dealers, %2 series, %3 items (%4 at dealers), %5 ranges, %6 groups, "
                       "%7 order lines, %8 status records, %9 DMV return lists")
            .arg(summary.dealers)
            .arg(summary.series)
            .arg(summary.items)
            .arg(summary.itemsAtDealers)
            .arg(summary.batches)
            .arg(summary.groups)
            .arg(summary.orderLines)
            .arg(summary.statusRecords)
            .arg(summary.dmvLists);
    // The password is shown here only: the log names the clerk, never the password.
    if (EnsureDirectory(dirs.LogsDir)) {
        // The log entry is written only when the logs folder exists or can be made; otherwise the
        // build still ends as Done and only the printed summary remains.
        NightLog log(dirs.LogsDir, line.command);
        log.line(QStringLiteral("built the sample agency in %1 (seed %2): %3; clerk %4")
                     .arg(QDir::toNativeSeparators(folder))
                     .arg(options.seed)
                     .arg(counts, summary.trainerId));
    }
    printOut(QStringLiteral("Sample agency built in %1: %2.")
                 .arg(QDir::toNativeSeparators(folder), counts));
    printOut(QStringLiteral("Clerk id: %1").arg(summary.trainerId));
    printOut(QStringLiteral("Password: %1").arg(summary.trainerPassword));
    return ExitStatus::Done;
}

} // namespace brl
