// The main window as a clerk meets it: menus, status bar, single windows, closing, the error
// handler, the second copy, logs, About and help.
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"

#include "maintenance/Logview.h"
#include "shell/BR_About.h"
#include "shell/BR_Main.h"
#include "shell/BrlApplication.h"
#include "shell/core/Clerk.h"
#include "shell/Password.h"
#include "shell/core/SupportCode.h"
#include "toolkit/EditWindow.h"
#include "toolkit/HelpWindow.h"
#include "shell/ShowLog.h"
#include "shell/SingleInstance.h"
#include "shell/UnexpectedError.h"
#include "store/DM1.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/QtMessageBoxes.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/LogFiles.h"
#include "toolkit/core/Progress.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace brl;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;

namespace {

// Throws from a slot, as a window's handler might.
class Thrower : public QObject {
    Q_OBJECT
public slots:
    void fail() { throw Error(QStringLiteral("Table is busy")); }
    void cancel() { throw Cancelled(); }
};

// Points the user's runtime folder (where the single-copy lock lives) at a fresh folder.
class RuntimeFolder {
public:
    // Members are built in declaration order, so m_folder already exists here and its path can be
    // exported. The old value is read first so the destructor can put it back.
    RuntimeFolder() : m_old(qgetenv("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", m_folder.path().toLocal8Bit());
    }
    // Restores the saved value after the body runs, before m_folder is destroyed, so later tests
    // see the runtime folder they started with.
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", m_old); }

private:
    // Declared before m_old so it is constructed first; it is destroyed last, after the
    // environment has been restored.
    QTemporaryDir m_folder;
    QByteArray m_old;
};

// Presses a button of the modal dialog that is about to open.
void pressInNextModal(const QString& buttonName) {
    // A zero-delay single shot runs only once an event loop spins, which is the modal dialog's own
    // loop. So this must be called before the call that opens the dialog. A failing QVERIFY here
    // only leaves the lambda, but still marks the test failed.
    QTimer::singleShot(0, [buttonName] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        // The button is looked up by object name, not caption, so renaming its text does not break
        // the lookup.
        auto* button = modal->findChild<QPushButton*>(buttonName);
        QVERIFY(button);
        button->click();
    });
}

// Cancels every file dialog, so a command that asks for a file stops there.
class CancelledFileDialogs final : public FileDialogs {
public:
    // An empty name is what a cancelled dialog gives, so any command asking for a file to save
    // ends there.
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    // Opening is cancelled the same way, so restore or import commands stop before touching any
    // file.
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }

private:
    // Built from *this, so it lives and dies with this object and covers exactly the scope where
    // the object exists.
    InstallFileDialogs m_installed{*this};
};

} // namespace

// Qt Test runs each private slot as a test. Slots named with _data supply rows to the slot of the
// same name, and init runs before every test.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Clears the clerk before each test, so no test inherits a log-on left by the one before.
    void init() { setClerkId(QString()); }

    void menuItems_data();
    void menuItems();
    void onlyFileAndHelpWithoutClerk();
    void clerkEnablesMenusAndLogOffClosesWindows();
    void singleWindowOpensOnce();
    void closingAsksForBackup_data();
    void closingAsksForBackup();
    void purgeFromMenu();
    void profileWindowsOpenFromMaintenance_data();
    void profileWindowsOpenFromMaintenance();
    void keyboardReturnsAfterSaveChangesNo();
    void supportPasswordGuardsRestoreAndRepair_data();
    void supportPasswordGuardsRestoreAndRepair();

    void errorFromSlotIsLoggedAndShown();
    void cancelledWorkPassesQuietly();
    void unmakeableDataFolderIsShownAtStart();
    void secondCopyBringsFirstForward();
    void staleLockIsTakenOver();
    void unreachableFirstCopyIsExplained();

    void showLogDispatch();
    void enterInLogViewerKeepsTheLog();
    void clearingAsksWithNoPreselected();
    void bigLogOpensAtOnceFromItsTail();

    void aboutBoxReadsStringsAndCredits();
    void aboutBoxWithoutStringFile();
    void helpBookMapsContextsAndSearches();
};

