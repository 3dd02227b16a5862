// The main window as a clerk meets it: menus, status bar, single windows, closing, the error
// handler, the second copy, logs, About and help.
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"

#include "maintenance/Logview.h"
#include "shell/BR_About.h"
#include "shell/BR_Main.h"
#include "shell/BrlApplication.h"
#include "shell/Clerk.h"
#include "shell/Password.h"
#include "shell/SupportCode.h"
#include "toolkit/HelpWindow.h"
#include "shell/ShowLog.h"
#include "shell/SingleInstance.h"
#include "shell/UnexpectedError.h"
#include "store/DM1.h"
#include "toolkit/core/Error.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace brl;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;

namespace {

// Throws from a slot, as a window's handler might.
class Thrower : public QObject {
    Q_OBJECT
public slots:
    void fail() { throw Error(QStringLiteral("Table is busy")); }
};

// Presses a button of the modal dialog that is about to open.
void pressInNextModal(const QString& buttonName) {
    QTimer::singleShot(0, [buttonName] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        auto* button = modal->findChild<QPushButton*>(buttonName);
        QVERIFY(button);
        button->click();
    });
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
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
    void supportPasswordGuardsRestoreAndRepair_data();
    void supportPasswordGuardsRestoreAndRepair();

    void errorFromSlotIsLoggedAndShown();
    void secondCopyBringsFirstForward();

    void showLogDispatch();

    void aboutBoxReadsStringsAndCredits();
    void aboutBoxWithoutStringFile();
    void helpBookMapsContextsAndSearches();
};

void TestMainWindow::menuItems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("helpContext");
    QTest::newRow("log on") << "LogOn1" << "&Log On" << "F12" << "Begin a new user session" << 1230;
    QTest::newRow("log out") << "LogOut1" << "Log &Out" << "F11" << "End user session" << 1230;
    QTest::newRow("exit") << "Exit1" << "E&xit" << "" << "Close the program" << 1230;
    QTest::newRow("vault") << "InvVault1" << "&Vault" << "" << "View current vault inventory" << 1210;
    QTest::newRow("packing") << "DealerPackingList1" << "&Dealer Packing List" << ""
                             << "View/print packing lists for dealer orders" << 500;
    QTest::newRow("restore") << "Restore1" << "&Restore" << ""
                             << "Restore databases from backup" << 265;
    QTest::newRow("table maintenance") << "TableMaintenance1" << "Table &Maintenance" << ""
                                       << "Repair database tables and indexes" << 270;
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
    TMain main;
    const QAction* item = main.action(name);
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->shortcut().toString(), shortcut);
    QCOMPARE(item->statusTip(), hint);
    QCOMPARE(item->property("helpContext").toInt(), helpContext);
}

void TestMainWindow::onlyFileAndHelpWithoutClerk() {
    TestFolder folder;
    TMain main;
    QStringList enabled;
    for (QAction* top : main.menuBar()->actions())
        if (top->isEnabled())
            enabled << top->text();
    QCOMPARE(enabled, QStringList({"&File", "&Help"}));
    QVERIFY(main.action("LogOn1")->isEnabled());
    QVERIFY(!main.action("LogOut1")->isEnabled());
    QCOMPARE(main.panelText(0), QString());
    QCOMPARE(main.panelText(1), QStringLiteral("Press F12 key to log in"));
    QVERIFY(!main.action("LogDaily1")->isVisible());
    // The separators stand where the menus put them.
    const QList<QAction*> file = main.menu("File1")->actions();
    QVERIFY(file.at(2)->isSeparator());
    const QList<QAction*> maintenance = main.menu("Maintenance1")->actions();
    QCOMPARE(maintenance.at(4)->isSeparator(), true);
    QCOMPARE(maintenance.at(9)->isSeparator(), true);
}

