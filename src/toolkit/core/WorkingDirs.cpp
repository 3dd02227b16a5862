#include "toolkit/core/WorkingDirs.h"

#include "toolkit/core/Error.h"
#include "toolkit/core/FileOps.h"
#include "toolkit/core/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

QString chooseAppDir(const ProgramPlace& place) {
    if (!place.overriddenAppDir.isEmpty())
        return place.overriddenAppDir;
    if (!place.installed)
        return place.programDir;
    return place.systemDataFolder.isEmpty() ? QString::fromLatin1(InstalledDataFolder) : place.systemDataFolder;
}

QString programFilesDir() {
    const QString beside = programDir();
    const QString installed = withSlash(beside + QLatin1String("../share/brlmb"));
    if (!QFileInfo::exists(beside + QLatin1String("help")) && QFileInfo::exists(installed + QLatin1String("help")))
        return installed;
    return beside;
}

ProgramPlace currentProgramPlace(const QString& systemSettingsFile) {
    ProgramPlace place;
    place.programDir = programDir();
    place.overriddenAppDir = qEnvironmentVariable(AppDirVariable);
    place.installed = QDir(place.programDir).dirName() == QLatin1String("bin")
                      && QFileInfo(place.programDir + QLatin1String("../share/brlmb")).isDir();
    if (place.installed) {
        try {
            place.systemDataFolder = IniFile::read(systemSettingsFile)
                                         .value(QLatin1String(DataFolderSetting))
                                         .value_or(QString())
                                         .trimmed();
        } catch (const Error&) {
            // An unreadable settings file names no folder: the package's own is taken.
        }
    }
    return place;
}

Outcome InitWorkingDirs() {
    currentDirs = workingDirsFor(
        chooseAppDir(currentProgramPlace()),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), programFilesDir());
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