// Each row gives an action's object name, its caption with & mnemonic, its shortcut text, its
// status-bar hint and its helpContext property.
void TestMainWindow::menuItems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("helpContext");
    QTest::newRow("log on") << "LogOn1" << "&Log On" << "F12" << "Begin a new user session" << 1230;
    QTest::newRow("log out") << "LogOut1" << "Log &Out" << "F11" << "End user session" << 1230;
    // An empty shortcut string matches an action with no key, since an empty QKeySequence prints
    // as an empty string.
    QTest::newRow("exit") << "Exit1" << "E&xit" << "" << "Close the program" << 1230;
    QTest::newRow("vault") << "InvVault1" << "&Vault" << "" << "View current vault inventory" << 1210;
    QTest::newRow("packing") << "DealerPackingList1" << "&Dealer Packing List" << ""
                             << "View/print packing lists for dealer orders" << 500;
    QTest::newRow("restore") << "Restore1" << "&Restore" << ""
                             << "Restore databases from backup" << 265;
    QTest::newRow("table maintenance") << "TableMaintenance1" << "Table &Maintenance" << ""
                                       << "Repair database tables and indexes" << 270;
    QTest::newRow("import tables") << "ImportTables1" << "&Import Tables..." << ""
                                   << "Bring an agency's Paradox tables over" << 275;
    QTest::newRow("error log") << "LogError1" << "Error" << "" << "View error log" << 70;
    QTest::newRow("contents") << "HelpContents1" << "&Contents" << "F1"
                              << "View help table of contents" << 0;
    QTest::newRow("transfer") << "HostTransfer1" << "&Qel Host File Transfer" << ""
                              << "Transfer dealer inventory orders and inventory status files "
                                 "from Qel host computer"
                              << 0;
}

void TestMainWindow::menuItems() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(QString, hint);
    QFETCH(int, helpContext);
    TestFolder folder;
    // Built without initialise(): the menus and their actions must exist as soon as the frame is
    // constructed.
    TMain main;
    const QAction* item = main.action(name);
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->shortcut().toString(), shortcut);
    QCOMPARE(item->statusTip(), hint);
    // helpContext is a dynamic property, and toInt() of a missing property is 0. So rows expecting
    // 0 also pass when the property is never set.
    QCOMPARE(item->property("helpContext").toInt(), helpContext);
}

void TestMainWindow::onlyFileAndHelpWithoutClerk() {
    TestFolder folder;
    TMain main;
    // Collects the captions of the enabled top-level menus in menu-bar order. The comparison then
    // demands exactly File and Help, in that order.
    QStringList enabled;
    for (QAction* top : main.menuBar()->actions())
        if (top->isEnabled())
            enabled << top->text();
    QCOMPARE(enabled, QStringList({"&File", "&Help"}));
    QVERIFY(main.action("LogOn1")->isEnabled());
    QVERIFY(!main.action("LogOut1")->isEnabled());
    // Panel 0 holds the clerk's ID, so it is empty while nobody is logged on. Panel 1 tells which
    // key to press next.
    QCOMPARE(main.panelText(0), QString());
    QCOMPARE(main.panelText(1), QStringLiteral("Press F12 key to log in"));
    // The log of the command line's unattended runs.
    QVERIFY(main.action("LogDaily1")->isVisible());
    // The separators stand where the menus put them.
    const QList<QAction*> file = main.menu("File1")->actions();
    // Indexes count separators as actions. These positions pin where each separator sits in the
    // File and Maintenance menus.
    QVERIFY(file.at(2)->isSeparator());
    const QList<QAction*> maintenance = main.menu("Maintenance1")->actions();
    QCOMPARE(maintenance.at(4)->isSeparator(), true);
    QCOMPARE(maintenance.at(10)->isSeparator(), true);
}

