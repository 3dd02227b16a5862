#pragma once

#include "maintenance/core/TableUtility.h"

#include <QString>
#include <QStringList>

namespace brl {

struct WorkingDirs;

// Rebuild All: every table file of a folder verified, rebuilt from its own structure when its
// header is sound, its indexes regenerated. The originals go to the backup folder as "_" +
// file name, rejected rows to "KEYVIOL.DB" and "RPOBLEMS.DB" in the repair folder. When every
// table came through whole, the files this run put into the repair folder are removed again;
// when a table failed, or rows had to be set aside, they stay for support to look at.
class TTableRepair {
public:
    // Throws Error "Invalid directory <folder> in SetSourceDirectory" for a folder not there.
    void setSourceDirectory(const QString& folder);
    // Made when missing (throws Error when it cannot be made).
    void setBackupDirectory(const QString& folder);
    void setRepairTempPath(const QString& folder);

    const QString& SourceDirectory() const { return m_source; }
    const QString& BackupDirectory() const { return m_backup; }
    const QString& RepairTempPath() const { return m_repair; }
    QString errorTable() const { return m_repair + QStringLiteral("__TUERR.DB"); }
    QString keyViolationTable() const { return m_repair + QStringLiteral("KEYVIOL.DB"); }
    QString problemsTable() const { return m_repair + QStringLiteral("RPOBLEMS.DB"); }

    struct Outcome {
        bool ok = false;            // every table processed, none lost rows, none still damaged
        QString failedTable;        // the file it stopped at
        QString reason;
        QStringList rebuilt;        // file names
        QStringList repaired;       // lines: tables found damaged that came through whole
        QStringList problems;       // lines for the clerk: rows lost or set aside, damage left
        qint64 rowsSetAside = 0;    // rows in the key-violation and problems tables
        qint64 rowsLost = 0;        // rows neither recovered nor set aside
        bool repairFilesKept = false;
    };

    // All "*.db" files of the source folder in name order; stops at the first that fails.
    Outcome FixAll(const Progress& progress = {});
    // One table file of the source folder. Empty when it went through, else the reason.
    QString FixTable(const QString& fileName, const Progress& progress = {});

private:
    QString m_source, m_backup, m_repair;
    QStringList m_made;      // files this run put into the repair and backup folders
    QStringList m_rebuilt, m_repaired, m_problems;
    qint64 m_setAside = 0;
    qint64 m_lost = 0;
    bool m_notWhole = false;
};

// Rebuild All over the inventory tables: the next log-on is told to check every page again
// (before any file is touched), then FixAll runs with the repair folder TablesDir + "Repair/".
TTableRepair::Outcome RebuildAllTables(const WorkingDirs& dirs, const Progress& progress = {});

} // namespace brl
