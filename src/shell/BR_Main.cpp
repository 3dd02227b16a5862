/*
 * Runs the program's main frame: a multi-document area, the menus that start each piece of work,
 * and a status bar with clerk, hint, database and clock panels. The constructor builds only the
 * menus and panels. initialise then finds the working folders, settings and database, and it must
 * succeed before anything touches tables. A clerk's work runs between LogOn, which takes the data
 * session and opens the tables, and closeTables, which shuts child windows and logs off. Backup,
 * restore and table maintenance close the tables around their work and then log on again, and
 * SetMenuItems keeps the menus in step.
 */
#include "shell/BR_Main.h"

#include "host/HostReports.h"
#include "host/frmQelReportsDlg.h"
#include "host/CommDesktop.h"
#include "host/core/DComm.h"
#include "host/frmFTP.h"
#include "toolkit/ActOnce.h"
#include "toolkit/core/Error.h"
#include "inventory/BR_EdtTpl.h"
#include "inventory/Inv_List.h"
#include "inventory/frmDealerInvTab.h"
#include "inventory/Invnew.h"
#include "maintenance/BR_DlrEdt.h"
#include "maintenance/BR_EdtAgt.h"
#include "maintenance/BR_EdtDmv.h"
#include "maintenance/CopyTablesDlg.h"
#include "maintenance/Logview.h"
#include "maintenance/ImportTablesDlg.h"
#include "maintenance/TableRepairForm.h"
#include "maintenance/Restobac.h"
#include "maintenance/ServerRepairForm.h"
#include "maintenance/core/ServerBackup.h"
#include "reports/core/BackOrderQueries.h"
#include "reports/rptBackOrder.h"
#include "reports/core/DealerAuditRuns.h"
#include "reports/core/DealerReportQueries.h"
#include "reports/DlrRptFrm.h"
#include "shipping/ShpListSel.h"
#include "reports/rptDealerAudit.h"
#include "reports/rptdlrlst.h"
#include "reports/fRptVault.h"
#include "shipping/PackList.h"
#include "shipping/PkListArchive.h"
#include "shipping/PkListSel.h"
#include "shell/BR_About.h"
#include "shell/LockWaitWindow.h"
#include "shell/core/Clerk.h"
#include "shell/core/ClerkAccounts.h"
#include "shell/ClerksDlg.h"
#include "shell/DatabaseDlg.h"
#include "shell/core/DataSession.h"
#include "toolkit/core/FileOps.h"
#include "toolkit/Help.h"
#include "shell/Logon.h"
#include "shell/Password.h"
#include "shell/ShellRun.h"
#include "shell/ShowLog.h"
#include "toolkit/core/WorkingDirs.h"
#include "store/DM1.h"
#include "toolkit/core/Dates.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QScopeGuard>
#include <QTimer>

