// Clerk log-on: the dialog's key filter and enabling, passwords and the first account, opening
// the tables at log-on and what a failure leaves, the clerk accounts window, the support code
// and its dialog, and log-on and log-off through the main window.
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"

#include "shell/BR_Main.h"
#include "shell/Clerk.h"
#include "shell/ClerkAccounts.h"
#include "shell/ClerksDlg.h"
#include "shell/Logon.h"
#include "shell/Password.h"
#include "shell/QelRegistry.h"
#include "shell/SupportCode.h"
#include "store/DM1.h"
#include "store/TableFiles.h"
#include "toolkit/QtMessageBoxes.h"
#include "toolkit/core/Error.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cerrno>

using namespace brl;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;

namespace {

QString accountsFile(const TestFolder& folder) {
    return folder.dirs().AppDir + QStringLiteral("BRClerks.db");
}

// Runs `fill` on the next modal dialog of type D once it is shown. Polls with timers, so the
// dialog's own event loop keeps running underneath.
template <class D>
void whenShown(std::function<void(D*)> fill, int tries = 500) {
    QTimer::singleShot(10, [fill, tries] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            fill(dialog);
            return;
        }
        if (tries > 0)
            whenShown<D>(fill, tries - 1);
    });
}

} // namespace

class TestLogon : public QObject {
    Q_OBJECT

private slots:
    void init() { setClerkId(QString()); }

    void keyFilterAndEnabling();
    void passwordsDecide_data();
    void passwordsDecide();
    void firstLogOnCreatesTheFirstAccount();
    void accountsKeepOnlyHashes();

    void openingTablesAtLogOn();
    void failedCreationLogsNobodyOn();
    void missingTablesNeedTheClerksYes();
    void creatingMissingTablesDefaultsToNo();
    void damagedTableIsNamedAtLogOn();
    void damagedTableLogsNobodyOn();

    void clerksWindowAddsResetsRemoves();

    void dailySupportCode_data();
    void dailySupportCode();
    void supportCodeChangesEveryDay();
    void supportCodeConstantsFromSettings();
    void supportPasswordDialog();

    void mainWindowLogOnAndLogOff();
};

void TestLogon::keyFilterAndEnabling() {
    TestFolder folder;
    TClerkAccounts accounts(accountsFile(folder));
    accounts.addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    TLoginForm form(accounts);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("User Logon"));
    QVERIFY(!form.confirmEdit()->isVisible());
    QLineEdit* id = form.userIdEdit();
    QTest::keyClicks(id, QStringLiteral("a- b.c#&"));
    QCOMPARE(id->text(), QStringLiteral("ABC#&"));
    id->clear();
    QTest::keyClicks(id, QStringLiteral("a"));
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("x"));
    QVERIFY(!form.logonButton()->isEnabled());
    QVERIFY(form.cancelButton()->isDefault());
    QTest::keyClicks(id, QStringLiteral("n"));
    QVERIFY(form.logonButton()->isEnabled());
    QVERIFY(form.logonButton()->isDefault());
    QVERIFY(!form.cancelButton()->isDefault());
    QTest::keyClicks(id, QStringLiteral("nabcdefgh"));
    QCOMPARE(id->text(), QStringLiteral("ANNABCDE"));
    QVERIFY(form.logonButton()->isEnabled());
    form.passwordEdit()->clear();
    QVERIFY(!form.logonButton()->isEnabled());
    // Escape cancels.
    QTest::keyClick(&form, Qt::Key_Escape);
    QCOMPARE(form.result(), int(QDialog::Rejected));
}

void TestLogon::passwordsDecide_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right") << "anna" << "secret1" << true;
    QTest::newRow("wrong password") << "anna" << "secret2" << false;
    QTest::newRow("password of another clerk") << "anna" << "other22" << false;
    QTest::newRow("unknown id") << "zed" << "secret1" << false;
}

void TestLogon::passwordsDecide() {
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TClerkAccounts accounts(accountsFile(folder));
    accounts.addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    accounts.addClerk(QStringLiteral("BOB"), QStringLiteral("other22"));
    TLoginForm form(accounts);
    form.show();
    QTest::keyClicks(form.userIdEdit(), id);
    QTest::keyClicks(form.passwordEdit(), password);
    QTest::mouseClick(form.logonButton(), Qt::LeftButton);
    QCOMPARE(form.result() == QDialog::Accepted, accepted);
    if (accepted) {
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(form.userId(), id.toUpper());
    } else {
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Invalid user ID or password.")});
        QVERIFY(form.isVisible());
        QCOMPARE(form.passwordEdit()->text(), QString());
        QCOMPARE(accounts.clerkIds(), QStringList({"ANNA", "BOB"}));
    }
    QCOMPARE(ClerkId(), QString()); // the dialog alone logs nobody on
}

