/*
 * Two dialogs. `TViewErrorDlg` lists the rows of the error table and reads them afresh each time
 * it is shown. `TTableRepairForm` takes one table file and offers Verify, Rebuild, Rebuild
 * Indexes, Borrow Structure and Rebuild All. Choosing a table, by Browse or by typing, runs
 * `checkTable` and stores the path, status and properties in `m_tableName`, `m_status` and
 * `m_properties`. `enableButtons` then gates the actions on those. Every long job goes through
 * `runWork`, which disables the action buttons, drives the progress line and turns exceptions into
 * error boxes. Rebuild and Rebuild All choose the table again afterwards so the window shows the
 * rebuilt file.
 */
#include "maintenance/TableRepairForm.h"

#include "maintenance/core/TableRepair.h"
#include "store/TableFiles.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/Help.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkingDirs.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace brl {

namespace {

constexpr int TableRepairHelp = 270;
constexpr int ErrorViewerHelp = 8701;

// dBase files can be picked here but are turned away in `chooseTable`.
const QString BrowseFilter = QStringLiteral("Paradox Files (*.DB *.db);;DBase Files (*.DBF *.dbf)");

// The hint goes both to the tooltip and to the status tip; `event()` shows the status tip in the
// window's own status bar.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setStatusTip(hint);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(80);
    return l;
}

} // namespace