namespace brl {

namespace {

// Least widths in pixels of the clerk and clock panels; createStatusBar widens them when the font
// needs more.
constexpr int ClerkPanelWidth = 50;
constexpr int ClockPanelWidth = 70;

// The label is made without a parent; the status bar takes it over when it is added.
QLabel* makePanel(const QString& text, Qt::Alignment alignment, bool raised) {
    auto* panel = new QLabel(text);
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setFrameStyle(QFrame::Panel | (raised ? QFrame::Raised : QFrame::Sunken));
    panel->setMargin(1);
    return panel;
}

} // namespace

// tick runs once straight away so the clock panels show the time from the start rather than their
// placeholder texts. SetMenuItems then disables the clerk menus, since nobody is logged on yet.
TMain::TMain()
    : m_mdi(new QMdiArea(this)), m_clock(new QTimer(this)) {
    setWindowTitle(QLatin1String(MainWindowCaption));
    setCentralWidget(m_mdi);
    m_mdi->setObjectName(QStringLiteral("ChildFrame"));
    createMenus();
    createStatusBar();
    connect(m_clock, &QTimer::timeout, this, &TMain::tick);
    m_clock->start(1000);
    tick();
    SetMenuItems();
}

TMain::~TMain() = default;

// Must run after the constructor and before the first log-on; LogOn returns at once while m_dm is
// unset. The settings store, the help folder and the database all depend on the working folders,
// so a failure there ends start-up with false. A Qel/Priv folder that cannot be made is only
// reported, and start-up goes on.
bool TMain::initialise() {
    if (const Outcome dirs = InitWorkingDirs(); !dirs) {
        messageBoxes().error(dirs.failure);
        return false;
    }
    // The settings store lives in the shared data folder, known only now.
    m_registry = std::make_unique<TQelRegistry>(machineSettingsFile());
    setHelpFolder(workingDirs().ProgramDir + QLatin1String("help/"));
    const Outcome priv = EnsureDirectory(workingDirs().SharedDataDir + QLatin1String("Qel/Priv/"));
    if (!priv.failure.isEmpty())
        messageBoxes().error(priv.failure);
    // The server is first reached at the log-on that follows start-up, which says so when it
    // cannot be.
    useDatabase(ChooseDatabase(m_databaseOverride ? *m_databaseOverride
                                                  : ReadDatabaseSetting(*m_registry)));
    m_lockWait = new TLockWaitWindow(this);
    // The communication library's log lives in the logs folder, known only now.
    m_comm = std::make_unique<TCommDesktop>();
    DCommInit();
    return true;
}

// Each menu is built from a list of Items. addItems turns each one into a named action whose
// status tip feeds the hint panel and whose helpContext property names its help topic.
void TMain::createMenus() {
    struct Item {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        int helpContext;
        const char* hint;
        std::function<void()> run;
    };
    const auto addItems = [this](QMenu* menu, const std::vector<Item>& items) {
        for (const Item& item : items) {
            // An Item with no caption stands for a separator, like the separator constant below.
            if (!item.caption) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.caption));
            action->setObjectName(QString::fromUtf8(item.name));
            action->setShortcut(item.shortcut);
            // An application-wide shortcut lets F11 and F12 work in whichever of the program's
            // windows is active.
            action->setShortcutContext(Qt::ApplicationShortcut);
            action->setStatusTip(QString::fromUtf8(item.hint));
            action->setProperty("helpContext", item.helpContext);
            // Backup, Restore, Purge and the rest: one run per choice, however quickly repeated.
            // When a modal window of the item has closed, the keyboard is the frame's again.
            ActOnce::connect(action, this, [this, run = item.run] {
                run();
                regainFocus();
            });
        }
    };
    const auto addMenu = [this](QMenu* parent, const char* name, const char* caption,
                                int helpContext) {
        QMenu* menu = parent ? parent->addMenu(QString::fromUtf8(caption))
                             : menuBar()->addMenu(QString::fromUtf8(caption));
        menu->setObjectName(QString::fromUtf8(name));
        menu->setProperty("helpContext", helpContext);
        menu->setToolTipsVisible(false);
        return menu;
    };
    const Item separator{nullptr, nullptr, {}, 0, nullptr, {}};

    QMenu* file = addMenu(nullptr, "File1", "&File", 1230);
    addItems(file, {
        {"LogOn1", "&Log On", QKeySequence(Qt::Key_F12), 1230, "Begin a new user session",
         [this] { LogOn(); }},
        {"LogOut1", "Log &Out", QKeySequence(Qt::Key_F11), 1230, "End user session",
         [this] { LogOff(); }},
        separator,
        {"Exit1", "E&xit", {}, 1230, "Close the program", [this] { close(); }},
    });
    // Kept for SetMenuItems, which enables exactly one of the two at any time.
    m_logOnAction = action(QStringLiteral("LogOn1"));
    m_logOutAction = action(QStringLiteral("LogOut1"));

    QMenu* inventory = addMenu(nullptr, "Inventory1", "&Inventory", 1220);
    addItems(inventory, {
        {"InvDealer1", "&Dealer", {}, 1205, "View current dealer inventory",
         [this] { mnuInvDealerClick(); }},
        {"InvVault1", "&Vault", {}, 1210, "View current vault inventory",
         [this] { mnuInvVaultClick(); }},
    });

    QMenu* reports = addMenu(nullptr, "Reports1", "&Reports", 1240);
    QMenu* packing = addMenu(reports, "PackingLists1", "&Packing Lists", 1240);
    addItems(packing, {
        {"DealerPackingList1", "&Dealer Packing List", {}, 500,
         "View/print packing lists for dealer orders", [this] { openModal<TfrmPackListSel>(); }},
        {"DealerReprint1", "&Dealer Reprint Packing List", {}, 0,
         "View/reprint packing lists for dealer orders", [this] {
             TfrmPackListArchive archive(*m_dm, TrptPackList().report(), this);
             archive.exec();
         }},
        {"DmvPackingList1", "&DMV Packing List", {}, 501,
         "View/print packing lists for return items to DMV",
         [this] { openModal<TfrmShpListSel>(); }},
    });
    QMenu* dealerReports = addMenu(reports, "DealerReports1", "&Dealer", 1240);
    addItems(dealerReports, {
        {"DealerInvReports1", "Inventory reports...", {}, 0,
         "View/print dealer inventory counts and status",
         [this] { openModal<TfrmDealerInvRpt>(); }},
        {"OutstandingOrders1", "Outstanding orders", {}, 0, "Display current back orders",
         [this] { TBackOrderRpt().preview(backOrderRows(*m_dm), this); }},
        separator,
        {"DealerList1", "Dealer List", {}, 0, "View/print current dealer contact information",
         [this] { TrptDlrList().preview(dealerListRows(*m_dm), this); }},
    });
    addItems(reports, {
        {"VaultReports1", "&Vault", {}, 0, "View/print current inventory levels and status",
         [this] { mnuRptVaultClick(); }},
        {"Discrepancy1", "&Discrepancy", {}, 0, "", [this] { discrepancyReports(); }},
        {"QelHost1", "Qel &Host", {}, 0, "Print daily bundle reports",
         [this] { PrintHostReport(workingDirs().ReportsDir, this); }},
        {"VaultAudit1", "Vault &Audit", {}, 0, "",
         [this] { TqrDealerAudit().preview(dealerAuditRows(*m_dm), this); }},
    });

    QMenu* maintenance = addMenu(nullptr, "Maintenance1", "&Maintenance", 1250);
    addItems(maintenance, {
        {"MaintVault1", "&Vault", {}, 100, "View/edit vault information",
         [this] { openModal<TfrmAgencyEdit>(); }},
        {"MaintDealer1", "&Dealer", {}, 200, "View/edit dealer profiles",
         [this] { openModal<TfrmDealerEdit>(); }},
        {"MaintTemplate1", "Inventory &Template", {}, 250, "View/edit inventory templates",
         [this] { mnuMaintTemplateClick(); }},
        {"MaintDmv1", "&DMV", {}, 0, "View/edit DMV profiles", [this] { openModal<TfrmDmvEdit>(); }},
        separator,
        {"Backup1", "&Backup", {}, 260, "Backup all current databases", [this] { mnuMaintBackupClick(); }},
        {"Restore1", "&Restore", {}, 265, "Restore databases from backup",
         [this] { mnuMaintRestoreClick(); }},
        {"Purge1", "&Purge", {}, 0, "Remove old data from databases", [this] { purge(); }},
        {"TableMaintenance1", "Table &Maintenance", {}, 270, "Repair database tables and indexes",
         [this] { tableMaintenance(); }},
        {"ImportTables1", "&Import Tables...", {}, TImportTablesDlg::HelpContext,
         "Bring an agency's Paradox tables over", [this] { importTables(); }},
        separator,
        {"Clerks1", "&Clerks", {}, ClerksHelpContext, "Add, reset or remove clerk accounts",
         [this] { clerks(); }},
        {"Database1", "Data&base...", {}, 1250,
         "Choose where the agency's tables are kept: this workstation or a database server",
         [this] { databaseSetting(); }},
    });
    QMenu* logs = addMenu(maintenance, "ViewLogs1", "View &Logs", 1250);
    logs->menuAction()->setStatusTip(QStringLiteral("Select a log file to view"));
    // Makes one closure per log kind, so each item opens its own log.
    const auto showLog = [this](LogKind kind) { return [this, kind] { ShowLog(kind, this); }; };
    addItems(logs, {
        {"LogBackup1", "Backup", {}, 0, "View contents backup archives", showLog(LogKind::Backups)},
        {"LogRestore1", "Restore", {}, 0, "View backup/restore history",
         showLog(LogKind::Restore)},
        {"LogDaily1", "Daily", {}, 0, "View the log of the work run without a clerk",
         showLog(LogKind::Daily)},
        {"LogError1", "Error", {}, 70, "View error log", showLog(LogKind::Error)},
        {"LogComm1", "&Communications", {}, 0, "View communication log",
         [this] { DCommViewLog(this, action(QStringLiteral("LogComm1"))); }},
    });
    // The clerk item sits after the log viewer, at the end of the menu.
    for (const char* last : {"Clerks1", "Database1"}) {
        // Removing and re-adding an action moves it to the end. Clerks is moved first and Database
        // second, so they close the menu in that order.
        maintenance->removeAction(action(QString::fromLatin1(last)));
        maintenance->addAction(action(QString::fromLatin1(last)));
    }

    QMenu* communications = addMenu(nullptr, "Communications1", "&Communications", 1260);
    addItems(communications, {
        {"HostTransfer1", "&Qel Host File Transfer", {}, 0,
         "Transfer dealer inventory orders and inventory status files from Qel host computer",
         [this] { hostTransfer(); }},
        {"CommSetup1", "&Setup", {}, 0, "Setup communication parameters",
         [this] { DCommConfiguration(this, action(QStringLiteral("CommSetup1"))); }},
    });

    QMenu* help = addMenu(nullptr, "Help1", "&Help", 1270);
    addItems(help, {
        {"HelpContents1", "&Contents", QKeySequence(Qt::Key_F1), 0, "View help table of contents",
         [this] { showHelpContents(this); }},
        {"HelpSearch1", "&Search", {}, 0, "Search for help on..?", [this] { showHelpSearch(this); }},
        {"HelpOnHelp1", "&How to Use Help", {}, 0, "Help on using the help system",
         [this] { showHelpOnHelp(this); }},
        separator,
        {"About1", "&About...", {}, 0, "View program version", [this] {
             TAboutBox about(TAboutBox::Mode::FromHelpMenu, this);
             about.exec();
         }},
    });

    // File and Help are left out, so they stay usable while nobody is logged on.
    m_clerkMenus = {inventory, reports, maintenance, communications};
}

