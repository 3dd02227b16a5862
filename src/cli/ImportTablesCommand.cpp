// brlmb import-tables: an agency's Paradox tables brought over.
#include "cli/Command.h"

#include "maintenance/core/TableImport.h"
#include "maintenance/rptTableImport.h"
#include "shell/Logon.h"
#include "shell/core/QelRegistry.h"
#include "store/DM1.h"
#include "toolkit/ReportCsv.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace brl {

// The first argument must be an existing folder. It is checked before the tables are opened, so a
// wrong path changes nothing.
ExitStatus runImportTables(const CommandRun& run) {
    const QString source = run.line.arguments.value(0);
    if (!QFileInfo(source).isDir())
        throw Refused(QStringLiteral("The folder %1 is not there.").arg(source));
    // --replace is a plain flag; any value given with it is ignored.
    const bool replace = run.line.has(QStringLiteral("replace"));

    TDM1 dm(run.dirs.AppDir, run.dirs.TablesDir);
    openTablesForCommand(run, dm);
    const auto logOff = qScopeGuard([&dm] { RunLogOff(dm); });

    // The backup name is made before the import, so the replace message can name where the backup
    // goes.
    const QString archive = importBackupName(run.dirs.ArchiveDir, dm.onServer());
    QList<TableRows> holding;
    ImportCalls calls;
    // The import calls this with the tables that already hold rows. They are kept in holding so
    // that a Cancelled which follows can name them. The answer is true only with --replace.
    calls.confirmReplace = [&](const QList<TableRows>& tables) {
        holding = tables;
        if (replace)
            run.step(QStringLiteral("Tables holding rows are replaced (--replace); a backup is made "
                                    "first in %1")
                         .arg(QDir::toNativeSeparators(archive)));
        return replace;
    };
    // All or nothing: an import that had to leave records out is not kept.
    calls.keepWithRefusals = [](const ImportResult&) { return false; };

    run.step(QStringLiteral("Importing the Paradox tables of %1").arg(QDir::toNativeSeparators(source)));
    ImportResult result;
    // A Cancelled with an empty holding did not come from the replace question, so it is rethrown
    // as it is. Otherwise it becomes a Refused listing each table, such as "orders.db (120 rows)".
    try {
        result = ImportTables(source, dm,
                              ImportBackup{BackupPlaces::of(run.dirs, machineSettingsFile()), archive,
                                           run.database.connectionUrl},
                              calls);
    } catch (const Cancelled&) {
        if (holding.isEmpty())
            throw;
        QStringList lines;
        for (const TableRows& table : holding)
            lines << QStringLiteral("%1 (%2 rows)").arg(table.file).arg(table.rows);
        throw Refused(QStringLiteral("These tables already hold rows: %1. Nothing was imported; "
                                     "--replace replaces every table after a backup.")
                          .arg(lines.join(QStringLiteral(", "))));
    }

    // The written counts are summed over all tables for the closing line, and each table's counts
    // are logged.
    qint64 written = 0;
    for (const ImportTableCount& table : result.tables) {
        written += table.written;
        run.step(QStringLiteral("%1: %2 read, %3 written, %4 refused")
                     .arg(table.file)
                     .arg(table.read)
                     .arg(table.written)
                     .arg(table.refused));
    }
    // Mismatches are summed across checks, and each check with any mismatch is logged as a
    // problem.
    qint64 mismatches = 0;
    for (const ImportCheck& check : result.checks) {
        mismatches += check.mismatches;
        if (check.mismatches > 0)
            run.problem(QStringLiteral("Cross-check \"%1\": %2 mismatches").arg(check.name).arg(check.mismatches));
    }
    // The reports are written before the commit check, so an import that was not kept still gets a
    // report listing the refused records.
    const TrptTableImport report;
    if (run.line.has(QStringLiteral("pdf"))) {
        const QString pdf = run.line.value(QStringLiteral("pdf"));
        const int pages = writeReportPdf(report.job(result), pdf);
        run.step(QStringLiteral("Import report: %1 pages written to %2").arg(pages).arg(QDir::toNativeSeparators(pdf)));
    }
    if (run.line.has(QStringLiteral("csv"))) {
        const QString csv = run.line.value(QStringLiteral("csv"));
        const qint64 rows = writeReportCsv(report.job(result), csv);
        run.step(QStringLiteral("Import report: %1 lines written to %2").arg(rows).arg(QDir::toNativeSeparators(csv)));
    }
    // Not committed means nothing was kept, so the run ends Failed with the refused count.
    if (!result.committed) {
        run.problem(QStringLiteral("%1 records were refused, so nothing was kept: the tables are as "
                                   "they were. The import report lists them with the reason.")
                        .arg(result.refusedRows()));
        return ExitStatus::Failed;
    }
    run.step(QStringLiteral("Imported: %1 records written.").arg(written));
    // The data are kept, but any cross-check mismatch still ends the run Failed.
    if (mismatches > 0) {
        run.problem(QStringLiteral("The cross-checks found %1 mismatches (see the import report).").arg(mismatches));
        return ExitStatus::Failed;
    }
    return ExitStatus::Done;
}

} // namespace brl
