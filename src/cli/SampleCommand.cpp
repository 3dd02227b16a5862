#include "cli/SampleCommand.h"

#include "cli/Command.h"
#include "sample/SampleAgency.h"
#include "toolkit/core/FileOps.h"

#include <QDir>
#include <QFileInfo>

namespace brl {

ExitStatus runSample(const CommandLine& line) {
    const QString folder = QDir(line.arguments.value(0)).absolutePath();
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        throw Refused(QStringLiteral("%1 is a file, not a folder.").arg(folder));
    if (info.exists() && !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                QDir::System))
        throw Refused(QStringLiteral("%1 is not empty: the sample agency is built only in an empty "
                                     "folder, so no agency's records are touched.")
                          .arg(folder));
    SampleOptions options;
    if (line.has(QStringLiteral("seed"))) {
        bool ok = false;
        options.seed = line.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok)
            throw Refused(QStringLiteral("--seed takes a whole number from 0 to 4294967295."));
    }
    if (line.has(QStringLiteral("scale"))) {
        bool ok = false;
        options.scale = line.value(QStringLiteral("scale")).toDouble(&ok);
        if (!ok || options.scale <= 0 || options.scale > 10)
            throw Refused(QStringLiteral("--scale takes a number above 0, at most 10."));
    }
    if (line.has(QStringLiteral("password-file")))
        options.trainerPassword = readSecretFile(line.value(QStringLiteral("password-file")),
                                                 QStringLiteral("the trainer's password"));

    // A failed build removes the folder again only when this run made it.
    const bool madeHere = !info.exists();
    // Everything the sample has lives in its folder, its machine settings included.
    const QString appDir = folder + QLatin1Char('/');
    const WorkingDirs dirs = workingDirsFor(appDir, appDir, programFilesDir());
    for (const QString& sub : {dirs.AppDir, dirs.TablesDir, dirs.ArchiveDir, dirs.ReportsDir, dirs.LogsDir})
        if (const Outcome made = EnsureDirectory(sub); !made)
            throw Failed(made.failure);
    setWorkingDirs(dirs);
    NightLog log(dirs.LogsDir, line.command);
    log.line(QStringLiteral("started: building the sample agency in %1 (seed %2)")
                 .arg(QDir::toNativeSeparators(folder))
                 .arg(options.seed));
    SampleSummary summary;
    try {
        summary = BuildSampleAgency(dirs, options, [](const QString& text) { printOut(text); });
    } catch (const std::exception& e) {
        log.line(QStringLiteral("failed: %1").arg(errorText(e)));
        log.line(QStringLiteral("ended: exit status 1 (failed)"));
        if (madeHere)
            QDir(folder).removeRecursively();
        throw Failed(errorText(e));
    }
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
    log.line(QStringLiteral("built: %1; clerk %2").arg(counts, summary.trainerId));
    log.line(QStringLiteral("ended: exit status 0 (done)"));
    printOut(QStringLiteral("Sample agency built in %1: %2.")
                 .arg(QDir::toNativeSeparators(folder), counts));
    printOut(QStringLiteral("Clerk id: %1").arg(summary.trainerId));
    printOut(QStringLiteral("Password: %1").arg(summary.trainerPassword));
    return ExitStatus::Done;
}

} // namespace brl