void TMain::createStatusBar() {
    m_panels[0] = makePanel(QStringLiteral("Clerk"), Qt::AlignHCenter, true);
    m_panels[1] = makePanel(QStringLiteral("Hint Help"), Qt::AlignLeft, false);
    m_panels[2] = makePanel(QStringLiteral("Time"), Qt::AlignLeft, true);
    m_panels[3] = makePanel(QStringLiteral("Date"), Qt::AlignLeft, true);
    // The widths were set for a small system font; a wider font widens them to fit their text.
    const QFontMetrics metrics(m_panels[0]->font());
    // Each width is the larger of the preset and the sample text's width plus 12 pixels; a sample
    // measuring 60 pixels turns the clerk panel's 50 into 72.
    const auto fitting = [&metrics](int width, const QString& sample) {
        return std::max(width, metrics.horizontalAdvance(sample) + 12);
    };
    m_panels[0]->setFixedWidth(fitting(ClerkPanelWidth, QStringLiteral("ABCDEFGH")));
    m_panels[2]->setFixedWidth(fitting(ClockPanelWidth, QStringLiteral("00:00:00 PM")));
    m_panels[3]->setFixedWidth(fitting(ClockPanelWidth, QStringLiteral("00/00/0000")));
    // Panel 1 takes whatever width the other three leave.
    m_panels[1]->setMinimumWidth(1);
    // Left to right: clerk, hint (the only panel that stretches), database, time and date.
    statusBar()->addWidget(m_panels[0]);
    statusBar()->addWidget(m_panels[1], 1);
    m_databasePanel = makePanel(QString(), Qt::AlignLeft, true);
    m_databasePanel->setObjectName(QStringLiteral("DatabasePanel"));
    statusBar()->addWidget(m_databasePanel);
    statusBar()->addWidget(m_panels[2]);
    statusBar()->addWidget(m_panels[3]);
    statusBar()->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i)
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
}

