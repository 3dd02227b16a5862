/*
 * Runs the table utility over one folder. FixAll lists the folder's "*.db" files and hands each to
 * FixTable, which checks the file, writes the error table, rebuilds the table and adds what
 * happened to the member lists and counts; the first table that fails ends the run. The setters
 * add a trailing slash and make the backup and repair folders, both defaulting to source +
 * "Repair/". Files this run made are gathered in m_made and deleted at the end only when every
 * table came through whole with no row set aside.
 */
#include "maintenance/core/TableRepair.h"

#include "store/TableFiles.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkingDirs.h"
#include "toolkit/core/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brl {

namespace {

// An empty folder stays empty, so the isEmpty() checks elsewhere still mean "not set"; "/data"
// becomes "/data/", and "/data/" is left as it is.
QString withSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Turns a folder that cannot be made into an Error carrying EnsureDirectory's failure text.
void ensure(const QString& folder) {
    if (const Outcome made = EnsureDirectory(folder); !made)
        throw Error(made.failure);
}

} // namespace

void TTableRepair::setSourceDirectory(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw Error(QStringLiteral("Invalid directory %1 in %2")
                        .arg(QDir::toNativeSeparators(folder), QStringLiteral("SetSourceDirectory")));
    m_source = withSlash(folder);
    // The default applies only when no backup folder was set yet, so a folder set earlier is kept.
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

TTableRepair::Outcome TTableRepair::FixAll(const Progress& progress) {
    Outcome outcome;
    if (m_source.isEmpty()) {
        outcome.reason = QStringLiteral("Source or Alt Source Directory missing in FixAll");
        return outcome;
    }
    if (m_repair.isEmpty())
        setRepairTempPath(m_source + QStringLiteral("Repair/"));
    // Every list and count is reset, so the Outcome covers this run alone.
    m_made.clear();
    m_rebuilt.clear();
    m_repaired.clear();
    m_problems.clear();
    m_setAside = 0;
    m_lost = 0;
    m_notWhole = false;
    // Name order without regard to case: "a.db", "B.db", "c.db".
    const QStringList files = QDir(m_source).entryList({QStringLiteral("*.db")},
                                                       QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Copies the run's lists and counts into the outcome; used on the failure path as well, so a
    // stopped run still reports the tables done before it.
    const auto finish = [&] {
        outcome.rebuilt = m_rebuilt;
        outcome.repaired = m_repaired;
        outcome.problems = m_problems;
        outcome.rowsSetAside = m_setAside;
        outcome.rowsLost = m_lost;
    };
    for (const QString& file : files) {
        const QString reason = FixTable(file, progress);
        if (!reason.isEmpty()) {
            outcome.failedTable = file;
            outcome.reason = reason;
            finish();
            outcome.repairFilesKept = true;
            return outcome;
        }
    }
    finish();
    // Rows set aside do not make ok false, but they keep the repair files below.
    outcome.ok = m_lost == 0 && !m_notWhole;
    // Backups of tables that came through whole are no longer needed; the originals of tables
    // that lost rows, and set-aside rows, are the agency's data and stay for support.
    if (outcome.ok && m_setAside == 0) {
        for (const QString& f : m_made) {
            QFile::remove(f);
            QFile::remove(f + QStringLiteral("-journal"));
        }
    } else {
        outcome.repairFilesKept = true;
    }
    return outcome;
}

QString TTableRepair::FixTable(const QString& fileName, const Progress& progress) {
    const QString path = m_source + fileName;
    if (!QFileInfo(path).isFile())
        return QStringLiteral("Invalid filename %1 in %2")
            .arg(QDir::toNativeSeparators(path), QStringLiteral("SourceFile"));
    // Repeated here because FixTable may be called without FixAll.
    if (m_repair.isEmpty())
        setRepairTempPath(m_source + QStringLiteral("Repair/"));
    try {
        const TableCheck check = checkTable(path, progress);
        // Only a sound table without rows is left alone: a damaged one may read as empty
        // because its rows cannot be reached.
        if (check.status == VerifySound && check.properties.recordCount == 0)
            return {};
        // Only an error table that this run created is listed for removal; one that already
        // existed stays.
        const bool errorsExisted = QFileInfo::exists(errorTable());
        writeErrorTable(errorTable(), check.errors);
        if (!errorsExisted)
            m_made << errorTable();
        // A header that cannot be read, or a status above VerifyData, leaves no structure to
        // rebuild from, and FixAll stops at this table.
        if (!check.properties.headerValid || check.status > VerifyData)
            return QStringLiteral("TUtility Excute Failure: %1 cannot be rebuilt from its own "
                                  "structure (status %2).")
                .arg(fileName)
                .arg(check.status);
        RebuildPlan plan;
        plan.tablePath = path;
        // The original goes to the backup folder as "_" + file name, e.g. "<backup>/_Stock.db".
        plan.backupPath = m_backup + QLatin1Char('_') + fileName;
        plan.keyViolationPath = keyViolationTable();
        plan.problemsPath = problemsTable();
        // As with the error table, the reject files are listed for removal only when this rebuild
        // first created them.
        const bool keyViolExisted = QFileInfo::exists(plan.keyViolationPath);
        const bool problemsExisted = QFileInfo::exists(plan.problemsPath);
        const RebuildResult result = rebuildTable(plan, progress);
        m_made << result.backupFile;
        if (!keyViolExisted && !result.keyViolationFile.isEmpty())
            m_made << result.keyViolationFile;
        if (!problemsExisted && !result.problemsFile.isEmpty())
            m_made << result.problemsFile;
        m_rebuilt << fileName;
        const QString kept = QDir::toNativeSeparators(result.backupFile);
        const qint64 setAside = result.keyViolations + result.problems;
        m_setAside += setAside;
        m_lost += result.rowsUnreadable;
        if (result.rowsUnreadable > 0)
            m_problems << QStringLiteral("%1: %2 of its %3 rows could not be recovered; the table as it was "
                                         "is kept in %4.")
                              .arg(fileName)
                              .arg(result.rowsUnreadable)
                              .arg(result.rowsHeld)
                              .arg(kept);
        else if (!result.unreadableRanges.isEmpty())
            // How many rows the damaged pages held is not known: it is a loss all the same.
            m_problems << QStringLiteral("%1: rows on damaged pages could not be read (%2); the table as it "
                                         "was is kept in %3.")
                              .arg(fileName, result.unreadableRanges.join(QStringLiteral("; ")), kept);
        // Damaged pages with no counted loss still mean the table did not come through whole, so
        // FixAll reports not ok.
        if (result.rowsUnreadable == 0 && !result.unreadableRanges.isEmpty())
            m_notWhole = true;
        if (setAside > 0)
            m_problems << QStringLiteral("%1: %2 rows were set aside in %3; the table as it was is kept in %4.")
                              .arg(fileName)
                              .arg(setAside)
                              .arg(QDir::toNativeSeparators(result.keyViolations > 0 ? result.keyViolationFile
                                                                                      : result.problemsFile),
                                   kept);
        // The rebuilt table is checked as the log-on would: a rebuild that left damage says so.
        const TableCheck after = checkTable(path, progress);
        // A table still damaged after its rebuild marks the run not whole, although FixTable
        // itself returns no failure.
        if (after.status != VerifySound) {
            m_notWhole = true;
            m_problems << QStringLiteral("%1 is still damaged after the rebuild (status %2); the table as it "
                                         "was is kept in %3.")
                              .arg(fileName)
                              .arg(after.status)
                              .arg(kept);
        } else if (check.status != VerifySound && result.rowsUnreadable == 0 && result.unreadableRanges.isEmpty() &&
                   setAside == 0) {
            m_repaired << QStringLiteral("%1 was damaged (status %2) and was rebuilt with all its %3 rows.")
                              .arg(fileName)
                              .arg(check.status)
                              .arg(result.rowsRecovered);
        }
        // The rebuild made every index anew; regenerating them once more would change nothing.
        return {};
    } catch (const Cancelled&) {
        // Cancelled passes through so the whole run stops; any other exception becomes this
        // table's reason, which FixAll treats as a failure.
        throw;
    } catch (const std::exception& e) {
        return QStringLiteral("TUtility Excute Failure: %1").arg(errorText(e));
    }
}

TTableRepair::Outcome RebuildAllTables(const WorkingDirs& dirs, const Progress& progress) {
    // Marked before any file changes hands, so a run cut off anywhere is checked as well.
    MarkTablesForRecheck(dirs);
    TTableRepair repair;
    repair.setSourceDirectory(dirs.TablesDir);
    // Given without a slash; setRepairTempPath adds it.
    repair.setRepairTempPath(dirs.TablesDir + QStringLiteral("Repair"));
    return repair.FixAll(progress);
}

} // namespace brl
