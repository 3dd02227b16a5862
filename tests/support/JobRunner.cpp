// brl_jobrunner <job> [arguments...]: runs one job of the program on the data folder that
// BRLMB_APPDIR names, without a window, so that a test can kill it part-way (see killat.cpp)
// and then look at what the next start makes of the files and tables it left.
// Exit status: 0 done, 1 failed (the reason on standard error), 2 unknown job or arguments.

#include "host/core/HostFiles.h"
#include "host/core/HostRecovery.h"
#include "host/core/ShipmentLedger.h"
#include "host/core/StatusBatch.h"
#include "inventory/core/OrderImport.h"
#include "maintenance/core/TableImport.h"
#include "maintenance/core/TableRepair.h"
#include "maintenance/core/ZipBackup.h"
#include "shell/core/QelRegistry.h"
#include "shell/core/StartupRecovery.h"
#include "store/DM1.h"
#include "toolkit/core/WorkingDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <map>

namespace {

using namespace brl;

using Job = std::function<int(const QStringList& args)>;

int fail(const QString& why) {
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 1;
}

// What the program does at start before the clerk works: finish or undo what was cut off,
// then open every table as the log-on does.
int start(const QStringList&) {
    for (const QString& told : RecoverInterruptedWork(workingDirs()))
        std::printf("%s\n", qPrintable(told));
    TDM1 dm(workingDirs().AppDir, workingDirs().TablesDir);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        return fail(QStringLiteral("the tables do not open: ") + dm.creationError());
    // As the log-on: host files applied just before a cut are finished, orders left aside
    // come back.
    for (const QString& told :
         RecoverHostFiles(dm.connection(), workingDirs().ReportsDir, workingDirs().LogsDir))
        std::printf("%s\n", qPrintable(told));
    return 0;
}

// Rebuild All as the Table Repair Utility runs it over the inventory tables.
int rebuildAll(const QStringList&) {
    const TTableRepair::Outcome outcome = RebuildAllTables(workingDirs());
    for (const QString& line : outcome.repaired + outcome.problems)
        std::printf("%s\n", qPrintable(line));
    if (!outcome.failedTable.isEmpty())
        return fail(outcome.failedTable + QStringLiteral(": ") + outcome.reason);
    return outcome.ok ? 0 : fail(QStringLiteral("rows were lost"));
}

// Checks the harness itself: writes "<file>.new", moves it over <file>, removes "<file>.old".
int selfTest(const QStringList& args) {
    if (args.size() != 1)
        return 2;
    const QString target = args.front();
    QFile fresh(target + QStringLiteral(".new"));
    if (!fresh.open(QIODevice::WriteOnly) || fresh.write("new") != 3)
        return fail(QStringLiteral("cannot write"));
    fresh.close();
    if (std::rename(qPrintable(target + QStringLiteral(".new")), qPrintable(target)) != 0)
        return fail(QStringLiteral("cannot rename"));
    if (!QFile::remove(target + QStringLiteral(".old")))
        return fail(QStringLiteral("cannot remove"));
    return 0;
}

// New Orders: imports REPORTS/BRINVOrder into the order table. A record that stops the import
// is part of a normal run.
int importOrders(const QStringList&) {
    TDM1 dm(workingDirs().AppDir, workingDirs().TablesDir);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        return fail(QStringLiteral("the tables do not open: ") + dm.creationError());
    const OrderImportOutcome outcome = ImportOrderFile(dm.connection(), workingDirs().ReportsDir);
    std::printf("%d order lines stored%s\n", outcome.stored,
                outcome.stopped() ? qPrintable(QStringLiteral("; stopped: ") + outcome.error) : "");
    return 0;
}

// The exchange's status-batch step: applies the batch waiting in REPORTS.
int statusBatch(const QStringList&) {
    TDM1 dm(workingDirs().AppDir, workingDirs().TablesDir);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        return fail(QStringLiteral("the tables do not open: ") + dm.creationError());
    const StatusBatchOutcome outcome = ApplyStatusBatch(dm, QStringLiteral("KILLTEST"),
                                                        workingDirs().ReportsDir,
                                                        workingDirs().LogsDir);
    std::printf("%d of %d records applied\n", outcome.applied, outcome.records);
    return 0;
}

// The exchange's join of the set-aside order file (its name in REPORTS) with the new one.
int mergeOrders(const QStringList& args) {
    if (args.size() != 1)
        return 2;
    MergeOrderFile(workingDirs().ReportsDir, workingDirs().ReportsDir + args.front());
    return 0;
}

// Sends the shipments file to a folder standing in for the host: each file the host gets
// becomes the next "sent-<n>" there, written in place, so every kill point is the send's own.
int sendShipments(const QStringList& args) {
    if (args.size() != 1)
        return 2;
    const QString host = args.front();
    const ShipmentSendOutcome outcome =
        SendShipmentsFile(workingDirs(), [&](const QString& path, QString& failure) {
            QFile in(path);
            QFile out(host + QStringLiteral("/sent-%1").arg(QDir(host).entryList(QDir::Files).size() + 1));
            if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                failure = QStringLiteral("cannot copy %1").arg(path);
                return false;
            }
            const QByteArray bytes = in.readAll();
            return out.write(bytes) == bytes.size() && out.flush();
        });
    if (outcome.result == ShipmentSendOutcome::Result::Busy
        || outcome.result == ShipmentSendOutcome::Result::Failed)
        return fail(outcome.failure);
    return 0;
}