void TMain::SetMenuItems() {
    // A clerk counts as logged on while ClerkId is not empty. The hint panel's text is reset here,
    // replacing any status tip it was showing.
    const bool loggedOn = !ClerkId().isEmpty();
    for (QMenu* menu : m_clerkMenus)
        menu->menuAction()->setEnabled(loggedOn);
    m_logOnAction->setEnabled(!loggedOn);
    m_logOutAction->setEnabled(loggedOn);
    m_panels[0]->setText(ClerkId());
    m_panels[1]->setText(loggedOn ? QStringLiteral("Press F11 key to log out")
                                  : QStringLiteral("Press F12 key to log in"));
}

// Takes the data session once per log-on and keeps it in m_session; a call while one is already
// held succeeds at once. The description names this process and the time the session was taken.
// When another holder has the data, the clerk is told who it is and nothing is kept.
bool TMain::takeSession() {
    if (m_session)
        return true;
    const QString what =
        QStringLiteral("a clerk's session of the program (process %1, since %2)")
            .arg(QCoreApplication::applicationPid())
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")));
    auto session = std::make_unique<DataSession>(workingDirs().AppDir, what);
    if (!session->held()) {
        messageBoxes().information(
            QStringLiteral("The data are in use by %1.\n\nLog on when it has finished.")
                .arg(session->holder()));
        return false;
    }
    m_session = std::move(session);
    return true;
}