void TestMainWindow::clerkEnablesMenusAndLogOffClosesWindows() {
    TestFolder folder;
    TMain main;
    // Setting the ID alone changes nothing on screen; SetMenuItems() is what enables the menus and
    // refreshes the panels. The lower-case "abc" shows in panel 0 as "ABC".
    setClerkId(QStringLiteral("abc"));
    main.SetMenuItems();
    for (QAction* top : main.menuBar()->actions())
        QVERIFY2(top->isEnabled(), qPrintable(top->text()));
    QVERIFY(!main.action("LogOn1")->isEnabled());
    QVERIFY(main.action("LogOut1")->isEnabled());
    QCOMPARE(main.panelText(0), QStringLiteral("ABC"));
    QCOMPARE(main.panelText(1), QStringLiteral("Press F11 key to log out"));

    // QPointer turns null once its window is deleted, which is how the test sees that log-off
    // closed both windows.
    QPointer<QMdiSubWindow> first = main.mdiArea()->addSubWindow(new QWidget);
    QPointer<QMdiSubWindow> second = main.mdiArea()->addSubWindow(new QWidget);
    // With WA_DeleteOnClose, closing only schedules deletion via deleteLater, hence the flush of
    // DeferredDelete events that follows.
    first->setAttribute(Qt::WA_DeleteOnClose);
    second->setAttribute(Qt::WA_DeleteOnClose);
    main.action("LogOut1")->trigger();
    // Runs the pending deferred deletions now, without starting an event loop, so the QPointers
    // are null before they are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first && !second);
    QCOMPARE(ClerkId(), QString());
    QCOMPARE(main.panelText(0), QString());
    QCOMPARE(main.panelText(1), QStringLiteral("Press F12 key to log in"));
}

void TestMainWindow::singleWindowOpensOnce() {
    TestFolder folder;
    TMain main;
    setClerkId(QStringLiteral("ABC"));
    int made = 0;
    // The factory counts its calls, so the test can tell whether a second request built a new
    // widget or reused the old one.
    const auto make = [&made] {
        ++made;
        return new QWidget;
    };
    QMdiSubWindow* window = main.showSingleWindow(SingleWindow::VaultInventoryList, make);
    // Minimised on purpose: the second request must restore the existing window to normal size,
    // not just return it.
    window->showMinimized();
    // The same kind of window returns the same sub-window, and the factory is not called again
    // (made stays 1).
    QCOMPARE(main.showSingleWindow(SingleWindow::VaultInventoryList, make), window);
    QCOMPARE(made, 1);
    QVERIFY(!window->isMinimized()); // shown again at normal size
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    // Log-off closes the window; once deletion is flushed, the next request for the same kind has
    // to build it anew.
    main.LogOff();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setClerkId(QStringLiteral("ABC"));
    main.showSingleWindow(SingleWindow::VaultInventoryList, make);
    QCOMPARE(made, 2); // made anew after log-off
}

void TestMainWindow::closingAsksForBackup_data() {
    QTest::addColumn<QString>("clerk");
    QTest::addColumn<bool>("asked");
    // Nobody and an ordinary clerk are both asked about a backup on closing; the clerk "QEL" is
    // not asked.
    QTest::newRow("nobody") << "" << true;
    QTest::newRow("a clerk") << "MARY" << true;
    QTest::newRow("the service clerk") << "QEL" << false;
}

void TestMainWindow::closingAsksForBackup() {
    QFETCH(QString, clerk);
    QFETCH(bool, asked);
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TMain main;
    setClerkId(clerk);
    main.SetMenuItems();
    // An answer is scripted only when the backup question is expected. Answering No lets closing
    // go ahead without a backup.
    if (asked)
        boxes.answer(Answer::No);
    // close() returns true only if the window accepted the close event.
    QVERIFY(main.close());
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::YesNo).contains("Backup data now?"), asked);
    QCOMPARE(ClerkId(), QString()); // logged off on the way out
}

void TestMainWindow::purgeFromMenu() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TMain main;
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();
    // Two files differing only by a trailing underscore: purging must delete the underscored one
    // and keep the plain one.
    folder.writeFile("app/TABLES/IvDetail_.db", "half");
    folder.writeFile("app/TABLES/IvDetail.db", "whole");
    main.action("Purge1")->trigger();
    QVERIFY(!QFile::exists(folder.path("app/TABLES/IvDetail_.db")));
    QVERIFY(QFile::exists(folder.path("app/TABLES/IvDetail.db")));
    QVERIFY(boxes.shown().isEmpty()); // purge says nothing
}

void TestMainWindow::profileWindowsOpenFromMaintenance_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::newRow("vault") << "MaintVault1" << "Agency Information";
    QTest::newRow("dmv") << "MaintDmv1" << "DMV Information";
    QTest::newRow("dealer") << "MaintDealer1" << "Dealers";
    QTest::newRow("template") << "MaintTemplate1" << "Inventory Templates";
}

