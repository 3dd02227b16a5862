#pragma once

#include "toolkit/core/Log.h"
#include "shell/DatabaseChoice.h"
#include "shell/core/QelRegistry.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;

namespace brl {

class DataSession;
class TCommDesktop;
class TDM1;

// The windows of which only one copy may be open inside the frame.
enum class SingleWindow { VaultInventoryList = 0, DealerInventory = 1 };

// The main window: a maximised frame for child windows with the menu bar, the four-panel
// status bar and the clock. Its menus open every other window; only File and Help work
// while nobody is logged on.
class TMain : public QMainWindow {
    Q_OBJECT
public:
    TMain();
    ~TMain() override;

    // The server to use for this run in place of the machine's database setting (the
    // program's --database option), before initialise().
    void overrideDatabase(const DatabaseSetting& setting) { m_databaseOverride = setting; }

    // Makes the working folders and the engine's private folder, and puts the data module on
    // the database of the machine's setting (or the override). False when the program cannot
    // run (the folder failure has been shown). A server that cannot be reached is said at
    // once; the program then offers to change the setting and never falls back to the data
    // folder's tables by itself.
    bool initialise();

    // The database this run works on.
    const DatabaseChoice& database() const { return m_database; }

    // Refreshes the menus and panels 0 and 1 from the logged-on clerk.
    void SetMenuItems();

    // Log-on and log-off commands; each does nothing in the state where its item is disabled.
    void LogOn();
    void LogOff();

    // Shows the single child window of a kind, creating it on first use.
    QMdiSubWindow* showSingleWindow(SingleWindow kind, const std::function<QWidget*()>& create);
    // Child windows of the frame (log-off closes them all).
    QMdiArea* mdiArea() const { return m_mdi; }

    // The machine's settings; there once initialise() has made the folders.
    const TQelRegistry& registry() const { return *m_registry; }
    // The data module: its tables are open while a clerk is logged on.
    TDM1& DM1() { return *m_dm; }
    TLog& log() { return m_log; }

    // Restores the window when minimised and brings it to the front (a second copy asked).
    void bringToFront();
    // After a modal window closed: the frame is active again, the keyboard in its active child
    // window (or the last one used), else in the frame.
    void regainFocus();

    QAction* action(const QString& objectName) const;
    QMenu* menu(const QString& objectName) const;
    QString panelText(int panel) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Closes the windows and tables as LogOff does, keeping the data session for the work
    // that follows (backup, restore, repair) and the log-on after it.
    void closeTables();
    // Takes the data session for a log-on; false (the clerk told who has it) when a command
    // of the command line is working on the data.
    bool takeSession();
    void createMenus();
    void createStatusBar();
    void tick();
    void purge();
    void tableMaintenance();
    // Maintenance > Database...: after the support password, the database setting.
    void databaseSetting();
    // Puts a new data module on `choice` while nobody is logged on, and tells the status bar.
    void useDatabase(const DatabaseChoice& choice);
    // Tells the clerk the server cannot be reached; true when the setting was changed then.
    bool serverUnreachable(const QString& reason);
    void importTables();
    // Backup and restore: both log the clerk off before they touch the table files.
    // PromptBackup asks where to write the archive and writes it; the menu's backup asks before
    // anything is closed and then puts the same clerk back on the reopened tables, a restore
    // ends at the log-on window.
    void PromptBackup();
    void mnuMaintBackupClick();
    // The archive the clerk chooses (".zip" added when no extension is typed); empty: cancelled.
    QString askBackupArchive();
    // Logs off and writes the archive.
    void backupTo(const QString& archive);
    void mnuMaintRestoreClick();
    // Inventory > Vault: the vault inventory list, one inside the frame.
    void mnuInvVaultClick();
    // Inventory > Dealer: the dealer inventory window, one inside the frame.
    void mnuInvDealerClick();

    // Reports > Vault: the vault reports window, modal.
    void mnuRptVaultClick();
    void clerks();
    // Reports > Discrepancy: the host's discrepancy reports by date.
    void discrepancyReports();
    // Communications > Qel Host File Transfer.
    void hostTransfer();
    void mnuMaintTemplateClick();
    // Modal windows on the data module: made when chosen, freed when closed.
    template <typename Window> void openModal() {
        Window window(*m_dm, this);
        window.exec();
    }

    std::unique_ptr<TQelRegistry> m_registry;
    std::unique_ptr<TDM1> m_dm;
    std::optional<DatabaseSetting> m_databaseOverride;
    DatabaseChoice m_database;
    // Held from log-on to log-off, and across the log-offs of backup, restore and repair.
    std::unique_ptr<DataSession> m_session;
    std::unique_ptr<TCommDesktop> m_comm; // the communication library's windows
    QPointer<QDialog> m_lockWait;           // shown while another workstation holds the tables
    TLog m_log;
    QMdiArea* m_mdi;
    std::array<QPointer<QMdiSubWindow>, 2> m_singleWindows;
    std::array<QLabel*, 4> m_panels{};
    QLabel* m_databasePanel = nullptr; // "Data: <folder>" or "Server: user@host:port/db"
    QTimer* m_clock;
    QAction* m_logOnAction = nullptr;
    QAction* m_logOutAction = nullptr;
    QList<QMenu*> m_clerkMenus; // Inventory, Reports, Maintenance, Communications
    bool m_firstActivation = true;
};

} // namespace brl
