/*
 * Rebuilds the `*.db` tables of one source folder in turn, keeping a backup of each and any rows
 * it could not place in a repair folder. `setSourceDirectory` must come first: `FixAll` gives up
 * without it, and it also defaults the backup folder to "Repair/" under the source. `FixAll` runs
 * `FixTable` on each table in name order and stops at the first table that returns a reason. Newly
 * created files, rebuilt table names and the count of rows set aside build up in `m_made`,
 * `m_rebuilt` and `m_setAside`. `FixAll` clears these at its start and copies them into its
 * `Outcome`.
 */
#include "maintenance/TableRepair.h"

#include "toolkit/core/Error.h"
#include "toolkit/core/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brl {

namespace {

// For example, "C:/data" becomes "C:/data/". An empty string stays empty, so an `isEmpty()` check
// on a stored folder still means "not set".
QString withSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Turns a failed `EnsureDirectory` into a thrown `Error`, so the folder setters throw when their
// folder cannot be made.
void ensure(const QString& folder) {
    if (const Outcome made = EnsureDirectory(folder); !made)
        throw Error(made.failure);
}

} // namespace

// Throws on an empty path or a path that is not a folder. The backup folder is defaulted only when
// none was set, so one chosen earlier is kept. `m_source` is already stored when that default's
// creation throws.
void TTableRepair::setSourceDirectory(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw Error(QStringLiteral("Invalid directory %1 in %2")
                        .arg(QDir::toNativeSeparators(folder), QStringLiteral("SetSourceDirectory")));
    m_source = withSlash(folder);
    if (m_backup.isEmpty())
        setBackupDirectory(m_source + QStringLiteral("Repair/"));
}

void TTableRepair::setBackupDirectory(const QString& folder) {
    m_backup = withSlash(folder);
    ensure(m_backup);
}

void TTableRepair::setRepairTempPath(const QString& folder) {
    m_repair = withSlash(folder);
    ensure(m_repair);
}

// On a failure, `Outcome` still carries the tables rebuilt so far and the rows set aside, and the
// repair files are kept.
TTableRepair::Outcome TTableRepair::FixAll(const Progress& progress) {
    Outcome outcome;
    if (m_source.isEmpty()) {
        outcome.reason = QStringLiteral("Source or Alt Source Directory missing in FixAll");
        return outcome;
    }
    if (m_repair.isEmpty())
        setRepairTempPath(m_source + QStringLiteral("Repair/"));
    m_made.clear();
    m_rebuilt.clear();
    m_setAside = 0;
    // Tables are visited in name order, ignoring case.
    const QStringList files = QDir(m_source).entryList({QStringLiteral("*.db")},
                                                       QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        const QString reason = FixTable(file, progress);
        if (!reason.isEmpty()) {
            outcome.failedTable = file;
            outcome.reason = reason;
            outcome.rebuilt = m_rebuilt;
            outcome.rowsSetAside = m_setAside;
            outcome.repairFilesKept = true;
            return outcome;
        }
    }
    outcome.ok = true;
    outcome.rebuilt = m_rebuilt;
    outcome.rowsSetAside = m_setAside;
    // Backups of tables that came through whole are no longer needed; set-aside rows are
    // the agency's data and stay until support has looked at them.
    if (m_setAside == 0) {
        for (const QString& f : m_made) {
            QFile::remove(f);
            QFile::remove(f + QStringLiteral("-journal"));
        }
    } else {
        outcome.repairFilesKept = true;
    }
    return outcome;
}

// Returns an empty string when the table was rebuilt or skipped, and otherwise the reason. A
// `Cancelled` exception is passed on to the caller. Any other exception becomes a reason, so
// `FixAll` can report which table failed.
QString TTableRepair::FixTable(const QString& fileName, const Progress& progress) {
    const QString path = m_source + fileName;
    if (!QFileInfo(path).isFile())
        return QStringLiteral("Invalid filename %1 in %2")
            .arg(QDir::toNativeSeparators(path), QStringLiteral("SourceFile"));
    if (m_repair.isEmpty())
        setRepairTempPath(m_source + QStringLiteral("Repair/"));
    try {
        const TableCheck check = checkTable(path, progress);
        // A sound, empty table is skipped before an error table is written.
        if (check.properties.headerValid && check.properties.recordCount == 0)
            return {}; // a sound empty table is left alone
        // Existence is checked before writing, so only an error table this run created goes into
        // `m_made` for removal. One that was already there is left in place.
        const bool errorsExisted = QFileInfo::exists(errorTable());
        writeErrorTable(errorTable(), check.errors);
        if (!errorsExisted)
            m_made << errorTable();
        // Statuses are compared by order. Anything past `VerifyData`, or an invalid header, cannot
        // use the table's own structure, and this ends `FixAll` at this table.
        if (!check.properties.headerValid || check.status > VerifyData)
            return QStringLiteral("TUtility Excute Failure: %1 cannot be rebuilt from its own "
                                  "structure (status %2).")
                .arg(fileName)
                .arg(check.status);
        RebuildPlan plan;
        plan.tablePath = path;
        // For example, table "T.db" is backed up as "<backup folder>_T.db".
        plan.backupPath = m_backup + QLatin1Char('_') + fileName;
        plan.keyViolationPath = keyViolationTable();
        plan.problemsPath = problemsTable();
        // As with the error table, only key-violation and problem files that this rebuild created
        // are added to `m_made`.
        const bool keyViolExisted = QFileInfo::exists(plan.keyViolationPath);
        const bool problemsExisted = QFileInfo::exists(plan.problemsPath);
        const RebuildResult result = rebuildTable(plan, progress);
        m_made << result.backupFile;
        if (!keyViolExisted && !result.keyViolationFile.isEmpty())
            m_made << result.keyViolationFile;
        if (!problemsExisted && !result.problemsFile.isEmpty())
            m_made << result.problemsFile;
        // For example, 2 key violations, 1 problem and 0 unreadable rows add 3. Unreadable ranges
        // with no row count add 1, so `FixAll` still keeps the repair files.
        m_setAside += result.keyViolations + result.problems + result.rowsUnreadable;
        if (!result.unreadableRanges.isEmpty() && result.rowsUnreadable == 0)
            m_setAside += 1; // rows were lost at an end of the table: count them as set aside
        m_rebuilt << fileName;
        // The rebuild made every index anew; regenerating them once more would change nothing.
        return {};
    } catch (const Cancelled&) {
        // Cancellation must reach the caller as a cancel, not as one table's failure reason.
        throw;
    } catch (const std::exception& e) {
        return QStringLiteral("TUtility Excute Failure: %1").arg(errorText(e));
    }
}

} // namespace brl