void TestLogon::firstLogOnCreatesTheFirstAccount() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TClerkAccounts accounts(accountsFile(folder));
    TLoginForm form(accounts);
    form.show();
    QVERIFY(form.creatingFirstAccount());
    QVERIFY(form.confirmEdit()->isVisible());
    QTest::keyClicks(form.userIdEdit(), QStringLiteral("kim"));
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("first-pass"));
    QVERIFY(!form.logonButton()->isEnabled()); // the second typing is missing
    QTest::keyClicks(form.confirmEdit(), QStringLiteral("first-pasx"));
    QTest::mouseClick(form.logonButton(), Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The two passwords do not match.")});
    QVERIFY(accounts.isEmpty());
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("short"));
    QTest::keyClicks(form.confirmEdit(), QStringLiteral("short"));
    QTest::mouseClick(form.logonButton(), Qt::LeftButton);
    QCOMPARE(boxes.texts().last(), QStringLiteral("A password has at least 6 characters."));
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("first-pass"));
    QTest::keyClicks(form.confirmEdit(), QStringLiteral("first-pass"));
    QTest::mouseClick(form.logonButton(), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(accounts.clerkIds(), QStringList{QStringLiteral("KIM")});
    QVERIFY(accounts.verify(QStringLiteral("KIM"), QStringLiteral("first-pass")));
    // From now on the dialog asks the password once.
    TLoginForm next(accounts);
    QVERIFY(!next.creatingFirstAccount());
}

void TestLogon::accountsKeepOnlyHashes() {
    TestFolder folder;
    TClerkAccounts accounts(accountsFile(folder));
    accounts.addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    QVERIFY_THROWS_EXCEPTION(Error, accounts.addClerk(QStringLiteral("ANNA"),
                                                       QStringLiteral("another1")));
    QVERIFY_THROWS_EXCEPTION(Error, accounts.addClerk(QStringLiteral("A-B"),
                                                       QStringLiteral("another1")));
    QVERIFY_THROWS_EXCEPTION(Error, accounts.resetPassword(QStringLiteral("NOBODY"),
                                                            QStringLiteral("another1")));
    {
        SQLite::Database db(accountsFile(folder).toStdString());
        SQLite::Statement q(db, "SELECT ClerkId, PasswordHash FROM Clerks");
        QVERIFY(q.executeStep());
        const QString hash = QString::fromStdString(q.getColumn(1).getString());
        QVERIFY2(hash.startsWith(QStringLiteral("$argon2id$")), qPrintable(hash));
        QVERIFY(!hash.contains(QStringLiteral("secret1")));
    }
    QVERIFY(!folder.readFile(QStringLiteral("app/BRClerks.db")).contains("secret1"));
    accounts.resetPassword(QStringLiteral("ANNA"), QStringLiteral("changed1"));
    QVERIFY(!accounts.verify(QStringLiteral("ANNA"), QStringLiteral("secret1")));
    QVERIFY(accounts.verify(QStringLiteral("ANNA"), QStringLiteral("changed1")));
    QVERIFY(!accounts.verify(QStringLiteral("ANNA"), QString()));
    // A missing or damaged file refuses everybody without an error.
    QVERIFY(!TClerkAccounts(folder.path(QStringLiteral("none.db")))
                 .verify(QStringLiteral("ANNA"), QStringLiteral("changed1")));
    folder.writeFile(QStringLiteral("bad.db"), QByteArray(2048, 'z'));
    QVERIFY(!TClerkAccounts(folder.path(QStringLiteral("bad.db")))
                 .verify(QStringLiteral("ANNA"), QStringLiteral("changed1")));
}

void TestLogon::openingTablesAtLogOn() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QCOMPARE(OpenTablesFor(QStringLiteral("ANNA"), dm), LogOnResult::LoggedOn);
    QCOMPARE(ClerkId(), QStringLiteral("ANNA"));
    QVERIFY(dm.profileTablesOpen() && dm.inventoryTablesOpen());
    QVERIFY(boxes.texts().isEmpty());
    RunLogOff(dm);
    QVERIFY(!dm.isOpen(QStringLiteral("BRAgency")) && !dm.isOpen(QStringLiteral("IvOrders")));
}

