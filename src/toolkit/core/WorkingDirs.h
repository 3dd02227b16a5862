#pragma once

#include "toolkit/core/Outcome.h"

#include <QString>

namespace brl {

// The folders every part of the program works in. Each folder text ends with a '/'.
struct WorkingDirs {
    QString AppDir;        // the program's data folder, with the profile tables
    QString TablesDir;     // AppDir + "TABLES/": inventory tables
    QString ArchiveDir;    // AppDir + "ARCHIVE/": backup archives
    QString ReportsDir;    // AppDir + "REPORTS/": host files and the shipments file
    QString LogsDir;       // AppDir + "LOGS/"
    QString SharedDataDir; // the all-users data folder; AppDir when the system has none
    QString UserKeyPath;   // "\Software\Qel\" + the application title: per-user settings
    QString ProgramDir;    // the program file's folder: help book, About strings and credits
};

inline constexpr auto ApplicationTitle = "BR Ri-Zevu Razoza";
inline constexpr auto MainWindowCaption = "Qel - Brastia Ri-Zevu Razoza";
// Points the data folder elsewhere (tests give each run a fresh one).
inline constexpr auto AppDirVariable = "BRLMB_APPDIR";

// Where an installed program keeps the machine's data unless the system settings name
// another folder: made by the package, writable by the clerks' group.
inline constexpr auto InstalledDataFolder = "/var/lib/brlmb";
// The system-wide settings' key naming the data folder of an installed program.
inline constexpr auto DataFolderSetting = "Software/Qel/brlmb/DataFolder";

// Where the program was started from and what the machine says about its data folder.
struct ProgramPlace {
    QString programDir;        // the program file's folder
    QString overriddenAppDir;  // BRLMB_APPDIR; empty when not set
    QString systemDataFolder;  // the system settings' DataFolder; empty when not set
    bool installed = false;    // the program sits in a "bin" folder beside "share/brlmb"
};

// The data folder: BRLMB_APPDIR, else for an installed program the system settings' folder or
// InstalledDataFolder, else the program's own folder (a program run where it was built).
QString chooseAppDir(const ProgramPlace& place);

// The folder of the files the program only reads (help book, About strings, credits): beside
// the program file when they are there, else the installed "share/brlmb" beside its "bin".
QString programFilesDir();

// The place of the running program, read from its folder, the environment and the
// system-wide settings file.
ProgramPlace currentProgramPlace(const QString& systemSettingsFile = QStringLiteral("/etc/xdg/Qel/Machine.ini"));

// Sets the program-wide folders and makes the four subfolders, stopping at the first that
// cannot be made. Succeeds when all four exist; otherwise the failure is that folder's
// "Unable to create directory ..." for the window to show.
[[nodiscard]] Outcome InitWorkingDirs();

// The folders set by InitWorkingDirs.
const WorkingDirs& workingDirs();

// Sets the folders without touching the disk, for code run outside the program's start.
void setWorkingDirs(const WorkingDirs& dirs);

// The folders that follow from a data folder and a shared data folder.
WorkingDirs workingDirsFor(const QString& appDir, const QString& sharedDataDir,
                           const QString& programDir);

} // namespace brl