void TestMainWindow::profileWindowsOpenFromMaintenance() {
    QFETCH(QString, item);
    QFETCH(QString, caption);
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TMain main;
    // Profile windows read the profile and inventory tables, so the frame is initialised and both
    // table sets opened before any menu item is triggered.
    QVERIFY(main.initialise());
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();
    QString shown;
    // Queued before trigger(), so it fires inside the modal dialog's loop. It records the dialog's
    // title and closes it so that trigger() returns.
    QTimer::singleShot(0, [&shown] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        shown = modal->windowTitle();
        modal->close();
    });
    main.action(item)->trigger();
    QCOMPARE(shown, caption);
    // No modal may be left behind after the dialog closes.
    QVERIFY(!QApplication::activeModalWidget());
    main.LogOff();
}

void TestMainWindow::keyboardReturnsAfterSaveChangesNo() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TMain main;
    QVERIFY(main.initialise());
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();
    // Shown maximised so that the frame can become the active window; qWaitForWindowActive below
    // needs it on screen.
    main.showMaximized();
    // Opens the vault list as a sub-window; this is the widget that must have the keyboard back
    // after the modal edit window closes.
    main.action(QStringLiteral("InvVault1"))->trigger();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // The DMV window, changed and closed: "Save changes ?" No.
    QTimer::singleShot(0, [] {
        // setModified(true) makes closing ask "Save changes ?". The scripted No then discards the
        // change and lets the window close.
        auto* modal = qobject_cast<EditWindow*>(QApplication::activeModalWidget());
        QVERIFY(modal);
        modal->setModified(true); // as typing in a field does
        modal->close();
    });
    // The answer is queued before the command runs, because the question appears while trigger()
    // is still inside the modal loop.
    boxes.answer(Answer::No);
    main.action(QStringLiteral("MaintDmv1"))->trigger();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Save changes ?")});
    QVERIFY(!QApplication::activeModalWidget());
    // The frame is active and the vault list has the keyboard: F11 logs off at once.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&main));
    QVERIFY(QApplication::focusWidget());
    QVERIFY(main.mdiArea()->activeSubWindow());
    QVERIFY(main.mdiArea()->activeSubWindow()->isAncestorOf(QApplication::focusWidget()));
    // F11 goes to whatever widget has focus inside the vault sub-window; log-off happening at once
    // shows the shortcut reaches the frame from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    QCOMPARE(ClerkId(), QString());
}

void TestMainWindow::supportPasswordGuardsRestoreAndRepair_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("code"); // "right", "wrong", or empty for Cancel
    QTest::addColumn<QStringList>("texts");
    // Shown by the password dialog on a wrong code. The other rows expect no message box at all.
    const QStringList wrong{"Invalid password, please contact Qel Customer Support."};
    QTest::newRow("restore, right code") << "Restore1" << "right" << QStringList();
    QTest::newRow("restore, wrong code") << "Restore1" << "wrong" << wrong;
    // An empty code clicks Cancel without typing anything, which shows no message.
    QTest::newRow("restore, cancelled") << "Restore1" << "" << QStringList();
    QTest::newRow("repair, right code") << "TableMaintenance1" << "right" << QStringList();
    QTest::newRow("repair, wrong code") << "TableMaintenance1" << "wrong" << wrong;
    QTest::newRow("import, right code") << "ImportTables1" << "right" << QStringList();
    QTest::newRow("import, wrong code") << "ImportTables1" << "wrong" << wrong;
}