void TestLogon::failedCreationLogsNobodyOn() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    const FileCalls real = fileCalls();
    const InstallFileCalls failing({{}, [&](const QByteArray& from, const QByteArray& to) {
        return to.endsWith("IvGroups.db") ? EIO : real.moveNoReplace(from, to);
    }});
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QCOMPARE(OpenTablesFor(QStringLiteral("ANNA"), dm), LogOnResult::TablesFailed);
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error),
             QStringList{QStringLiteral("Error Opening Data Tables")});
    QCOMPARE(ClerkId(), QString());
    QVERIFY_THROWS_EXCEPTION(Error, dm.db());
    QVERIFY(folder.readFile(QStringLiteral("app/LOGS/Error.log")).contains("IvGroups.db"));
}

void TestLogon::missingTablesNeedTheClerksYes() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    {
        TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
        QCOMPARE(OpenTablesFor(QStringLiteral("ANNA"), dm), LogOnResult::LoggedOn);
        DealerRow dealer;
        dealer.Name = QStringLiteral("KEPT MOTORS");
        dm.postDealer(dealer);
        RunLogOff(dm);
    }
    QVERIFY(boxes.texts().isEmpty()); // a new installation is made without a word
    // The inventory folder found empty: a drive not connected.
    QVERIFY(QDir(folder.dirs().TablesDir).removeRecursively());
    QVERIFY(QDir().mkpath(folder.dirs().TablesDir));
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    boxes.answer(Answer::No);
    QCOMPARE(OpenTablesFor(QStringLiteral("ANNA"), dm), LogOnResult::TablesMissing);
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().front().kind, ScriptedMessageBoxes::Kind::YesNo);
    const QString question = boxes.texts().front();
    for (const char* file : {"IvTplate.db", "IvMaster.db", "IvGroups.db", "IvDetail.db",
                             "SpDetail.db", "IvHistry.db", "IvOrders.db"})
        QVERIFY2(question.contains(QDir::toNativeSeparators(folder.dirs().TablesDir) +
                                   QLatin1String(file)),
                 qPrintable(question));
    QVERIFY(question.contains(QStringLiteral("backup")));
    QVERIFY(!question.contains(QStringLiteral("BRDealer.db")));
    QCOMPARE(ClerkId(), QString());
    QVERIFY_THROWS_EXCEPTION(Error, dm.db());
    QVERIFY(QDir(folder.dirs().TablesDir).isEmpty());
    QByteArray log = folder.readFile(QStringLiteral("app/LOGS/Error.log"));
    QVERIFY2(log.contains("IvDetail.db") && log.contains("not created"), log.constData());

    // The clerk's Yes makes them empty; the profile data stays.
    boxes.answer(Answer::Yes);
    QCOMPARE(OpenTablesFor(QStringLiteral("ANNA"), dm), LogOnResult::LoggedOn);
    QCOMPARE(dm.createdFiles().size(), 7);
    QCOMPARE(dm.dealers().size(), 1);
    log = folder.readFile(QStringLiteral("app/LOGS/Error.log"));
    QVERIFY(log.contains("created empty at the clerk's request"));
}

void TestLogon::creatingMissingTablesDefaultsToNo() {
    // On screen, Enter on the question keeps the files missing.
    QMessageBox::StandardButton offered = QMessageBox::NoButton;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        offered = box->standardButton(box->defaultButton());
        QTest::keyClick(box, Qt::Key_Return);
    });
    QVERIFY(!QtMessageBoxes().yesNoDefaultNo(QStringLiteral("Create the missing table files?")));
    QCOMPARE(offered, QMessageBox::No);
}

void TestLogon::damagedTableIsNamedAtLogOn() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    const QString items = folder.dirs().TablesDir + QStringLiteral("IvDetail.db");
    {
        TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
        QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
        SQLite::Statement item(dm.db(), "INSERT INTO IvDetail (IvSerial) VALUES (?)");
        dm.db().exec("BEGIN");
        for (int i = 0; i < 20000; ++i) {
            item.bind(1, QString::number(1000000 + i).toStdString());
            item.exec();
            item.reset();
        }
        dm.db().exec("COMMIT");
    }
    {
        QFile file(items);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(200 * 4096));
        file.write(QByteArray(64 * 1024, '\x5a'));
    }
    QVERIFY(QFile::remove(folder.dirs().AppDir + QLatin1String(TableFiles::CheckStateFile)));
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    // The clerk is logged on, to reach Table Maintenance, and told which file is damaged.
    QCOMPARE(OpenTablesFor(QStringLiteral("ANNA"), dm), LogOnResult::LoggedOn);
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Warning).size(), 1);
    const QString warning = boxes.texts().front();
    QVERIFY2(warning.contains(QDir::toNativeSeparators(items)) &&
                 warning.contains(QStringLiteral("Maintenance > Table Maintenance")),
             qPrintable(warning));
    QVERIFY(folder.readFile(QStringLiteral("app/LOGS/Error.log")).contains("IvDetail.db"));
}