void TMain::LogOn() {
    // Nothing to do while a clerk is logged on, or before initialise has made a data module.
    if (!ClerkId().isEmpty() || !m_dm)
        return;
    // A database chosen in Maintenance > Database... is used from the next log-on, when no
    // table is open.
    if (!m_databaseOverride) {
        const DatabaseSetting chosen = ReadDatabaseSetting(*m_registry);
        if (!(chosen == m_database.setting))
            useDatabase(ChooseDatabase(chosen));
    }
    // Without its server the program cannot tell who may log on, and it never takes the
    // workstation's own tables in its place.
    if (m_database.onServer()) {
        try {
            BusyCursor busy;
            CheckServerReachable(m_database);
        } catch (const Error& e) {
            // serverUnreachable returns false when the clerk keeps the setting, and the log-on
            // ends. A true result means the setting changed: a new server is not tried now, while
            // a switch to the workstation's own tables goes straight on to the log-on.
            if (!serverUnreachable(e.message()))
                return;
            if (m_database.onServer())
                return; // another server: the clerk logs on when it answers (F12)
        }
    }
    if (!takeSession())
        return;
    TClerkAccounts accounts = ClerkAccountsOf(m_database);
    LogOnResult result = LogOnResult::Cancelled;
    // RunLogOn reports how the log-on ended; any result other than LoggedOn gives the session
    // back.
    try {
        result = RunLogOn(this, *m_dm, accounts);
    } catch (...) {
        // The tables opened so far are closed again and nobody is logged on.
        m_session.reset();
        SetMenuItems();
        throw;
    }
    if (result != LogOnResult::LoggedOn)
        m_session.reset();
    SetMenuItems();
    // When the tables cannot be opened the program closes. The close is queued so it runs only
    // after LogOn has returned to the event loop.
    if (result == LogOnResult::TablesFailed)
        QTimer::singleShot(0, this, &QWidget::close);
}

// The session is released even when nobody was logged on, since closeTables then does nothing.
void TMain::LogOff() {
    closeTables();
    m_session.reset();
}

// Replaces the data module with a new one bound to the choice, and the old module is destroyed.
// The database panel shows the choice, with the server's URL as its tooltip when the tables are on
// a server.
void TMain::useDatabase(const DatabaseChoice& choice) {
    m_dm = std::make_unique<TDM1>(workingDirs().AppDir, workingDirs().TablesDir);
    UseDatabase(*m_dm, choice);
    m_database = choice;
    m_databasePanel->setText(choice.description(workingDirs().AppDir));
    m_databasePanel->setToolTip(choice.onServer() ? choice.setting.url() : QString());
}

// Returns true only when the clerk gives the support password and then changes the setting in the
// database dialog. The start-up override is dropped so the stored setting now rules, and the data
// module is rebuilt for it.
bool TMain::serverUnreachable(const QString& reason) {
    messageBoxes().error(
        QStringLiteral("The database server %1 cannot be reached:\n%2\n\nThe agency's tables are "
                       "kept there, so nobody can log on until it answers. The tables of this "
                       "workstation's data folder are not used in its place.")
            .arg(m_database.setting.address(), reason));
    if (!messageBoxes().yesNo(QStringLiteral("Change the database setting of this workstation "
                                             "now?")))
        return false;
    if (!AskSupportPassword(this, QStringLiteral("Database")))
        return false;
    TfrmDatabase dialog(*m_registry, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.changed())
        return false;
    m_databaseOverride.reset();
    useDatabase(ChooseDatabase(ReadDatabaseSetting(*m_registry)));
    return true;
}

// Stores a new setting without switching to it. Clearing m_databaseOverride makes the next LogOn
// compare the stored setting with the one in use and switch then.
void TMain::databaseSetting() {
    if (!AskSupportPassword(this, QStringLiteral("Database")))
        return;
    TfrmDatabase dialog(*m_registry, this);
    // Copies to a server read this workstation's data folder; copies from one make a new folder
    // the clerk names.
    dialog.copyToServer = [](QWidget* parent, const QString& url) {
        TCopyTablesDlg(TCopyTablesDlg::Direction::ToServer, url, workingDirs().AppDir, parent).exec();
    };
    dialog.copyFromServer = [](QWidget* parent, const QString& url) {
        TCopyTablesDlg(TCopyTablesDlg::Direction::FromServer, url, QString(), parent).exec();
    };
    dialog.updateCopyButtons();
    if (dialog.exec() != QDialog::Accepted || !dialog.changed())
        return;
    const DatabaseSetting chosen = dialog.setting();
    messageBoxes().information(
        QStringLiteral("The program uses %1 from the next log-on.")
            .arg(chosen.onServer()
                     ? QStringLiteral("the database server %1").arg(chosen.address())
                     : QStringLiteral("the tables of this workstation's data folder")));
    m_databaseOverride.reset();
}