// A read-only grid with three columns, where a click selects a whole row.
TViewErrorDlg::TViewErrorDlg(QString errorTable, QWidget* parent)
    : QDialog(parent), m_errorTable(std::move(errorTable)), m_grid(new QTableWidget(0, 3, this)) {
    setWindowTitle(QStringLiteral("Daignosed Table Errors"));
    setObjectName(QStringLiteral("ViewErrorDlg"));
    resize(640, 300);
    m_grid->setObjectName(QStringLiteral("ErrorGrid"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Error Code"), QStringLiteral("Error Level"), QStringLiteral("Error Message")});
    m_grid->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { color: red; }"));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(ErrorViewerHelp, this); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

// The grid is emptied first. If reading the error table throws, an error box is shown and the grid
// stays empty. Code and level are sized to their contents, and the message column takes the rest.
void TViewErrorDlg::showEvent(QShowEvent* event) {
    m_grid->setRowCount(0);
    std::vector<TableErrorRow> rows;
    try {
        rows = readErrorTable(m_errorTable);
    } catch (const std::exception& e) {
        messageBoxes().error(errorText(e));
    }
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TableErrorRow& e = rows[static_cast<size_t>(r)];
        m_grid->setItem(r, 0, new QTableWidgetItem(QString::number(e.code)));
        m_grid->setItem(r, 1, new QTableWidgetItem(QString::number(e.level)));
        m_grid->setItem(r, 2, new QTableWidgetItem(e.message));
    }
    m_grid->resizeColumnToContents(0);
    m_grid->resizeColumnToContents(1);
    QDialog::showEvent(event);
}

// `m_browseFolder` starts at the tables folder until a browse picks another.
TTableRepairForm::TTableRepairForm(QString tablesDir, QString privateDir, QWidget* parent)
    : QDialog(parent), m_tablesDir(std::move(tablesDir)), m_privateDir(std::move(privateDir)),
      m_browseFolder(m_tablesDir), m_fileName(new QLineEdit(this)),
      m_status_bar(new QStatusBar(this)), m_viewer(new TViewErrorDlg(errorTablePath(), this)) {
    setWindowTitle(QStringLiteral("Table Repair Utility"));
    setObjectName(QStringLiteral("TableRepairForm"));

    // 1. Table to Repair
    m_fileName->setObjectName(QStringLiteral("EditFileName"));
    m_fileName->setStatusTip(QStringLiteral("Enter table name - use Browse button to search"));
    m_fileName->setMinimumWidth(360);
    m_browse = makeButton(this, "ButtonBrowse", QStringLiteral("Bro&wse..."),
                          QStringLiteral("Display file selection dialog box"));
    auto* tableGroup = new QGroupBox(QStringLiteral(" 1. Table to Repair "), this);
    auto* tableRow = new QHBoxLayout(tableGroup);
    tableRow->addWidget(m_fileName, 1);
    tableRow->addWidget(m_browse);

    // 2. Table Information
    m_records = valueLabel(this, "LabelRecords");
    m_fields = valueLabel(this, "LabelFields");
    m_recordSize = valueLabel(this, "LabelRecordSize");
    m_password = valueLabel(this, "LabelPassword");
    m_auxPasswords = valueLabel(this, "LabelAuxPasswords");
    m_borrow = makeButton(this, "ButtonBorrowStructure", QStringLiteral("&Borrow Structure ..."),
                          QStringLiteral("Select known valid table if needed"));
    auto* infoGroup = new QGroupBox(QStringLiteral(" 2. Table Information "), this);
    auto* info = new QFormLayout;
    info->addRow(QStringLiteral("Number of Records:"), m_records);
    info->addRow(QStringLiteral("Number of Fields:"), m_fields);
    info->addRow(QStringLiteral("Record Size (bytes):"), m_recordSize);
    info->addRow(QStringLiteral("Password:"), m_password);
    info->addRow(QStringLiteral("Number of Aux. Passwords:"), m_auxPasswords);
    auto* infoRow = new QHBoxLayout(infoGroup);
    infoRow->addLayout(info, 1);
    infoRow->addWidget(m_borrow, 0, Qt::AlignBottom);

    // 3. Repair Utilities
    m_verify = makeButton(this, "ButtonVerify", QStringLiteral("&Verify Table Integrity"),
                          QStringLiteral("Verify table structure only"));
    m_rebuild = makeButton(this, "ButtonRebuild", QStringLiteral("Rebuild &Table"),
                           QStringLiteral("Fix table problems - recommended to run verify first"));
    m_index = makeButton(this, "ButtonIndex", QStringLiteral("Rebuild &Indexes"),
                         QStringLiteral("Rebuild table indexes"));
    auto* utilGroup = new QGroupBox(QStringLiteral(" 3. Repair Utilities "), this);
    auto* utilRow = new QHBoxLayout(utilGroup);
    utilRow->addWidget(m_verify);
    utilRow->addWidget(m_rebuild);
    utilRow->addWidget(m_index);

    m_rebuildAll = makeButton(this, "btnRebuildAll", QStringLiteral("&Rebuild All"),
                              QStringLiteral("Rebuild table and indexes"));
    m_help = makeButton(this, "btnHelp", QStringLiteral("&Help"), QStringLiteral("Display help information"));
    // The Exit button shows only an icon. Its accessible name labels it, and the Alt+X shortcut
    // below stands in for a caption mnemonic.
    m_exit = makeButton(this, "btnExit", QString(), QStringLiteral("Close this screen"));
    m_exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    m_exit->setAccessibleName(QStringLiteral("Exit"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_rebuildAll);
    bottom->addStretch();
    bottom->addWidget(m_help);
    bottom->addWidget(m_exit);

    // The one progress line of the window: what is being done, a meter and the rows counted.
    m_phase = new QLabel(this);
    m_phase->setObjectName(QStringLiteral("LabelPhase"));
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("LabelCounts"));
    m_meter = new QProgressBar(this);
    m_meter->setObjectName(QStringLiteral("MeterProgress"));
    m_meter->setTextVisible(false);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(m_phase, 2);
    progressRow->addWidget(m_meter, 2);
    progressRow->addWidget(m_counts, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tableGroup);
    layout->addWidget(infoGroup);
    layout->addWidget(utilGroup);
    layout->addLayout(progressRow);
    layout->addLayout(bottom);
    layout->addWidget(m_status_bar);

    connect(m_browse, &QPushButton::clicked, this, &TTableRepairForm::browse);
    connect(m_fileName, &QLineEdit::editingFinished, this, &TTableRepairForm::nameEdited);
    connect(m_borrow, &QPushButton::clicked, this, &TTableRepairForm::borrowStructure);
    connect(m_verify, &QPushButton::clicked, this, &TTableRepairForm::verify);
    connect(m_rebuild, &QPushButton::clicked, this, &TTableRepairForm::rebuild);
    connect(m_index, &QPushButton::clicked, this, &TTableRepairForm::rebuildIndexes);
    connect(m_rebuildAll, &QPushButton::clicked, this, &TTableRepairForm::rebuildAll);
    connect(m_help, &QPushButton::clicked, this, [this] { showHelpContext(TableRepairHelp, this); });
    connect(m_exit, &QPushButton::clicked, this, &TTableRepairForm::exitForm);
    auto* altX = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_X), this);
    connect(altX, &QShortcut::activated, m_exit, &QPushButton::click);

    // Starts with no table chosen, so every action that needs a table is off.
    clearChoice();
    m_borrow->setEnabled(false);
}