void TestLogon::damagedTableLogsNobodyOn() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QCOMPARE(OpenTablesFor(QStringLiteral("ANNA"), dm), LogOnResult::LoggedOn);
    RunLogOff(dm);
    setClerkId(QString());
    folder.writeFile(QStringLiteral("app/TABLES/IvDetail.db"), QByteArray(4096, 'x'));
    QVERIFY_THROWS_EXCEPTION(Error, OpenTablesFor(QStringLiteral("ANNA"), dm));
    QCOMPARE(ClerkId(), QString());
    QVERIFY(!dm.isOpen(QStringLiteral("BRAgency")));
    QVERIFY(!dm.isOpen(QStringLiteral("IvTplate")));
    QVERIFY(boxes.texts().isEmpty()); // the unexpected-error handler shows it
}

void TestLogon::clerksWindowAddsResetsRemoves() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TClerkAccounts accounts(accountsFile(folder));
    accounts.addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    TfrmClerks window(accounts);
    window.show();
    QCOMPARE(window.list()->count(), 1);

    QString typedPassword = QStringLiteral("bobpass1");
    window.runAccountDialog = [&](TClerkAccountDlg& dialog) {
        dialog.show();
        if (dialog.userIdEdit()->text().isEmpty())
            QTest::keyClicks(dialog.userIdEdit(), QStringLiteral("bob"));
        QTest::keyClicks(dialog.passwordEdit(), typedPassword);
        QTest::keyClicks(dialog.confirmEdit(), typedPassword);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        return dialog.result();
    };
    QTest::mouseClick(window.addButton(), Qt::LeftButton);
    QCOMPARE(accounts.clerkIds(), QStringList({"ANNA", "BOB"}));
    QCOMPARE(window.list()->currentItem()->text(), QStringLiteral("BOB"));
    QVERIFY(accounts.verify(QStringLiteral("BOB"), QStringLiteral("bobpass1")));

    typedPassword = QStringLiteral("bobpass2");
    QTest::mouseClick(window.resetButton(), Qt::LeftButton);
    QVERIFY(accounts.verify(QStringLiteral("BOB"), QStringLiteral("bobpass2")));
    QVERIFY(!accounts.verify(QStringLiteral("BOB"), QStringLiteral("bobpass1")));

    boxes.answer(Answer::No);
    QTest::mouseClick(window.removeButton(), Qt::LeftButton);
    QCOMPARE(accounts.clerkIds().size(), 2);
    boxes.answer(Answer::Yes);
    QTest::mouseClick(window.removeButton(), Qt::LeftButton);
    QCOMPARE(accounts.clerkIds(), QStringList{QStringLiteral("ANNA")});
    QTest::mouseClick(window.removeButton(), Qt::LeftButton);
    QCOMPARE(boxes.texts().last(), QStringLiteral("The last clerk account cannot be removed."));
    QCOMPARE(accounts.clerkIds(), QStringList{QStringLiteral("ANNA")});
}

void TestLogon::dailySupportCode_data() {
    // The worked examples of the README's maintenance section, default constants.
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("code");
    QTest::newRow("service id, March 15") << QDate(2024, 3, 15) << "KELP" << 8200;
    QTest::newRow("clerk, March 15") << QDate(2024, 3, 15) << "ANNA" << 8723;
    QTest::newRow("service id, December 31") << QDate(2023, 12, 31) << "KELP" << 4603;
    QTest::newRow("clerk, December 31") << QDate(2023, 12, 31) << "QEL" << 6641;
    QTest::newRow("year does not count") << QDate(1999, 3, 15) << "ANNA" << 8723;
}

void TestLogon::dailySupportCode() {
    QFETCH(QDate, date);
    QFETCH(QString, id);
    QFETCH(int, code);
    QCOMPARE(DailySupportCode(date, id, SupportConstants()), code);
}