void TestMainWindow::supportPasswordGuardsRestoreAndRepair() {
    QFETCH(QString, item);
    QFETCH(QString, code);
    QFETCH(QStringList, texts);
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    // File dialogs answer as cancelled, so a restore or import that passes the password stops at
    // its first file prompt.
    CancelledFileDialogs files;
    TMain main;
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();
    bool asked = false;
    QString repairCaption;
    std::unique_ptr<QTimer> poll;
    // [&] captures code, item, asked, poll and repairCaption by reference. They all outlive the
    // lambda because trigger() runs the whole modal sequence before returning.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        asked = true;
        // The day's code comes from the default constants of a fresh machine.
        const int today = DailySupportCode(QDate::currentDate(), QStringLiteral("ABC"), {});
        if (!code.isEmpty()) {
            // The wrong code is today's code plus one, wrapped at 10000. For any code from 0 to
            // 9999 it differs from the right one; for example, 9999 gives 0.
            const int typed = code == "right" ? today : (today + 1) % 10000;
            dialog->passwordEdit()->setText(QString::number(typed));
            if (typed == today && item == "TableMaintenance1") {
                // The repair window opens once the password dialog has gone.
                poll = std::make_unique<QTimer>();
                QObject::connect(poll.get(), &QTimer::timeout, [&repairCaption, &poll] {
                    QWidget* repair = QApplication::activeModalWidget();
                    if (!repair || qobject_cast<TPasswordDlg*>(repair))
                        return;
                    poll->stop();
                    repairCaption = repair->windowTitle();
                    repair->close();
                });
                poll->start(10);
            }
            // With the right code, OK closes the dialog. With a wrong code, the scripted message
            // box appears and the dialog stays open.
            dialog->okButton()->click();
        }
        // Reached with the dialog still up after a wrong code or when no code was typed; Cancel
        // ends it so trigger() can return.
        if (dialog->isVisible()) // a wrong code leaves the dialog open
            dialog->cancelButton()->click();
    });
    main.action(item)->trigger();
    QVERIFY(asked); // the password comes first
    QCOMPARE(boxes.texts(), texts);
    // (The import window works on the logged-on tables, which this frame has none of:
    // tst_tableimport drives it.)
    QCOMPARE(repairCaption, item == "TableMaintenance1" && code == "right"
                                ? QStringLiteral("Table Repair Utility") : QString());
    // Whichever path was taken, no modal window may remain open.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::errorFromSlotIsLoggedAndShown() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    Thrower thrower;
    // Two throws are queued: the handler must deal with both, not stop the program or go quiet
    // after the first.
    QTimer::singleShot(0, &thrower, &Thrower::fail);
    QTimer::singleShot(0, &thrower, &Thrower::fail);
    // The throws happen only when the event loop runs, so QTRY_COMPARE spins it until two boxes
    // have been shown.
    QTRY_COMPARE(boxes.texts().size(), 2);
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error).first(),
             QStringLiteral("\"Table is busy\"\nError has occurred. If this continues, please\n"
                            "contact Qel customer service at (800) 555-0143"));
    const QList<QByteArray> lines = folder.readFile("app/LOGS/Error.log").split('\n');
    // Two lines ending in CR LF, split on '\n', give three parts: each line keeps its '\r' and the
    // last part is empty.
    QCOMPARE(lines.size(), 3); // two lines, each ending in CR LF
    QVERIFY(lines[0].endsWith(" \"Table is busy\"\r"));
    QVERIFY(lines[1].endsWith(" \"Table is busy\"\r"));

    // A log that cannot be written still leaves the clerk with the message.
    QVERIFY(QDir(folder.dirs().LogsDir).removeRecursively());
    boxes.clear();
    HandleUnexpectedError(QStringLiteral("Disk full"));
    QCOMPARE(boxes.texts().size(), 1);
    // Compared by prefix, so the shown text may carry more after the standard wording.
    QVERIFY(boxes.texts().first().startsWith(unexpectedErrorText(QStringLiteral("Disk full"))));
}

void TestMainWindow::cancelledWorkPassesQuietly() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    Thrower thrower;
    QTimer::singleShot(0, &thrower, &Thrower::cancel);
    // Timers with equal delay fire in order. Once fail's box appears, cancel has already been
    // handled, and it left no box and no log line (one '\n' in all).
    QTimer::singleShot(0, &thrower, &Thrower::fail); // comes after, so the first is done
    QTRY_COMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().first().startsWith("\"Table is busy\""));
    QCOMPARE(folder.readFile("app/LOGS/Error.log").count('\n'), 1);
}

void TestMainWindow::unmakeableDataFolderIsShownAtStart() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    // A plain file sits where the data folder is expected, so making its TABLES subfolder fails.
    folder.writeFile("blocked", "a file where the data folder should be");
    const QByteArray old = qgetenv(AppDirVariable);
    // The variable is restored right after initialise(), before any check that could end the test
    // early.
    qputenv(AppDirVariable, folder.path("blocked").toLocal8Bit());
    TMain main;
    const bool started = main.initialise();
    qputenv(AppDirVariable, old);
    QVERIFY(!started);
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error).size(), 1);
    // The message names the folder it could not make, with the trailing slash.
    QVERIFY(boxes.texts().first().startsWith("Unable to create directory " +
                                             folder.path("blocked") + "/TABLES/ "));
}