void TestMainWindow::clerkEnablesMenusAndLogOffClosesWindows() {
    TestFolder folder;
    TMain main;
    setClerkId(QStringLiteral("abc"));
    main.SetMenuItems();
    for (QAction* top : main.menuBar()->actions())
        QVERIFY2(top->isEnabled(), qPrintable(top->text()));
    QVERIFY(!main.action("LogOn1")->isEnabled());
    QVERIFY(main.action("LogOut1")->isEnabled());
    QCOMPARE(main.panelText(0), QStringLiteral("ABC"));
    QCOMPARE(main.panelText(1), QStringLiteral("Press F11 key to log out"));

    QPointer<QMdiSubWindow> first = main.mdiArea()->addSubWindow(new QWidget);
    QPointer<QMdiSubWindow> second = main.mdiArea()->addSubWindow(new QWidget);
    first->setAttribute(Qt::WA_DeleteOnClose);
    second->setAttribute(Qt::WA_DeleteOnClose);
    main.action("LogOut1")->trigger();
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
    const auto make = [&made] {
        ++made;
        return new QWidget;
    };
    QMdiSubWindow* window = main.showSingleWindow(SingleWindow::VaultInventoryList, make);
    window->showMinimized();
    QCOMPARE(main.showSingleWindow(SingleWindow::VaultInventoryList, make), window);
    QCOMPARE(made, 1);
    QVERIFY(!window->isMinimized()); // shown again at normal size
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    main.LogOff();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setClerkId(QStringLiteral("ABC"));
    main.showSingleWindow(SingleWindow::VaultInventoryList, make);
    QCOMPARE(made, 2); // made anew after log-off
}

void TestMainWindow::closingAsksForBackup_data() {
    QTest::addColumn<QString>("clerk");
    QTest::addColumn<bool>("asked");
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
    if (asked)
        boxes.answer(Answer::No);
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
}

void TestMainWindow::profileWindowsOpenFromMaintenance() {
    QFETCH(QString, item);
    QFETCH(QString, caption);
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TMain main;
    QVERIFY(main.initialise());
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();
    QString shown;
    QTimer::singleShot(0, [&shown] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        shown = modal->windowTitle();
        modal->close();
    });
    main.action(item)->trigger();
    QCOMPARE(shown, caption);
    QVERIFY(!QApplication::activeModalWidget());
    main.LogOff();
}

void TestMainWindow::supportPasswordGuardsRestoreAndRepair_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("code"); // "right", "wrong", or empty for Cancel
    QTest::addColumn<QStringList>("texts");
    const QStringList wrong{"Invalid password, please contact Qel Customer Support."};
    QTest::newRow("restore, right code")
        << "Restore1" << "right" << QStringList{"Restore is not in this version yet."};
    QTest::newRow("restore, wrong code") << "Restore1" << "wrong" << wrong;
    QTest::newRow("restore, cancelled") << "Restore1" << "" << QStringList();
    QTest::newRow("repair, right code")
        << "TableMaintenance1" << "right"
        << QStringList{"The Table Repair Utility is not in this version yet."};
    QTest::newRow("repair, wrong code") << "TableMaintenance1" << "wrong" << wrong;
}

void TestMainWindow::supportPasswordGuardsRestoreAndRepair() {
    QFETCH(QString, item);
    QFETCH(QString, code);
    QFETCH(QStringList, texts);
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TMain main;
    setClerkId(QStringLiteral("ABC"));
    main.SetMenuItems();
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        asked = true;
        // The day's code comes from the default constants of a fresh machine.
        const int today = DailySupportCode(QDate::currentDate(), QStringLiteral("ABC"), {});
        if (!code.isEmpty()) {
            const int typed = code == "right" ? today : (today + 1) % 10000;
            dialog->passwordEdit()->setText(QString::number(typed));
            dialog->okButton()->click();
        }
        if (dialog->isVisible()) // a wrong code leaves the dialog open
            dialog->cancelButton()->click();
    });
    main.action(item)->trigger();
    QVERIFY(asked); // the password comes first
    QCOMPARE(boxes.texts(), texts);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::errorFromSlotIsLoggedAndShown() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    Thrower thrower;
    QTimer::singleShot(0, &thrower, &Thrower::fail);
    QTimer::singleShot(0, &thrower, &Thrower::fail);
    QTRY_COMPARE(boxes.texts().size(), 2);
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error).first(),
             QStringLiteral("\"Table is busy\"\nError has occurred. If this continues, please\n"
                            "contact Qel customer service at (800) 555-0143"));
    const QList<QByteArray> lines = folder.readFile("app/LOGS/Error.log").split('\n');
    QCOMPARE(lines.size(), 3); // two lines, each ending in CR LF
    QVERIFY(lines[0].endsWith(" \"Table is busy\"\r"));
    QVERIFY(lines[1].endsWith(" \"Table is busy\"\r"));

    // A log that cannot be written still leaves the clerk with the message.
    QVERIFY(QDir(folder.dirs().LogsDir).removeRecursively());
    boxes.clear();
    HandleUnexpectedError(QStringLiteral("Disk full"));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().first().startsWith(unexpectedErrorText(QStringLiteral("Disk full"))));
}

