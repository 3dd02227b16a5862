#include "toolkit/core/WorkingDirs.h"

#include "toolkit/core/FileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace brl {

namespace {

WorkingDirs currentDirs;

QString withSlash(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

QString programDir() {
    return withSlash(QCoreApplication::applicationDirPath());
}

} // namespace

WorkingDirs workingDirsFor(const QString& appDir, const QString& sharedDataDir,
                           const QString& programFolder) {
    WorkingDirs dirs;
    dirs.AppDir = withSlash(appDir);
    dirs.TablesDir = dirs.AppDir + QLatin1String("TABLES/");
    dirs.ArchiveDir = dirs.AppDir + QLatin1String("ARCHIVE/");
    dirs.ReportsDir = dirs.AppDir + QLatin1String("REPORTS/");
    dirs.LogsDir = dirs.AppDir + QLatin1String("LOGS/");
    dirs.SharedDataDir = sharedDataDir.isEmpty() ? dirs.AppDir : withSlash(sharedDataDir);
    dirs.UserKeyPath = QLatin1String("\\Software\\Qel\\") + QLatin1String(ApplicationTitle);
    dirs.ProgramDir = withSlash(programFolder);
    return dirs;
}

Outcome InitWorkingDirs() {
    const QString overridden = qEnvironmentVariable(AppDirVariable);
    const QString appDir = overridden.isEmpty() ? programDir() : overridden;
    currentDirs = workingDirsFor(
        appDir, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        programDir());
    for (const QString& folder : {currentDirs.TablesDir, currentDirs.ArchiveDir,
                                  currentDirs.ReportsDir, currentDirs.LogsDir}) {
        if (Outcome made = EnsureDirectory(folder); !made)
            return made;
    }
    return Outcome::success();
}

const WorkingDirs& workingDirs() { return currentDirs; }

void setWorkingDirs(const WorkingDirs& dirs) { currentDirs = dirs; }

} // namespace brl