void TestMainWindow::secondCopyBringsFirstForward() {
    TestFolder folder;
    const RuntimeFolder runtime;
    // The process ID in the name keeps parallel test runs from sharing a lock or channel.
    const QString name = QStringLiteral("BrlSingleTest%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    QVERIFY(first.isFirst());
    // The spy is attached before the second copy exists, so the request cannot be missed.
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    {
        // The second copy lives only in this block, so it is gone before the first is waited on.
        SingleInstance second(name);
        QVERIFY(!second.isFirst());
        QVERIFY(second.activateFirst());
    }
    // wait() runs the event loop for up to 3 seconds until the first copy receives the request.
    QVERIFY(asked.wait(3000));

    TMain main;
    // bringToFront() must both un-minimise the frame and keep it visible.
    main.showMinimized();
    main.bringToFront();
    QVERIFY(!main.isMinimized());
    QVERIFY(main.isVisible());

    // The lock and the channel are the user's own, in the user's runtime folder.
    const SingleInstancePlace place = first.place();
    QCOMPARE(QFileInfo(place.lockFile).absolutePath(),
             QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/x").absolutePath());
    QVERIFY(QFileInfo(place.lockFile).fileName().startsWith(name + "-"));
    // For name, folder and user "b/ob", the slash in the user part becomes an underscore: the lock
    // is "…-b_ob.lock" and the channel "…-b_ob.socket" in the same folder.
    const SingleInstancePlace other =
        singleInstancePlace(QLatin1String(SingleInstanceName), "/run/user/1001", "b/ob");
    QCOMPARE(other.lockFile, QStringLiteral("/run/user/1001/OnlyOneBRLumbraInstance-b_ob.lock"));
    QCOMPARE(other.serverName,
             QStringLiteral("/run/user/1001/OnlyOneBRLumbraInstance-b_ob.socket"));
}

void TestMainWindow::staleLockIsTakenOver() {
    const RuntimeFolder runtime;
    const QString name = QStringLiteral("BrlStaleTest%1").arg(QCoreApplication::applicationPid());
    // The lock path used by a copy running under this name in the temporary runtime folder.
    const QString lockFile = currentSingleInstancePlace(name).lockFile;
    // A lock naming a process that has ended, and one naming a live process of another program.
    QProcess ended;
    // "true" exits at once, leaving the process ID of a process that is no longer running.
    ended.start(QStringLiteral("true"), {});
    QVERIFY(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    QProcess decoy;
    decoy.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(decoy.waitForStarted());
    // Each lock file holds a process ID, the application name and the host name, one per line. The
    // first ID is a finished process; the second is a live "sleep", which is not this program. In
    // both cases the new copy must take the lock over.
    for (const qint64 pid : {endedPid, decoy.processId()}) {
        QFile lock(lockFile);
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(QByteArray::number(pid) + "\n" + QCoreApplication::applicationName().toUtf8() +
                   "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        const SingleInstance instance(name);
        QVERIFY2(instance.isFirst(), qPrintable(QString::number(pid)));
    }
    // Ends the decoy, which would otherwise sleep on after the test.
    decoy.kill();
    decoy.waitForFinished();
}

void TestMainWindow::unreachableFirstCopyIsExplained() {
    const RuntimeFolder runtime;
    ScriptedMessageBoxes boxes;
    const QString name = QStringLiteral("BrlHeldTest%1").arg(QCoreApplication::applicationPid());
    // A live copy holds the lock but does not listen (hung, or not yet listening).
    QLockFile held(currentSingleInstancePlace(name).lockFile);
    QVERIFY(held.tryLock(0));
    const SingleInstance later(name);
    QVERIFY(!later.isFirst());
    int exitCode = 0;
    // The later copy must not go on: exit code 1 and a single error box naming the holder's
    // process, which is this test's own ID.
    QVERIFY(!goOnAsOnlyCopy(later, exitCode));
    QCOMPARE(exitCode, 1);
    const QStringList errors = boxes.texts(ScriptedMessageBoxes::Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(
                 QStringLiteral("BR Ri-Zevu Razoza is already running for this user (process %1), "
                                "but it does not answer.")
                     .arg(QCoreApplication::applicationPid())),
             qPrintable(errors.first()));

    // The first copy itself simply goes on.
    held.unlock();
    const SingleInstance first(name);
    boxes.clear();
    QVERIFY(goOnAsOnlyCopy(first, exitCode));
    QCOMPARE(exitCode, 0);
    QVERIFY(boxes.texts().isEmpty());
}

void TestMainWindow::showLogDispatch() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    // With no Error.log present, ShowLog shows only the message "No log information available" and
    // opens no viewer.
    ShowLog(LogKind::Error, nullptr);
    QCOMPARE(boxes.texts(), QStringList{"No log information available"});

    HandleUnexpectedError(QStringLiteral("first"));
    const QString errorLog = folder.path("app/LOGS/Error.log");
    // Queued before ShowLog, whose viewer is modal; Exit closes it and leaves the file as it is.
    pressInNextModal(QStringLiteral("ExitButton"));
    ShowLog(LogKind::Error, nullptr);
    QVERIFY(QFile::exists(errorLog)); // exit keeps the file

    // Clearing asks first; No keeps the file and the window open.
    boxes.answer(Answer::No);
    // ClearLog with a scripted No must keep the viewer open; Exit then closes it.
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        modal->findChild<QPushButton*>(QStringLiteral("ClearLog"))->click();
        QVERIFY(modal->isVisible());
        modal->findChild<QPushButton*>(QStringLiteral("ExitButton"))->click();
    });
    ShowLog(LogKind::Error, nullptr);
    QVERIFY(QFile::exists(errorLog));
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::YesNo),
             QStringList{"Delete the log information in \"Error.log\"?"});

    boxes.answer(Answer::Yes);
    // Yes this time: clearing deletes the file, so the next ShowLog again finds nothing.
    pressInNextModal(QStringLiteral("ClearLog"));
    ShowLog(LogKind::Error, nullptr);
    QVERIFY(!QFile::exists(errorLog));
    boxes.clear();
    ShowLog(LogKind::Error, nullptr);
    QCOMPARE(boxes.texts(), QStringList{"No log information available"});

    // Tabs expand to the next multiple of 8: "a" plus a tab gives 7 spaces to reach column 8, and
    // a leading tab gives 8 spaces.
    QCOMPARE(expandTabs(QStringLiteral("a\tb\n\tc")), QStringLiteral("a       b\n        c"));
}