// Does nothing while nobody is logged on. Child windows close newest first. The single-window
// slots are emptied, the clerk id cleared and the menus disabled before RunLogOff closes the
// tables.
void TMain::closeTables() {
    if (ClerkId().isEmpty())
        return;
    const QList<QMdiSubWindow*> children = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        (*child)->close();
    for (auto& window : m_singleWindows)
        window.clear();
    setClerkId(QString());
    SetMenuItems();
    if (m_dm)
        RunLogOff(*m_dm);
}

// Edits the accounts kept with the database now in use, after the support password.
void TMain::clerks() {
    if (!AskSupportPassword(this, QStringLiteral("Clerks")))
        return;
    TClerkAccounts accounts = ClerkAccountsOf(m_database);
    TfrmClerks dialog(accounts, this);
    dialog.exec();
}

// Keeps at most one frame of each kind. A frame is deleted when it closes, and its QPointer slot
// then turns null, so the next call builds a new one through create. Otherwise the existing frame
// is restored and brought to the front.
QMdiSubWindow* TMain::showSingleWindow(SingleWindow kind, const std::function<QWidget*()>& create) {
    QPointer<QMdiSubWindow>& slot = m_singleWindows[static_cast<size_t>(kind)];
    if (!slot) {
        slot = m_mdi->addSubWindow(create());
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    slot->showNormal();
    m_mdi->setActiveSubWindow(slot);
    return slot;
}

void TMain::mnuInvVaultClick() {
    // Read before showSingleWindow so only a newly made frame is placed at 40,40; a frame already
    // open stays where the clerk left it.
    const bool open = !m_singleWindows[static_cast<size_t>(SingleWindow::VaultInventoryList)].isNull();
    QMdiSubWindow* frame = showSingleWindow(SingleWindow::VaultInventoryList, [this] {
        InvListActions actions;
        actions.askSupportPassword = [](QWidget* parent) {
            return AskSupportPassword(parent, QStringLiteral("Update Detail"));
        };
        // Receiving runs as a modal form. Its received signal is forwarded to the list's callback,
        // and the form's lastMasterId is returned when it closes.
        actions.receive = [this](QWidget* parent, int templateId,
                                 const std::function<void(int)>& received) {
            TInvNewForm receiving(*m_dm, ClerkId(), templateId, parent);
            QObject::connect(&receiving, &TInvNewForm::received, &receiving, received);
            receiving.exec();
            return receiving.lastMasterId();
        };
        actions.editTemplates = [this](QWidget* parent) {
            TfrmTemplateEdit templates(*m_dm, parent);
            templates.exec();
        };
        return new TfrmInvList(*m_dm, ClerkId(), std::move(actions));
    });
    if (!open)
        frame->move(40, 40);
}

void TMain::mnuInvDealerClick() {
    // Same pattern as the vault list, with a new frame placed at 20,20.
    const bool open = !m_singleWindows[static_cast<size_t>(SingleWindow::DealerInventory)].isNull();
    QMdiSubWindow* frame = showSingleWindow(SingleWindow::DealerInventory, [this] {
        return new TDealerInvTabFrm(*m_dm, ClerkId(), workingDirs().ReportsDir);
    });
    if (!open)
        frame->move(20, 20);
}

void TMain::regainFocus() {
    // Some window managers hand the focus to nobody when a dialog closes: menus' Alt letters,
    // F11 and F12 would then wait for a click. A dialog still open keeps it.
    if (!isVisible() || QApplication::activeModalWidget())
        return;
    // A window the item left open (the help book) keeps the front.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (top != this && top->isVisible() && type != Qt::Popup && type != Qt::ToolTip)
            return;
    }
    activateWindow();
    // With no active child, the most recently active one (the last in the activation history) is
    // used. Focus goes to that child's own focus widget, or else to the frame itself; with no
    // child at all, the area takes the focus.
    QMdiSubWindow* child = m_mdi->activeSubWindow();
    if (!child) {
        const QList<QMdiSubWindow*> recent = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
        child = recent.isEmpty() ? nullptr : recent.last();
    }
    if (child) {
        m_mdi->setActiveSubWindow(child);
        QWidget* inside = child->widget() ? child->widget()->focusWidget() : nullptr;
        (inside ? inside : child)->setFocus(Qt::OtherFocusReason);
    } else {
        m_mdi->setFocus(Qt::OtherFocusReason);
    }
}