void TestLogon::supportCodeChangesEveryDay() {
    QSet<int> kelp, clerk;
    for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1)) {
        kelp << DailySupportCode(d, QStringLiteral("KELP"), SupportConstants());
        clerk << DailySupportCode(d, QStringLiteral("ANNA"), SupportConstants());
        QVERIFY(DailySupportCode(d, QStringLiteral("ANNA"), SupportConstants()) <= 9999);
    }
    QCOMPARE(kelp.size(), 366);
    QCOMPARE(clerk.size(), 366);
}

void TestLogon::supportCodeConstantsFromSettings() {
    TestFolder folder;
    const TQelRegistry registry(machineSettingsFile());
    QCOMPARE(SupportConstants::read(registry).clerkFactor, SupportConstants().clerkFactor);
    const QString key = QLatin1String(SupportKeyPath);
    registry.WriteSetting(QStringLiteral("ClerkFactor"), 7, key, SettingKind::Integer);
    registry.WriteSetting(QStringLiteral("ClerkAddend"), 1, key, SettingKind::Integer);
    registry.WriteSetting(QStringLiteral("KelpFactor"), 20, key, SettingKind::Integer);
    const SupportConstants read = SupportConstants::read(registry);
    QCOMPARE(DailySupportCode(QDate(2024, 3, 15), QStringLiteral("ANNA"), read), 1736);
    // A factor that would repeat codes falls back to the default.
    QCOMPARE(read.kelpFactor, SupportConstants().kelpFactor);
}

void TestLogon::supportPasswordDialog() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    setClerkId(QStringLiteral("ANNA"));
    const QDate day(2024, 3, 15);
    TPasswordDlg dialog{SupportConstants()};
    dialog.setToday(day);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Password Entry"));
    QCOMPARE(dialog.userIdEdit()->text(), QStringLiteral("ANNA"));
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.passwordEdit()->setFocus();
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("87a3"));
    QVERIFY(dialog.okButton()->isEnabled() && dialog.okButton()->isDefault());
    // Enter moves on instead of pressing OK.
    QTest::keyClick(dialog.passwordEdit(), Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QVERIFY(boxes.texts().isEmpty());
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral(
                                "Invalid password, please contact Qel Customer Support.")});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.passwordEdit()->text(), QString());
    // The code of another clerk id, typed with that id: that id becomes the clerk.
    dialog.userIdEdit()->clear();
    QTest::keyClicks(dialog.userIdEdit(), QStringLiteral("kelp"));
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("8200"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(ClerkId(), QStringLiteral("KELP"));
    QCOMPARE(boxes.texts().size(), 1);
}

void TestLogon::mainWindowLogOnAndLogOff() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TClerkAccounts(TClerkAccounts::defaultFile())
        .addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    TMain main;
    QVERIFY(main.initialise());
    // The first activation opens the log-on dialog by itself; cancel it.
    bool cancelled = false;
    whenShown<TLoginForm>([&](TLoginForm* form) {
        cancelled = true;
        form->reject();
    });
    main.show();
    QApplication::setActiveWindow(&main);
    QTRY_VERIFY(cancelled);
    QCOMPARE(main.panelText(1), QStringLiteral("Press F12 key to log in"));
    QCOMPARE(ClerkId(), QString());
    QVERIFY_THROWS_EXCEPTION(Error, main.DM1().db());

    whenShown<TLoginForm>([](TLoginForm* form) {
        QTest::keyClicks(form->userIdEdit(), QStringLiteral("anna"));
        QTest::keyClicks(form->passwordEdit(), QStringLiteral("secret1"));
        QTest::mouseClick(form->logonButton(), Qt::LeftButton);
    });
    main.LogOn();
    QCOMPARE(ClerkId(), QStringLiteral("ANNA"));
    QCOMPARE(main.panelText(0), QStringLiteral("ANNA"));
    QCOMPARE(main.panelText(1), QStringLiteral("Press F11 key to log out"));
    QVERIFY(main.DM1().profileTablesOpen() && main.DM1().inventoryTablesOpen());
    QVERIFY(QFileInfo::exists(folder.dirs().TablesDir + QStringLiteral("IvDetail.db")));

    main.mdiArea()->addSubWindow(new QWidget)->show();
    main.mdiArea()->addSubWindow(new QWidget)->show();
    main.LogOff();
    QVERIFY(main.mdiArea()->subWindowList().isEmpty());
    QCOMPARE(ClerkId(), QString());
    QCOMPARE(main.panelText(0), QString());
    QVERIFY(!main.DM1().isOpen(QStringLiteral("BRAgency")));
    QVERIFY_THROWS_EXCEPTION(Error, main.DM1().db());
}

QTEST_MAIN(TestLogon)
#include "tst_logon.moc"