void TestMainWindow::secondCopyBringsFirstForward() {
    TestFolder folder;
    const QString name = QStringLiteral("BrlSingleTest%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    QVERIFY(first.isFirst());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    {
        SingleInstance second(name);
        QVERIFY(!second.isFirst());
        QVERIFY(second.activateFirst());
    }
    QVERIFY(asked.wait(3000));

    TMain main;
    main.showMinimized();
    main.bringToFront();
    QVERIFY(!main.isMinimized());
    QVERIFY(main.isVisible());
}

void TestMainWindow::showLogDispatch() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    ShowLog(LogKind::Error, nullptr);
    QCOMPARE(boxes.texts(), QStringList{"No log information available"});

    HandleUnexpectedError(QStringLiteral("first"));
    const QString errorLog = folder.path("app/LOGS/Error.log");
    pressInNextModal(QStringLiteral("ExitButton"));
    ShowLog(LogKind::Error, nullptr);
    QVERIFY(QFile::exists(errorLog)); // exit keeps the file

    pressInNextModal(QStringLiteral("ClearLog"));
    ShowLog(LogKind::Error, nullptr);
    QVERIFY(!QFile::exists(errorLog));
    boxes.clear();
    ShowLog(LogKind::Error, nullptr);
    QCOMPARE(boxes.texts(), QStringList{"No log information available"});

    QCOMPARE(expandTabs(QStringLiteral("a\tb\n\tc")), QStringLiteral("a       b\n        c"));
}

void TestMainWindow::aboutBoxReadsStringsAndCredits() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    const TAboutBox about(TAboutBox::Mode::FromHelpMenu);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
    QCOMPARE(about.windowTitle(), QStringLiteral("About BR Ri-Zevu Razoza"));
    QCOMPARE(about.productName(), QStringLiteral("BR Ri-Zevu Razoza"));
    QVERIFY(about.version().startsWith("Version "));
    QVERIFY(!about.credits().isEmpty());
    const TAboutBox splash(TAboutBox::Mode::StartUp);
    QCOMPARE(splash.windowTitle(), QStringLiteral("Loading Agency Application"));
}

void TestMainWindow::aboutBoxWithoutStringFile() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    WorkingDirs dirs = folder.dirs();
    dirs.ProgramDir = folder.path("nowhere/");
    setWorkingDirs(dirs);
    const TAboutBox about(TAboutBox::Mode::FromHelpMenu);
    const QStringList errors = boxes.texts(ScriptedMessageBoxes::Kind::Error);
    QCOMPARE(errors.first(), "Unable to load " + folder.path("nowhere/") + "BRLMBSR.DLL");
    QVERIFY(errors.size() > 1);
    QCOMPARE(errors.at(1), QStringLiteral("String resource table not initialized."));
    QVERIFY(about.credits().isEmpty());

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
    const HelpBook book(folder.dirs().ProgramDir + "help/");
    QVERIFY(!book.topics().isEmpty());
    QCOMPARE(book.topics().first().file, QStringLiteral("index.html"));
    QCOMPARE(book.pageFor(70), QStringLiteral("logview.html"));
    QCOMPARE(book.pageFor(0), QStringLiteral("index.html"));
    QCOMPARE(book.pageFor(987654), QStringLiteral("index.html"));
    const QList<HelpTopic> found = book.search(QStringLiteral("clear LOG"));
    QVERIFY(std::any_of(found.begin(), found.end(),
                        [](const HelpTopic& t) { return t.file == "logview.html"; }));
    QVERIFY(book.search(QStringLiteral("zzqxj")).isEmpty());

    HelpWindow window;
    window.showPage(book.pageFor(70));
    QCOMPARE(window.currentPage(), QStringLiteral("logview.html"));
}

int main(int argc, char* argv[]) {
    BrlApplication app(argc, argv);
    TestMainWindow tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_mainwindow.moc"