// Clears a minimised state, shows the frame maximised if it is hidden, then raises and activates
// it.
void TMain::bringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible())
        showMaximized();
    raise();
    activateWindow();
}

// Finds an action by the object name createMenus gave it; the result is null when there is none.
QAction* TMain::action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

QMenu* TMain::menu(const QString& objectName) const { return findChild<QMenu*>(objectName); }

// Panels 0 to 3 are clerk, hint, time and date; the database panel is not among them.
QString TMain::panelText(int panel) const { return m_panels.at(static_cast<size_t>(panel))->text(); }

// Runs every second from m_clock.
void TMain::tick() {
    const QDateTime now = QDateTime::currentDateTime();
    m_panels[2]->setText(formatTime(now.time()));
    m_panels[3]->setText(formatDate(now.date()));
}

void TMain::purge() { PurgeTemporaryFiles(QDir::tempPath(), workingDirs().TablesDir); }

namespace {

const auto ZipFilter = "Zip Files (*.zip)";

BackupPlaces backupPlaces() { return BackupPlaces::of(workingDirs(), machineSettingsFile()); }

} // namespace

// Returns the archive's path, or an empty string when the dialog is cancelled. The current folder
// is put back on return, in case the file dialog changed it. A name without a suffix gets one:
// "monday" becomes "monday.zip", or takes the server dump's suffix when the tables are on a
// server.
QString TMain::askBackupArchive() {
    const QString remembered = QDir::currentPath();
    const auto back = qScopeGuard([&remembered] { QDir::setCurrent(remembered); });
    // With the tables on a server the backup is the server's dump of them.
    const bool server = m_database.onServer();
    QString archive = fileDialogs().saveFileName(this, QStringLiteral("Backup"),
                                                 workingDirs().ArchiveDir,
                                                 server ? serverBackupFilter() : QLatin1String(ZipFilter));
    if (!archive.isEmpty() && QFileInfo(archive).suffix().isEmpty())
        archive += server ? QLatin1Char('.') + QLatin1String(ServerBackupSuffix) : QLatin1String(".zip");
    return archive;
}

// Logs the clerk off first so no table is open during the backup. Events are processed before the
// progress form opens, so the closed windows are gone. They are processed again after the form's
// block ends, so the form is gone before the caller goes on.
void TMain::backupTo(const QString& archive) {
    closeTables();
    QApplication::processEvents();
    {
        TRestoBacForm progress(TRestoBacForm::Mode::Backup, m_log, backupPlaces(), this);
        if (m_database.onServer())
            progress.setServer(m_database.connectionUrl);
        progress.BackupTo(archive);
    }
    QApplication::processEvents();
}

// Backs up and leaves the tables closed; closeEvent uses it when the program shuts.
void TMain::PromptBackup() {
    const QString archive = askBackupArchive();
    if (!archive.isEmpty())
        backupTo(archive);
}

void TMain::mnuMaintBackupClick() {
    // The file first: a cancel leaves the clerk logged on with every window as it was. Only
    // the backup itself runs with the tables closed.
    const QString archive = askBackupArchive();
    if (archive.isEmpty())
        return;
    // Remembered before backupTo, which clears the clerk id.
    const QString clerk = ClerkId();
    backupTo(archive);
    // The same clerk carries on, on the reopened tables.
    if (!m_dm || clerk.isEmpty()) {
        m_session.reset();
        return;
    }
    // The tables reopen for the same clerk. Any other result gives the session back, and if the
    // tables would not open, the program closes after this handler returns.
    const LogOnResult reopened = OpenTablesFor(clerk, *m_dm);
    if (reopened != LogOnResult::LoggedOn)
        m_session.reset();
    SetMenuItems();
    if (reopened == LogOnResult::TablesFailed)
        QTimer::singleShot(0, this, &QWidget::close);
}

// A restore replaces table files, so support staff must be on the line before anything happens.
void TMain::mnuMaintRestoreClick() {
    const QString remembered = QDir::currentPath();
    const auto back = qScopeGuard([&remembered] { QDir::setCurrent(remembered); });
    // The password comes before the file is chosen and before any table closes.
    if (!AskSupportPassword(this, QStringLiteral("Restore")))
        return;
    const QString archive = fileDialogs().openFileName(
        this, QStringLiteral("Restore"), workingDirs().ArchiveDir,
        m_database.onServer() ? serverBackupFilter() : QLatin1String(ZipFilter));
    if (archive.isEmpty())
        return;
    // closeTables clears the clerk id, which lets the LogOn at the end go ahead. The data session
    // already held is kept, and takeSession reuses it.
    closeTables();
    QApplication::processEvents();
    {
        TRestoBacForm progress(TRestoBacForm::Mode::Restore, m_log, backupPlaces(), this);
        if (m_database.onServer())
            progress.setServer(m_database.connectionUrl);
        progress.RestoreFrom(archive);
    }
    QApplication::processEvents();
    // A clerk logs on anew, which opens the restored tables.
    LogOn();
}

