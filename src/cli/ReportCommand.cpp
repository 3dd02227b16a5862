// brlmb report: the reports of the Reports menu, written as PDF and/or CSV.
#include "cli/Command.h"

#include "inventory/core/OrderImportQueries.h"
#include "reports/core/BackOrderQueries.h"
#include "reports/core/DealerAuditRuns.h"
#include "reports/core/DealerReportQueries.h"
#include "reports/RptDlrDtl.h"
#include "reports/RptDlrSum.h"
#include "reports/core/VaultReportQueries.h"
#include "reports/VaultRpt.h"
#include "reports/VltInRpt.h"
#include "reports/VltQtrlRpt.h"
#include "reports/VltRptDtl.h"
#include "reports/VltRtnRpt.h"
#include "reports/VltShipRpt.h"
#include "reports/VltSumRpt.h"
#include "reports/rptBackOrder.h"
#include "reports/rptDealerAudit.h"
#include "reports/rptVaultReturn.h"
#include "reports/rptdlrlst.h"
#include "shell/Logon.h"
#include "shell/core/QelRegistry.h"
#include "store/DM1.h"
#include "toolkit/ReportCsv.h"
#include "toolkit/core/Dates.h"

#include <QDir>
#include <QScopeGuard>

#include <memory>

namespace brl {

namespace {

// The choices a report takes, as its window offers them.
enum Choice : unsigned { BySeries = 1, ByDealers = 2, ByStatuses = 4, ByDates = 8, ByDays = 16 };

// One runnable report: choices is an OR of Choice bits, which refuseUnused and reportHelpText both
// read.
struct ReportSpec {
    const char* name;
    const char* caption; // where the report is in the menus
    unsigned choices;
};

// Each name here must also be handled in runReport or vaultJob. The order of the entries is the
// order the help lists them in.
const ReportSpec ReportSpecs[] = {
    {"dealer-summary", "Dealer > Inventory reports, Summary", BySeries | ByDealers},
    {"dealer-detail", "Dealer > Inventory reports, Detail", BySeries | ByDealers | ByStatuses},
    {"outstanding-orders", "Dealer > Outstanding orders", 0},
    {"dealer-list", "Dealer > Dealer List", 0},
    {"vault-levels", "Vault, Levels", BySeries},
    {"vault-shipping", "Vault, Shipping (in transit for more than --days, default Shipdays)", BySeries | ByDays},
    {"vault-detail", "Vault, Detail", BySeries},
    {"vault-summary", "Vault, Summary", BySeries},
    {"vault-in-vault", "Vault, In Vault", BySeries},
    {"vault-quarterly", "Vault, Quarterly (--from and --to required)", BySeries | ByDates},
    {"vault-returns", "Vault, Returns (--from and --to required)", BySeries | ByDates},
    {"vault-return-inventory", "Vault, Vault Returns", BySeries},
    {"vault-audit", "Vault Audit", 0},
};

// Linear search by exact name; returns nullptr for an unknown name, which runReport refuses.
const ReportSpec* findReport(const QString& name) {
    for (const ReportSpec& spec : ReportSpecs)
        if (name == QLatin1String(spec.name))
            return &spec;
    return nullptr;
}

// Every status the dealer detail report can list: all of them unless --statuses narrows it.
const auto AllStatuses = QStringLiteral("USATMDCRQGX");

// The trimmed value is tried as mm/dd/yyyy first, then as yyyy-mm-dd. If neither gives a valid
// date, the run is refused and the text is quoted back.
QDate dateOption(const CommandRun& run, const QString& name) {
    const QString text = run.line.value(name).trimmed();
    QDate date = parseDate(text);
    if (!date.isValid())
        date = parseIsoDate(text);
    if (!date.isValid())
        throw Refused(QStringLiteral("--%1 takes a date as mm/dd/yyyy or yyyy-mm-dd, not \"%2\".")
                          .arg(name, text));
    return date;
}

// Each option given whose Choice bit is missing from the report's choices is refused. For example,
// vault-levels allows only BySeries, so --days is refused; --from and --to share ByDates.
void refuseUnused(const CommandRun& run, const ReportSpec& spec) {
    const struct {
        const char* option;
        Choice choice;
    } options[] = {{"series", BySeries},   {"dealer", ByDealers}, {"statuses", ByStatuses},
                   {"from", ByDates},      {"to", ByDates},       {"days", ByDays}};
    for (const auto& option : options)
        if (run.line.has(QLatin1String(option.option)) && !(spec.choices & option.choice))
            throw Refused(QStringLiteral("The report %1 takes no --%2.")
                              .arg(QLatin1String(spec.name), QLatin1String(option.option)));
}

// Each --dealer host code becomes a dealer id, and an unknown code refuses the run. --statuses is
// upper-cased and each letter must appear in AllStatuses: "ua" becomes "UA" and passes, while "UZ"
// is refused naming Z. Without --statuses every status is listed.
DealerReportSelection dealerSelection(const CommandRun& run, TDM1& dm) {
    DealerReportSelection selection;
    for (const QString& code : run.line.values(QStringLiteral("dealer"))) {
        const std::optional<int> dealer = DealerOfQelCode(dm.connection(), code);
        if (!dealer)
            throw Refused(QStringLiteral("No dealer has the host code \"%1\".").arg(code));
        selection.dealerIds << *dealer;
    }
    selection.series = run.line.values(QStringLiteral("series"));
    selection.statuses = AllStatuses;
    if (run.line.has(QStringLiteral("statuses"))) {
        selection.statuses = run.line.value(QStringLiteral("statuses")).toUpper();
        for (const QChar letter : selection.statuses)
            if (!AllStatuses.contains(letter))
                throw Refused(QStringLiteral("--statuses takes the letters of %1, not \"%2\".")
                                  .arg(AllStatuses, QString(letter)));
    }
    return selection;
}

// The job of a vault report; `keep` holds the report for as long as the job runs.
ReportJob vaultJob(const CommandRun& run, TDM1& dm, const QString& name,
                   std::unique_ptr<TVaultReport>& keep) {
    // keep owns the report object, so it must outlive the returned job; runReport holds it in
    // vault.
    if (name == QLatin1String("vault-levels")) {
        keep = std::make_unique<TrptStock>(dm);
    } else if (name == QLatin1String("vault-shipping")) {
        // An empty --days falls back to the Shipdays machine setting, and to "10" when that is
        // unset. The cutoff is worked out from that text and today's date.
        QString days = run.line.value(QStringLiteral("days"));
        if (days.isEmpty())
            days = TQelRegistry(machineSettingsFile())
                       .ReadSetting(QStringLiteral("Shipdays"), SettingKind::Text, {}, QStringLiteral("10"))
                       .toString();
        auto shipping = std::make_unique<TrptShipping>(dm);
        shipping->setCutoff(shippingCutoff(days, QDate::currentDate()));
        keep = std::move(shipping);
    } else if (name == QLatin1String("vault-detail")) {
        keep = std::make_unique<TrptVaultDtl>(dm);
    } else if (name == QLatin1String("vault-summary")) {
        keep = std::make_unique<TrptVaultSum>(dm);
    } else if (name == QLatin1String("vault-in-vault")) {
        keep = std::make_unique<TrptInVault>(dm);
    } else if (name == QLatin1String("vault-return-inventory")) {
        keep = std::make_unique<TrptVaultReturns>(dm);
    } else {
        // Quarterly and Returns run only on both dates, as their window asks for them.
        if (!run.line.has(QStringLiteral("from")) || !run.line.has(QStringLiteral("to")))
            throw Refused(QStringLiteral("The report %1 needs --from and --to.").arg(name));
        const QDate from = dateOption(run, QStringLiteral("from"));
        const QDate to = dateOption(run, QStringLiteral("to"));
        if (name == QLatin1String("vault-quarterly")) {
            auto quarterly = std::make_unique<TrptVaultQtrl>(dm);
            quarterly->setDates(from, to);
            keep = std::move(quarterly);
        } else {
            keep = std::make_unique<TrptVaultRtn>(dm, from, to);
        }
    }
    // The series are set on every vault report after it is made; without --series the list is
    // empty.
    keep->setSeries(run.line.values(QStringLiteral("series")));
    return keep->job();
}

} // namespace

// One line per report: the name padded to 24 characters, the caption, and its options in brackets
// when it has any. For example, vault-shipping ends with "[--series --days]".
QString reportHelpText() {
    QString text = QStringLiteral("Reports:\n");
    for (const ReportSpec& spec : ReportSpecs) {
        QStringList choices;
        if (spec.choices & BySeries)
            choices << QStringLiteral("--series");
        if (spec.choices & ByDealers)
            choices << QStringLiteral("--dealer");
        if (spec.choices & ByStatuses)
            choices << QStringLiteral("--statuses");
        if (spec.choices & ByDates)
            choices << QStringLiteral("--from --to");
        if (spec.choices & ByDays)
            choices << QStringLiteral("--days");
        text += QStringLiteral("  %1  %2%3\n")
                    .arg(QString::fromLatin1(spec.name).leftJustified(24), QLatin1String(spec.caption),
                         choices.isEmpty() ? QString()
                                           : QStringLiteral(" [%1]").arg(choices.join(QLatin1Char(' '))));
    }
    return text;
}

// The name, the outputs and any unused options are all checked before the tables are opened, so a
// bad command line is refused without touching data.
ExitStatus runReport(const CommandRun& run) {
    const QString name = run.line.arguments.value(0);
    const ReportSpec* spec = findReport(name);
    if (!spec)
        throw Refused(QStringLiteral("There is no report \"%1\"; `brlmb report --help` lists them.").arg(name));
    const QString pdf = run.line.value(QStringLiteral("pdf"));
    const QString csv = run.line.value(QStringLiteral("csv"));
    if (pdf.isEmpty() && csv.isEmpty())
        throw Refused(QStringLiteral("Say where the report goes: --pdf FILE and/or --csv FILE."));
    refuseUnused(run, *spec);

    TDM1 dm(run.dirs.AppDir, run.dirs.TablesDir);
    // A report only reads: damaged tables still give what can be read.
    openTablesForCommand(run, dm, true);
    const auto logOff = qScopeGuard([&dm] { RunLogOff(dm); });

    // Declared here so that a vault report outlives job while both writers use it.
    std::unique_ptr<TVaultReport> vault;
    ReportJob job;
    if (name == QLatin1String("dealer-summary")) {
        job = TrptDlrSummary().job(dealerSummaryRows(dm, dealerSelection(run, dm)));
    } else if (name == QLatin1String("dealer-detail")) {
        job = TrptDlrDetail().job(dealerDetailRows(dm, dealerSelection(run, dm)));
    } else if (name == QLatin1String("outstanding-orders")) {
        job = TBackOrderRpt().job(backOrderRows(dm));
    } else if (name == QLatin1String("dealer-list")) {
        job = TrptDlrList().job(dealerListRows(dm));
    } else if (name == QLatin1String("vault-audit")) {
        job = TqrDealerAudit().job(dealerAuditRows(dm));
    } else {
        job = vaultJob(run, dm, name, vault);
    }
    // Both outputs stream the rows page by page, as the preview does.
    if (!pdf.isEmpty()) {
        const int pages = writeReportPdf(job, pdf);
        // A report with no pages writes no PDF, and that is logged rather than treated as a
        // failure.
        if (pages == 0)
            run.step(QStringLiteral("%1: nothing to print; no PDF written.").arg(name));
        else
            run.step(QStringLiteral("%1: %2 pages written to %3")
                         .arg(name)
                         .arg(pages)
                         .arg(QDir::toNativeSeparators(pdf)));
    }
    if (!csv.isEmpty()) {
        // The CSV is written from the same job after the PDF, when both are asked for.
        const qint64 rows = writeReportCsv(job, csv);
        run.step(QStringLiteral("%1: %2 rows written to %3")
                     .arg(name)
                     .arg(rows)
                     .arg(QDir::toNativeSeparators(csv)));
    }
    return ExitStatus::Done;
}

} // namespace brl