// Maintenance > Restore without its windows: puts the archive back over the data folder.
int restore(const QStringList& args) {
    if (args.size() != 1)
        return 2;
    const ZipResult result = RestoreFrom(args.front(), BackupPlaces::of(workingDirs(), machineSettingsFile()), {});
    if (!result)
        return fail(QStringLiteral("status %1: %2").arg(result.status).arg(result.detail));
    return 0;
}

// The import of an agency's Paradox tables as the command `brlmb import-tables DIR` runs it:
// tables that hold rows are replaced (after a backup into the archive given), records the
// import refuses are left out and listed.
int importTables(const QStringList& args) {
    if (args.size() != 2)
        return 2;
    TDM1 dm(workingDirs().AppDir, workingDirs().TablesDir);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        return fail(QStringLiteral("the tables do not open: ") + dm.creationError());
    ImportCalls calls;
    calls.confirmReplace = [](const QList<TableRows>&) { return true; };
    const ImportResult result = ImportTables(
        args[0], dm, ImportBackup{BackupPlaces::of(workingDirs(), machineSettingsFile()), args[1], {}}, calls);
    for (const ImportTableCount& t : result.tables)
        std::printf("%s: %lld read, %lld written, %lld refused\n", qPrintable(t.file),
                    static_cast<long long>(t.read), static_cast<long long>(t.written),
                    static_cast<long long>(t.refused));
    return result.committed ? 0 : 1;
}

const std::map<QString, Job>& jobs() {
    static const std::map<QString, Job> all{
        {QStringLiteral("start"), start},
        {QStringLiteral("selftest"), selfTest},
        {QStringLiteral("import-orders"), importOrders},
        {QStringLiteral("status-batch"), statusBatch},
        {QStringLiteral("merge-orders"), mergeOrders},
        {QStringLiteral("send-shipments"), sendShipments},
        {QStringLiteral("restore"), restore},
        {QStringLiteral("rebuild-all"), rebuildAll},
        {QStringLiteral("import-tables"), importTables},
    };
    return all;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || jobs().count(args.front()) == 0) {
        std::fprintf(stderr, "usage: brl_jobrunner <job> [arguments...]\n");
        return 2;
    }
    const QString name = args.takeFirst();
    if (!InitWorkingDirs())
        return fail(QStringLiteral("cannot make the data folders"));
    try {
        return jobs().at(name)(args);
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}