// Replaces every table with an agency's Paradox tables: support staff must be on the line.
void TMain::importTables() {
    if (!AskSupportPassword(this, QStringLiteral("Import Tables")) || !m_dm)
        return;
    // The windows inside the frame show rows the import may replace.
    const QList<QMdiSubWindow*> children = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        (*child)->close();
    TImportTablesDlg dialog(*m_dm, backupPlaces(), m_database.connectionUrl, workingDirs().ArchiveDir,
                            this);
    dialog.exec();
}

void TMain::tableMaintenance() {
    if (!AskSupportPassword(this, QStringLiteral("Table Maintenance")))
        return;
    // Every table is closed while its file is checked or replaced; a clerk logs on afresh after.
    closeTables();
    // Server tables are checked by the server repair form. Local tables are checked in TablesDir,
    // using the same Qel/Priv folder that initialise makes.
    if (m_database.onServer()) {
        // The server keeps its own pages: its checks and a rebuild of the indexes are offered.
        TServerRepairForm repair(m_database.connectionUrl, this);
        repair.exec();
    } else {
        TTableRepairForm repair(workingDirs().TablesDir,
                                workingDirs().SharedDataDir + QLatin1String("Qel/Priv/"), this);
        repair.exec();
    }
    LogOn();
}

void TMain::mnuMaintTemplateClick() { openModal<TfrmTemplateEdit>(); }

void TMain::hostTransfer() {
    std::unique_ptr<TfrmFTP> window;
    // The form is built inside the try, so an Error from its constructor leaves window empty and
    // exec is never reached.
    try {
        window = std::make_unique<TfrmFTP>(*m_dm, ClerkId(), LastDialSetting{ReadLastDial, WriteLastDial},
                                           this);
    } catch (const Error& e) {
        // The waiting order file could not be set aside: the window does not open.
        messageBoxes().error(e.message());
        return;
    }
    window->exec();
}

void TMain::discrepancyReports() {
    // The dialog opens report files through ShellRun, passing on the verb, file and folder it is
    // given, with no arguments.
    TQelReportsDlg reports(
        [](const QString& verb, const QString& file, const QString& folder) {
            ShellRun(verb, file, {}, folder);
        },
        this);
    reports.setFolder(workingDirs().ReportsDir);
    reports.setWindowTitle(QStringLiteral("Inventory Discrepancy Reports"));
    reports.exec();
}

void TMain::mnuRptVaultClick() {
    // "Shipdays" is text (kind 2), "10" until the window first closes.
    const QString name = QStringLiteral("Shipdays");
    // The setting goes through the registry only when the window reads or writes it, not while it
    // is set up here.
    ShipdaysSetting shipdays{
        [this, name] {
            return m_registry->ReadSetting(name, SettingKind::Text, {}, QStringLiteral("10")).toString();
        },
        [this, name](const QString& days) {
            m_registry->WriteSetting(name, days, {}, SettingKind::Text);
        }};
    TfrmRptVault window(*m_dm, std::move(shipdays), this);
    window.exec();
}


void TMain::closeEvent(QCloseEvent* event) {
    // Every clerk but QEL is asked about a backup, and so is a frame closed while nobody is logged
    // on. LogOff runs either way, and the close is always accepted.
    if (ClerkId() != QLatin1String("QEL") && messageBoxes().yesNo(QStringLiteral("Backup data now?")))
        PromptBackup();
    LogOff();
    event->accept();
}

bool TMain::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::StatusTip:
        // The long hint of whatever is under the mouse; child windows with a status bar of
        // their own keep theirs.
        m_panels[1]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        // Returning true stops QMainWindow from also showing the tip as a message over the status
        // bar's panels.
        return true;
    case QEvent::WindowActivate:
        // Only the first activation schedules a log-on. The zero-delay timer lets the activation
        // finish before the log-on dialog opens.
        if (m_firstActivation) {
            m_firstActivation = false;
            QTimer::singleShot(0, this, [this] { LogOn(); });
        }
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

} // namespace brl