void TestMainWindow::enterInLogViewerKeepsTheLog() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    HandleUnexpectedError(QStringLiteral("first"));
    boxes.clear();
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        // ClearLog must not be the default button, so Return cannot clear the log; the file stays
        // and no question is asked.
        QVERIFY(!modal->findChild<QPushButton*>(QStringLiteral("ClearLog"))->isDefault());
        QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
    ShowLog(LogKind::Error, nullptr);
    QVERIFY(QFile::exists(folder.path("app/LOGS/Error.log")));
    QVERIFY(boxes.texts().isEmpty()); // not even asked
}

void TestMainWindow::clearingAsksWithNoPreselected() {
    QtMessageBoxes screen;
    bool preselectedNo = false;
    QTimer::singleShot(0, [&preselectedNo] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        preselectedNo = box->defaultButton() == box->button(QMessageBox::No);
        // Return presses the default button. With No preselected, yesNoDefaultNo returns false.
        QTest::keyClick(box, Qt::Key_Return);
    });
    QVERIFY(!screen.yesNoDefaultNo(QStringLiteral("Delete the log information in \"Error.log\"?")));
    QVERIFY(preselectedNo);
}

void TestMainWindow::bigLogOpensAtOnceFromItsTail() {
    TestFolder folder;
    const QString errorLog = folder.dirs().LogsDir + "Error.log";
    {
        // 32 MB of error lines, far more than a clerk would ever scroll through.
        QFile file(errorLog);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray block;
        // 20000 numbered lines make one block. Blocks are written until the file reaches 32 MiB,
        // then a distinct last line follows.
        for (int n = 0; n < 20000; ++n)
            block += "03/15/2005 2:07:09 PM \"Table is busy " + QByteArray::number(n) + "\"\r\n";
        while (file.size() < 32 * 1024 * 1024)
            file.write(block);
        file.write("03/16/2005 9:00:00 AM \"the last error\"\r\n");
    }
    // An older rotated file next to the log; the viewer names it in its second note line.
    folder.writeFile("app/LOGS/Error.log.1", "older\r\n");
    QElapsedTimer opening;
    opening.start();
    // Only the viewer's construction is timed, which is where the log is read.
    const TLogViewerForm viewer(errorLog, logTitle(LogKind::Error));
    const qint64 elapsed = opening.elapsed();
    const QString shown = viewer.contents();
    // Only the tail is shown; the 1000 extra characters leave room for the two note lines.
    QVERIFY(shown.size() <= LogViewTailSize + 1000);
    const QStringList lines = shown.split('\n');
    QCOMPARE(lines.at(0), QStringLiteral("(This log is long: only its last 1024 KB are shown. The "
                                         "earlier lines are in the file %1.)")
                              .arg(errorLog));
    QCOMPARE(lines.at(1), "(Earlier entries are in the file " + errorLog + ".1.)");
    // The third line is a whole entry, so the tail starts at a line boundary and not mid-line. CR
    // LF endings show as '\n'.
    QVERIFY2(lines.at(2).startsWith("03/15/2005 2:07:09 PM \"Table is busy "),
             qPrintable(lines.at(2)));
    QVERIFY(shown.endsWith("\"the last error\"\n"));
    // The whole file must not be read: opening has to take under 5 seconds.
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    qInfo("a 32 MB log opened in %lld ms", elapsed);
}