// The first backup is "_repair_.DB" in the "Repair/" folder beside the table, and later ones are
// numbered. For example, when "_repair_.DB" and "_repair_2_.DB" exist, the result is
// "_repair_3_.DB". A broken symlink also counts as taken, even though `exists()` reports false for
// it.
QString TTableRepairForm::backupTablePath() const {
    if (m_tableName.isEmpty())
        return {};
    // In the repair folder beside the table, where Rebuild All keeps its backups: neither a
    // backup nor Rebuild All takes it for a table there, and Purge removes it by its "_." as
    // the first one. A later rebuild keeps the earlier backups under the next number.
    const QString folder = QFileInfo(m_tableName).absolutePath() + QStringLiteral("/Repair/");
    QString path = folder + QStringLiteral("_repair_.DB");
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = folder + QStringLiteral("_repair_%1_.DB").arg(n);
    return path;
}

// Status tips from any child are shown in this window's status bar and consumed here.
bool TTableRepairForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        m_status_bar->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

// Phase names are chosen by matching the caption text, so only the captions "TUtility Rebuild" and
// "TUtility Verify" get phase names; any other caption is shown alone. For example, under Verify a
// report of (500, 2000) shows "TUtility Verify: Checking the data" and "500 of 2,000 records" in
// the locale's grouping. Under Rebuild, reports with no total show "Header" before any rows have
// been seen and "Pack" after. The result is false when the job stops or throws.
bool TTableRepairForm::runWork(const QString& caption, const std::function<void(const Progress&)>& routine) {
    // The phase and the rows counted show in the window's own meter line: a total means rows
    // are being read; without one the file's header and index pages are checked, or, after the
    // rows of a rebuild, the new table is packed and indexed.
    const bool rebuilding = caption == QLatin1String("TUtility Rebuild");
    bool rowsSeen = false;
    const auto show = [&](qint64 done, qint64 total) {
        QString phase;
        if (total > 0) {
            rowsSeen = true;
            phase = rebuilding ? QStringLiteral("Data") : QStringLiteral("Checking the data");
        } else if (rebuilding) {
            phase = rowsSeen ? QStringLiteral("Pack") : QStringLiteral("Header");
        } else if (caption == QLatin1String("TUtility Verify")) {
            phase = QStringLiteral("Checking the header and indexes");
        }
        m_phase->setText(phase.isEmpty() ? caption : caption + QStringLiteral(": ") + phase);
        m_counts->setText(total > 0 ? QStringLiteral("%L1 of %L2 records").arg(done).arg(total)
                                    : QString());
    };
    const auto idle = [this] {
        m_phase->clear();
        m_counts->clear();
        m_meter->reset();
    };
    try {
        TLongWork work(this, caption);
        work.useMeter(m_meter);
        work.disable({m_browse, m_borrow, m_verify, m_rebuild, m_index, m_rebuildAll, m_exit});
        // Sets the caption before the first report so the line is never blank while the job
        // starts.
        show(0, 0);
        const bool done = work.run([&](const Progress& progress) {
            // Each report updates the labels and is then passed on. The wrapped progress's result
            // goes back to the routine unchanged.
            routine([&](qint64 steps, qint64 total) {
                show(steps, total);
                return progress(steps, total);
            });
        });
        // The progress line is cleared whether the job ends normally or by an exception.
        idle();
        return done;
    } catch (const std::exception& e) {
        idle();
        messageBoxes().error(errorText(e));
        return false;
    }
}

// The record count is a separate argument so a borrowed structure's fields can be shown with this
// table's own count.
void TTableRepairForm::showProperties(const TableProperties& p, qint64 recordCount) {
    m_records->setText(QString::number(recordCount));
    m_fields->setText(QString::number(p.fieldCount));
    m_recordSize->setText(QString::number(p.recordSize));
    m_password->setText(p.passwordProtected ? QStringLiteral("True") : QStringLiteral("False"));
    m_auxPasswords->setText(QString::number(p.auxPasswords));
}

