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