void TestMainWindow::aboutBoxReadsStringsAndCredits() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    // Opening from the Help menu must show no error box when the string file is present.
    const TAboutBox about(TAboutBox::Mode::FromHelpMenu);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
    QCOMPARE(about.windowTitle(), QStringLiteral("About BR Ri-Zevu Razoza"));
    QCOMPARE(about.productName(), QStringLiteral("BR Ri-Zevu Razoza"));
    QVERIFY(about.version().startsWith("Version "));
    QVERIFY(!about.credits().isEmpty());
    // The start-up mode uses a different window title from the Help-menu mode.
    const TAboutBox splash(TAboutBox::Mode::StartUp);
    QCOMPARE(splash.windowTitle(), QStringLiteral("Loading Agency Application"));
}

void TestMainWindow::aboutBoxWithoutStringFile() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    WorkingDirs dirs = folder.dirs();
    // The program folder points at a missing folder, so the string file cannot load. That gives
    // two errors in order and empty credits.
    dirs.ProgramDir = folder.path("nowhere/");
    setWorkingDirs(dirs);
    const TAboutBox about(TAboutBox::Mode::FromHelpMenu);
    const QStringList errors = boxes.texts(ScriptedMessageBoxes::Kind::Error);
    QCOMPARE(errors.first(), "Unable to load " + folder.path("nowhere/") + "BRLMBSR.DLL");
    QVERIFY(errors.size() > 1);
    QCOMPARE(errors.at(1), QStringLiteral("String resource table not initialized."));
    QVERIFY(about.credits().isEmpty());

    // The loaded file holds "id=text" lines. A missing ID returns an empty string and sets failure
    // to a message naming that ID.
    StringTable partial;
    folder.writeFile("strings.txt", "19000=Name only\n");
    QVERIFY(partial.load(folder.path("strings.txt")));
    QString failure;
    QCOMPARE(partial.string(19000, &failure), QStringLiteral("Name only"));
    QCOMPARE(partial.string(19002, &failure), QString());
    QCOMPARE(failure, QStringLiteral("String resource 19002 not found."));
}

void TestMainWindow::helpBookMapsContextsAndSearches() {
    TestFolder folder;
    // The help book is read from the help folder under the program folder.
    const HelpBook book(folder.dirs().ProgramDir + "help/");
    QVERIFY(!book.topics().isEmpty());
    QCOMPARE(book.topics().first().file, QStringLiteral("index.html"));
    // 70 is the error log's helpContext from menuItems_data. Context 0 and unknown contexts fall
    // back to index.html.
    QCOMPARE(book.pageFor(70), QStringLiteral("logview.html"));
    QCOMPARE(book.pageFor(0), QStringLiteral("index.html"));
    QCOMPARE(book.pageFor(987654), QStringLiteral("index.html"));
    // A query with mixed case still finds the log viewer page; nonsense finds nothing.
    const QList<HelpTopic> found = book.search(QStringLiteral("clear LOG"));
    QVERIFY(std::any_of(found.begin(), found.end(),
                        [](const HelpTopic& t) { return t.file == "logview.html"; }));
    QVERIFY(book.search(QStringLiteral("zzqxj")).isEmpty());

    HelpWindow window;
    window.showPage(book.pageFor(70));
    QCOMPARE(window.currentPage(), QStringLiteral("logview.html"));
}

int main(int argc, char* argv[]) {
    // The tests run under the program's own application object, not a plain QApplication.
    BrlApplication app(argc, argv);
    TestMainWindow tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_mainwindow.moc"