// Borrow and Verify need only a chosen table. Rebuild and Rebuild Indexes also need a valid
// header. Rebuild All is never touched here.
void TTableRepairForm::enableButtons(bool exists, bool headerValid) {
    m_borrow->setEnabled(exists);
    m_verify->setEnabled(exists);
    m_rebuild->setEnabled(exists && headerValid);
    m_index->setEnabled(exists && headerValid);
}

// Resets everything known of the table, with the status back to `VerifySound`, and disables the
// table actions.
void TTableRepairForm::clearChoice() {
    m_tableName.clear();
    m_altStructName.clear();
    m_borrowed = false;
    m_status = VerifySound;
    m_properties = {};
    m_fileName->clear();
    showProperties({}, 0);
    enableButtons(false, false);
}

// A failure to drop the error table is reported but does not stop the action that called this.
void TTableRepairForm::dropErrorTable() {
    try {
        brl::dropErrorTable(errorTablePath());
    } catch (const std::exception& e) {
        messageBoxes().error(errorText(e));
    }
}

// Any error table and borrowed structure belong to the table being left, so they are dropped
// first. When Cancel is pressed and nothing was picked before, the choice is cleared. The folder
// is remembered with a trailing slash for the next dialog.
void TTableRepairForm::browse() {
    dropErrorTable();
    m_borrowed = false;
    m_altStructName.clear();
    QString chosen = fileDialogs().openFileName(this, QStringLiteral("File Browser"), m_browseFolder, BrowseFilter);
    // Cancel chooses again what was picked last.
    if (chosen.isEmpty())
        chosen = m_lastBrowsed;
    if (chosen.isEmpty()) {
        clearChoice();
        return;
    }
    m_lastBrowsed = chosen;
    m_browseFolder = QFileInfo(chosen).absolutePath() + QLatin1Char('/');
    chooseTable(chosen);
}

// A relative name is appended directly to `m_tablesDir`, which therefore has to end with a slash.
// A name with no suffix gets ".db", so "T" becomes `m_tablesDir` + "T.db". Typing the current
// table's name again keeps its known state and error table.
void TTableRepairForm::nameEdited() {
    const QString typed = m_fileName->text().trimmed();
    if (typed.isEmpty())
        return;
    QString path = QFileInfo(typed).isAbsolute() ? typed : m_tablesDir + typed;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".db");
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(m_tableName).absoluteFilePath())
        return; // the same table: keep what is known of it
    dropErrorTable();
    chooseTable(path);
}

// The edit box shows the full native path even when the table is then refused.
void TTableRepairForm::chooseTable(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    m_fileName->setText(QDir::toNativeSeparators(full));
    if (QFileInfo(full).suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0) {
        clearChoice();
        messageBoxes().error(QStringLiteral("%1 is a dBase table. Only the program's tables (*.DB) "
                                            "can be verified and repaired.")
                                 .arg(QFileInfo(full).fileName()));
        return;
    }
    TableCheck check;
    const bool done = runWork(QStringLiteral("TUtility Verify"), [&](const Progress& progress) {
        check = checkTable(full, progress);
    });
    // After a stopped or failed check, the table name is cleared and the actions are disabled. The
    // property panel keeps what it last showed.
    if (!done) {
        m_tableName.clear();
        enableButtons(false, false);
        return;
    }
    m_tableName = full;
    m_status = check.status;
    m_properties = check.properties;
    // A damaged table may read as empty because its rows cannot be reached: only a sound empty
    // table is turned away.
    if (!check.properties.headerValid || check.properties.recordCount != 0 || check.status != VerifySound) {
        showProperties(check.properties, check.properties.recordCount);
        enableButtons(true, check.properties.headerValid);
        return;
    }
    clearChoice();
    messageBoxes().error(QStringLiteral("The chosen table contains no records, and\n"
                                        "cannot be diagnosed or repaired."));
}

