/*
 * Drives an import of Paradox tables from a folder into the program's tables through TableImport.
 * It asks once before replacing tables that already hold rows, and again when records were
 * refused. import opens the import under a busy cursor, asks the replace question naming the
 * backup archive, and runs the import through TLongWork with the meter, state label and Cancel. It
 * commits only when no rows were refused or the clerk says yes. The result of every run that
 * reached its end, kept or not, goes into m_result, which enables View Report. m_running makes
 * import and reject do nothing while an import is under way.
 */
#include "maintenance/ImportTablesDlg.h"

#include "maintenance/rptTableImport.h"
#include "store/DM1.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/Help.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/WindowKeys.h"
#include "toolkit/core/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace brl {

TImportTablesDlg::TImportTablesDlg(TDM1& dm, BackupPlaces places, QString serverUrl, QString archiveDir,
                                   QWidget* parent)
    : QDialog(parent), m_dm(dm), m_places(std::move(places)), m_serverUrl(std::move(serverUrl)),
      m_archiveDir(std::move(archiveDir)),
      m_folder(new QLineEdit(this)), m_browse(new QPushButton(QStringLiteral("Bro&wse..."), this)),
      m_import(new QPushButton(QStringLiteral("&Import"), this)),
      m_cancel(new QPushButton(QStringLiteral("&Cancel"), this)),
      m_report(new QPushButton(QStringLiteral("&View Report"), this)),
      m_help(new QPushButton(QStringLiteral("&Help"), this)),
      m_exit(new QPushButton(QStringLiteral("E&xit"), this)), m_meter(new QProgressBar(this)),
      m_state(new QLabel(this)), m_statusBar(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("Import Tables"));
    setObjectName(QStringLiteral("ImportTablesDlg"));
    m_folder->setObjectName(QStringLiteral("SourceFolder"));
    m_browse->setObjectName(QStringLiteral("BrowseButton"));
    m_import->setObjectName(QStringLiteral("ImportButton"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_report->setObjectName(QStringLiteral("ReportButton"));
    m_help->setObjectName(QStringLiteral("HelpButton"));
    m_exit->setObjectName(QStringLiteral("ExitButton"));
    m_meter->setObjectName(QStringLiteral("Meter"));
    m_state->setObjectName(QStringLiteral("State"));

    setHint(m_folder, QStringLiteral("Folder of the agency's Paradox tables (BRAgency.db and the "
                                     "TABLES folder)"));
    setHint(m_browse, QStringLiteral("Choose a table of the folder in a file dialog"));
    setHint(m_import, QStringLiteral("Bring the eleven tables over into this program"));
    setHint(m_cancel, QStringLiteral("Stop the import: the tables stay as they were"));
    setHint(m_report, QStringLiteral("Preview, print or save the report of the last import"));
    setHint(m_help, QStringLiteral("Display help information"));
    setHint(m_exit, QStringLiteral("Close this screen"));

    m_import->setDefault(true);
    m_cancel->setEnabled(false);
    // View Report stays disabled until m_result holds a result to show.
    m_report->setEnabled(false);
    m_meter->setRange(0, 100);
    m_meter->setValue(0);
    m_state->setText(QStringLiteral("The Paradox files are only read, never changed."));

    connect(m_browse, &QPushButton::clicked, this, &TImportTablesDlg::browse);
    connect(m_import, &QPushButton::clicked, this, &TImportTablesDlg::import);
    connect(m_report, &QPushButton::clicked, this, &TImportTablesDlg::viewReport);
    connect(m_help, &QPushButton::clicked, this, [this] { showHelpContext(HelpContext, this); });
    connect(m_exit, &QPushButton::clicked, this, &TImportTablesDlg::reject);

    auto* folderLabel = new QLabel(QStringLiteral("&Folder of the Paradox tables:"), this);
    folderLabel->setBuddy(m_folder);
    auto* explain = new QLabel(
        QStringLiteral("The agency, dealer, contact and DMV tables are read from this folder, "
                       "the inventory tables from its TABLES folder."),
        this);
    explain->setWordWrap(true);
    auto* source = new QGridLayout;
    source->addWidget(folderLabel, 0, 0, 1, 2);
    source->addWidget(m_folder, 1, 0);
    source->addWidget(m_browse, 1, 1);
    source->addWidget(explain, 2, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_import);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_report);
    buttons->addStretch();
    buttons->addWidget(m_help);
    buttons->addWidget(m_exit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(source);
    layout->addWidget(m_meter);
    layout->addWidget(m_state);
    layout->addLayout(buttons);
    layout->addWidget(m_statusBar);
    m_statusBar->setSizeGripEnabled(false);
    resize(560, sizeHint().height());

    new WindowKeys(this, [this] { reject(); }, [this] { reject(); });
    new StatusHints(this, m_statusBar);
}

void TImportTablesDlg::browse() {
    const QString start = m_folder->text().trimmed();
    const QString file = fileDialogs().openFileName(
        this, QStringLiteral("Agency Table"), start,
        QStringLiteral("Paradox Files(*.DB *.db)"));
    if (file.isEmpty())
        return;
    // A table of the inventory folder names its parent as the source.
    QDir folder = QFileInfo(file).absoluteDir();
    // The name is compared without regard to case. Example: picking D:/Old/TABLES/Stock.DB gives
    // D:/Old, and picking D:/Old/BRAgency.db also gives D:/Old.
    if (folder.dirName().compare(QStringLiteral("TABLES"), Qt::CaseInsensitive) == 0)
        folder.cdUp();
    m_folder->setText(QDir::toNativeSeparators(folder.absolutePath()));
}

// The name depends on whether m_dm is on the server, read at the moment of the call.
QString TImportTablesDlg::backupArchiveName() const {
    return importBackupName(m_archiveDir, m_dm.onServer());
}

// Writes one indented line per table. Example: Agency.db holding 3 rows gives "    Agency.db: 3
// rows". The archive path follows in native separators.
QString TImportTablesDlg::replaceQuestion(const QList<TableRows>& holding, const QString& archive) {
    QStringList lines;
    for (const TableRows& t : holding)
        lines << QStringLiteral("    %1: %2 rows").arg(t.file).arg(t.rows);
    return QStringLiteral("These tables already hold rows:\n%1\n\nReplace every table with the "
                          "Paradox tables? A backup of the data is made first, in\n%2")
        .arg(lines.join(QLatin1Char('\n')), QDir::toNativeSeparators(archive));
}

// Asked only after a finished run that has refused rows. A No there means commit is never called.
QString TImportTablesDlg::refusedQuestion(const ImportResult& result) {
    return QStringLiteral("%1 records were refused (the report lists them with the reason).\n\n"
                          "Keep the import without them? No leaves the tables as they were.")
        .arg(result.refusedRows());
}

void TImportTablesDlg::import() {
    if (m_running)
        return;
    // An empty field is refused before m_running is set, so nothing else changes.
    const QString folder = m_folder->text().trimmed();
    if (folder.isEmpty()) {
        messageBoxes().warning(QStringLiteral("Enter the folder of the Paradox tables."));
        m_folder->setFocus();
        return;
    }
    // m_running is set before the first question, so the dialog cannot be closed during the
    // questions or the run. The guard clears it on every way out.
    m_running = true;
    const auto done = qScopeGuard([this] { m_running = false; });
    try {
        std::optional<TableImport> import;
        {
            // The busy cursor covers only the construction of the import and is gone before any
            // question is shown.
            BusyCursor busy;
            import.emplace(folder, m_dm);
        }
        // The name is fixed here so that the archive named in the question is the same one handed
        // to the run for its backup.
        const QString archive = backupArchiveName();
        const QList<TableRows> holding = import->tablesHoldingRows();
        // Tables that are all empty need no question. A No returns before anything has run.
        if (!holding.isEmpty() && !messageBoxes().yesNoDefaultNo(replaceQuestion(holding, archive)))
            return;

        TLongWork work(this, QStringLiteral("Importing tables..."));
        work.useMeter(m_meter, m_state, m_cancel);
        work.disable({m_folder, m_browse, m_import, m_report, m_exit});
        const bool finished = work.run([&](const Progress& progress) {
            import->run(ImportBackup{m_places, archive, m_serverUrl}, progress);
        });
        // After a cancel, commit is never reached and m_result keeps the result of the previous
        // run.
        if (!finished) {
            m_meter->setValue(0);
            m_state->setText(QStringLiteral("Import cancelled: the tables are as they were."));
            return;
        }
        // Commit happens when there are zero refused rows, or when the clerk agrees to keep the
        // import without them. Either way the result is stored and reported below.
        if (import->result().refusedRows() == 0 ||
            messageBoxes().yesNoDefaultNo(refusedQuestion(import->result())))
            import->commit();
        // The result is copied after the commit decision, so its committed flag reflects whether
        // commit ran.
        m_result = import->result();
        m_meter->setRange(0, 100);
        m_meter->setValue(100);
        m_report->setEnabled(true);
        // Example: tables that wrote 120 and 30 records show "Imported: 150 records written.".
        m_state->setText(m_result->committed
                             ? QStringLiteral("Imported: %1 records written.").arg([&] {
                                   qint64 n = 0;
                                   for (const ImportTableCount& t : m_result->tables)
                                       n += t.written;
                                   return n;
                               }())
                             : QStringLiteral("Not kept: the tables are as they were."));
        // The report opens by itself after each import that reached its end, whether it was kept
        // or not.
        viewReport();
    } catch (const std::exception& e) {
        // A file refused, a failed backup, a full disk: the tables are as they were.
        m_meter->setValue(0);
        m_state->setText(QStringLiteral("Nothing was imported."));
        messageBoxes().error(errorText(e));
    }
}

// Does nothing until an import has reached its end.
void TImportTablesDlg::viewReport() {
    if (m_result)
        TrptTableImport().preview(*m_result, this);
}

// Closing is refused while an import runs, including while its questions are open.
void TImportTablesDlg::reject() {
    if (m_running)
        return;
    QDialog::reject();
}

} // namespace brl