void TTableRepairForm::borrowStructure() {
    const QString chosen =
        fileDialogs().openFileName(this, QStringLiteral("File Browser"), m_browseFolder, BrowseFilter);
    if (chosen.isEmpty())
        return;
    m_altStructName = QFileInfo(chosen).absoluteFilePath();
    TableCheck check;
    const bool done = runWork(QStringLiteral("TUtility Verify"), [&](const Progress& progress) {
        check = checkTable(m_altStructName, progress);
    });
    // A structure is borrowed only from a table whose check is stopped by nothing, reads as sound
    // and has a valid header. A stopped check clears the choice without a warning.
    if (done && check.status <= VerifySound && check.properties.headerValid) {
        m_borrowed = true;
        m_rebuild->setEnabled(true);
    } else {
        if (done)
            messageBoxes().warning(QStringLiteral("The table you choose to borrow the structure from is "
                                                  "probably corrupt. Use a different table!"));
        m_altStructName.clear();
    }
    // Without a borrowed structure, Rebuild depends again on the chosen table's own header.
    if (m_altStructName.isEmpty() || !QFileInfo::exists(m_altStructName)) {
        m_borrowed = false;
        m_rebuild->setEnabled(m_properties.headerValid && !m_tableName.isEmpty());
        return;
    }
    // Shows the borrowed table's structure with the chosen table's own record count.
    showProperties(check.properties, m_properties.recordCount);
}

// The error table is written on the worker, right after the check, so the viewer always reads this
// check's findings. While a structure is borrowed, the panel keeps showing the borrowed one.
void TTableRepairForm::verify() {
    if (m_tableName.isEmpty())
        return;
    dropErrorTable();
    TableCheck check;
    const bool done = runWork(QStringLiteral("TUtility Verify"), [&](const Progress& progress) {
        check = checkTable(m_tableName, progress);
        writeErrorTable(errorTablePath(), check.errors);
    });
    if (!done)
        return;
    m_status = check.status;
    m_properties = check.properties;
    if (!m_borrowed)
        showProperties(check.properties, check.properties.recordCount);
    if (check.status == VerifySound) {
        messageBoxes().information(QStringLiteral("The table's header and data test O.K."));
        return;
    }
    if (!messageBoxes().yesNo(QStringLiteral("The table is corrupt and must be repaired! \n"
                                             "Do you want to view the problems?")))
        return;
    // The status switch below runs only after the user has chosen to view the problems.
    m_viewer->exec();
    // Index or data damage can be rebuilt from the table's own structure. A structure fault only
    // warns. Any other status also turns Borrow off.
    switch (check.status) {
    case VerifyIndexes:
    case VerifyData:
        m_rebuild->setEnabled(true);
        break;
    case VerifyStructure:
        messageBoxes().warning(QStringLiteral("The table cannot be automatically rebuilt.\n"
                                              "Do you want to view the problems?"));
        break;
    default:
        messageBoxes().error(QStringLiteral("The table cannot be rebuilt.\nReload from backups."));
        m_borrow->setEnabled(false);
        break;
    }
}

// A missing or unmakeable backup folder stops the rebuild before anything is changed. The table's
// own structure is used when the status is at most `VerifyData` and nothing is borrowed. A
// borrowed structure is used when the status is at most `VerifyStructure`. Every other case is
// refused.
void TTableRepairForm::rebuild() {
    if (m_tableName.isEmpty())
        return;
    RebuildPlan plan;
    plan.tablePath = m_tableName;
    plan.backupPath = backupTablePath();
    if (!QDir().mkpath(QFileInfo(plan.backupPath).absolutePath())) {
        messageBoxes().error(QStringLiteral("The folder %1 cannot be made.")
                                 .arg(QDir::toNativeSeparators(QFileInfo(plan.backupPath).absolutePath())));
        return;
    }
    plan.keyViolationPath = keyViolationTablePath();
    plan.problemsPath = problemsTablePath();
    if (m_status <= VerifyData && !m_borrowed) {
        // the table's own structure
    } else if (m_status <= VerifyStructure && m_borrowed) {
        plan.borrowedFrom = m_altStructName;
    } else {
        messageBoxes().error(QStringLiteral("The table cannot be rebuilt.\nReload from backups."));
        return;
    }
    RebuildResult result;
    // `MarkTablesForRecheck` runs on the worker just before the rebuild, as part of the same job.
    if (!runWork(QStringLiteral("TUtility Rebuild"), [&](const Progress& progress) {
            MarkTablesForRecheck(workingDirs());
            result = rebuildTable(plan, progress);
        }))
        return;
    const bool whole = result.rowsUnreadable == 0 && result.unreadableRanges.isEmpty();
    // The success box is shown only when no row or page was lost. Set-aside rows are reported in
    // the warning below.
    if (whole)
        messageBoxes().information(QStringLiteral("The table was successfully rebuilt!"));
    QStringList notes;
    // For example, 3 unreadable rows of 120 held give "3 of the table's 120 rows could not be
    // recovered."
    if (result.rowsUnreadable > 0)
        notes << QStringLiteral("%1 of the table's %2 rows could not be recovered.")
                     .arg(result.rowsUnreadable)
                     .arg(result.rowsHeld);
    if (result.keyViolations > 0)
        notes << QStringLiteral("%1 rows with a key already taken are in %2.")
                     .arg(result.keyViolations)
                     .arg(QDir::toNativeSeparators(result.keyViolationFile));
    if (result.problems > 0)
        notes << QStringLiteral("%1 rows whose values do not fit their fields are in %2.")
                     .arg(result.problems)
                     .arg(QDir::toNativeSeparators(result.problemsFile));
    // The damaged page ranges are given only when no row count is known.
    if (!result.unreadableRanges.isEmpty() && result.rowsUnreadable == 0)
        notes << QStringLiteral("Rows on damaged pages could not be read (%1).")
                     .arg(result.unreadableRanges.join(QStringLiteral("; ")));
    if (!notes.isEmpty())
        messageBoxes().warning(notes.join(QLatin1Char('\n')) +
                               QStringLiteral("\nThe table as it was is kept in %1.")
                                   .arg(QDir::toNativeSeparators(result.backupFile)));
    // The rebuilt table is what the window shows from now on.
    m_borrowed = false;
    m_altStructName.clear();
    // Checks the rebuilt file again so the panel, the status and the buttons describe it.
    chooseTable(m_tableName);
}

// Two jobs run in turn. The first reads the index states under the Verify caption, so its phase
// reads as a header and index check. Each out-of-date index gets its own warning before the second
// job regenerates them all. Stopping either job ends the action without a message.
void TTableRepairForm::rebuildIndexes() {
    if (m_tableName.isEmpty())
        return;
    std::vector<IndexState> states;
    if (!runWork(QStringLiteral("TUtility Verify"),
                 [&](const Progress& progress) { states = indexStates(m_tableName, progress); }))
        return;
    for (const IndexState& s : states)
        if (s.outOfDate)
            messageBoxes().warning(QStringLiteral("The index ") + s.name +
                                   QStringLiteral(" was out of date,\nbut it will be rebuilt."));
    if (!runWork(QStringLiteral("Rebuilding the indexes..."), [&](const Progress& progress) {
            MarkTablesForRecheck(workingDirs());
            regenerateIndexes(m_tableName, progress);
        }))
        return;
    messageBoxes().information(QStringLiteral("All indexes successfully rebuilt."));
}

void TTableRepairForm::rebuildAll() {
    TTableRepair::Outcome outcome;
    // The working folders are used as they are, except that the tables folder is this window's.
    WorkingDirs dirs = workingDirs();
    dirs.TablesDir = m_tablesDir;
    const bool done = runWork(QStringLiteral("Rebuilding the tables..."), [&](const Progress& progress) {
        outcome = RebuildAllTables(dirs, progress);
    });
    if (!done)
        return;
    const QString folder = QDir::toNativeSeparators(m_tablesDir + QStringLiteral("Repair/"));
    QStringList lines;
    if (!outcome.failedTable.isEmpty())
        lines << QStringLiteral("Rebuild All stopped at %1: %2").arg(outcome.failedTable, outcome.reason);
    lines << outcome.problems;
    // A stop or any reported problem gives a warning that keeps the repair folder's files. The
    // tables that were repaired are listed after a blank line.
    if (!lines.isEmpty()) {
        if (!outcome.repaired.isEmpty())
            lines << QString() << outcome.repaired;
        messageBoxes().warning(lines.join(QLatin1Char('\n')) +
                               QStringLiteral("\nThe files in %1 are kept.").arg(folder));
    } else if (!outcome.repaired.isEmpty()) {
        messageBoxes().information(QStringLiteral("All tables were rebuilt.\n") +
                                   outcome.repaired.join(QLatin1Char('\n')));
    } else {
        messageBoxes().information(QStringLiteral("All tables were rebuilt."));
    }
    // The rebuild may have replaced the chosen table's file, so it is checked again.
    if (!m_tableName.isEmpty())
        chooseTable(m_tableName);
}

// The error table is dropped only when a table name is in the edit box.
void TTableRepairForm::exitForm() {
    if (!m_fileName->text().isEmpty())
        dropErrorTable();
    accept();
}

} // namespace brl
