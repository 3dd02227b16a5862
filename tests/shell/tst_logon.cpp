// Clerk log-on: the dialog's key filter and enabling, passwords and the first account, opening
// the tables at log-on and what a failure leaves, the clerk accounts window, the support code
// and its dialog, and log-on and log-off through the main window.
#include "PgCluster.h"
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"

#include "shell/core/AccountPlace.h"
#include "shell/core/AttemptGuard.h"
#include "shell/core/DatabaseSetting.h"
#include "shell/BR_Main.h"
#include "shell/core/Clerk.h"
#include "shell/core/ClerkAccounts.h"
#include "shell/ClerksDlg.h"
#include "maintenance/core/ProfileQueries.h"
#include "shell/Logon.h"
#include "shell/Password.h"
#include "shell/core/QelRegistry.h"
#include "shell/core/SupportCode.h"
#include "host/core/HostFiles.h"
#include "store/AppliedFiles.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/TableFiles.h"
#include "toolkit/QtMessageBoxes.h"
#include "toolkit/core/Error.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

using namespace brl;
using brl::test::PgCluster;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;
using brl::test::serverForTests;

namespace {

// The file form of the accounts place, BRClerks.db under AppDir. Tests that open the file
// themselves with SQLite use this and not accountsPlace, because they need a file even when a
// server is present.
QString accountsFile(const TestFolder& folder) {
    return folder.dirs().AppDir + QStringLiteral("BRClerks.db");
}

// Where a test keeps its clerk accounts: the folder's file, or a fresh database of the test
// program's server when it runs on one. Accounts made on the same place stand for two
// workstations (or a reopened program).
QString accountsPlace(const TestFolder& folder) {
    // When the test program runs against a server, each call makes a new database, so no two tests
    // share accounts.
    if (PgCluster* server = serverForTests())
        return server->newDatabase();
    return accountsFile(folder);
}

// A place is taken as a server exactly when it begins with the postgresql scheme; accountsAt and
// the file-permission checks below branch on this.
bool onServer(const QString& place) { return place.startsWith(QLatin1String("postgresql://")); }

// Builds the accounts object for either kind of place. A test that moves time by hand passes
// FakeClock::clock(); the others pass an empty clock.
TClerkAccounts accountsAt(const QString& place, MillisClock clock = {}) {
    if (onServer(place))
        return TClerkAccounts(AccountServer(place, QStringLiteral("test server")), std::move(clock));
    return TClerkAccounts(place, std::move(clock));
}

// A table file of the given name holding one table, with `rows` rows.
void writeTableFile(const QString& fileName, int rows) {
    // OPEN_CREATE makes the file when it is missing. Only the row count matters to the tests, so
    // one column and one repeated value are enough.
    SQLite::Database db(fileName.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE T (Name TEXT)");
    for (int i = 0; i < rows; ++i)
        db.exec("INSERT INTO T VALUES ('row')");
}

// A clock the test moves by hand: the waits after failures pass without sleeping.
struct FakeClock {
    // Tests only ever add to now, so only the differences between readings matter, never the
    // starting value.
    qint64 now = 1'700'000'000'000;
    // The lambda captures this, so the FakeClock must outlive every accounts object, guard or
    // dialog given the clock. A change to now is seen by the very next reading.
    MillisClock clock() {
        return [this] { return now; };
    }
};

// Sorts its copy and takes index size/2. With the three values collected below that is index 1,
// the middle one, so one slow round cannot move the result. The unit is whatever the caller
// passes.
qint64 medianMs(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Runs `fill` on the next modal dialog of type D once it is shown. Polls with timers, so the
// dialog's own event loop keeps running underneath.
template <class D>
void whenShown(std::function<void(D*)> fill, int tries = 500) {
    // Each try waits 10 ms. If the dialog never shows, the polling stops silently after 500 tries,
    // about 5 s, and fill never runs. The test's own checks then fail instead.
    QTimer::singleShot(10, [fill, tries] {
        // activeModalWidget may be a different kind of dialog; the cast then yields null and
        // polling goes on.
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
    // The logged-on clerk id is shared state that outlives each test, and many checks expect it to
    // be empty at the start, so it is cleared before every test function.
    void init() { setClerkId(QString()); }

    void keyFilterAndEnabling();
    void passwordsDecide_data();
    void passwordsDecide();
    void firstLogOnCreatesTheFirstAccount();
    void accountsKeepOnlyHashes();
    void firstAccountNeedsSupportUnlessNewInstallation_data();
    void firstAccountNeedsSupportUnlessNewInstallation();
    void guessingIsBrakedPerId();
    void guessingBrakeInTheDialog();
    void supportCodeGuessingIsBraked();
    void unknownIdCostsAsMuchAsKnown();
    void weakStoredHashIsRefused();

    void openingTablesAtLogOn();
    void logOnFinishesHostFilesCutOff();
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
    void supportConstantsSystemFileFirstAndGarbageReported();
    void supportPasswordDialog();
    void supportDialogWaitsAfterWrongCodes();

    void mainWindowLogOnAndLogOff();
    void unreachableServerIsSaidAndNotReplaced();
};

void TestLogon::keyFilterAndEnabling() {
    TestFolder folder;
    const QString place = accountsPlace(folder);
    TClerkAccounts accounts = accountsAt(place);
    accounts.addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    TLoginForm form(accounts);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("User Logon"));
    QVERIFY(!form.confirmEdit()->isVisible());
    QLineEdit* id = form.userIdEdit();
    // The filter upper-cases letters, drops '-', ' ' and '.', and keeps '#' and '&', so "a- b.c#&"
    // becomes "ABC#&".
    QTest::keyClicks(id, QStringLiteral("a- b.c#&"));
    QCOMPARE(id->text(), QStringLiteral("ABC#&"));
    id->clear();
    QTest::keyClicks(id, QStringLiteral("a"));
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("x"));
    // A one-letter id "A" keeps Log On disabled even with a password, and Cancel stays the
    // default. After one more letter, "AN", Log On is enabled and becomes the default.
    QVERIFY(!form.logonButton()->isEnabled());
    QVERIFY(form.cancelButton()->isDefault());
    QTest::keyClicks(id, QStringLiteral("n"));
    QVERIFY(form.logonButton()->isEnabled());
    QVERIFY(form.logonButton()->isDefault());
    QVERIFY(!form.cancelButton()->isDefault());
    // The id is cut at eight characters: "AN" plus "nabcdefgh" keeps only "NABCDE", giving
    // "ANNABCDE".
    QTest::keyClicks(id, QStringLiteral("nabcdefgh"));
    QCOMPARE(id->text(), QStringLiteral("ANNABCDE"));
    QVERIFY(form.logonButton()->isEnabled());
    // Emptying the password turns Log On off again, so both boxes must be filled.
    form.passwordEdit()->clear();
    QVERIFY(!form.logonButton()->isEnabled());
    // Escape cancels.
    QTest::keyClick(&form, Qt::Key_Escape);
    // Escape rejects the dialog.
    QCOMPARE(form.result(), int(QDialog::Rejected));
}

// Ids are typed in lower case while the accounts are stored upper case, so an accepted row also
// shows that the id is upper-cased before lookup.
void TestLogon::passwordsDecide_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right") << "anna" << "secret1" << true;
    QTest::newRow("wrong password") << "anna" << "secret2" << false;
    // BOB's password typed for ANNA must fail: a password is checked only against its own id.
    QTest::newRow("password of another clerk") << "anna" << "other22" << false;
    QTest::newRow("unknown id") << "zed" << "secret1" << false;
}

void TestLogon::passwordsDecide() {
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    const QString place = accountsPlace(folder);
    TClerkAccounts accounts = accountsAt(place);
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
        // A wrong password, another clerk's password and an unknown id all give the same single
        // text, so the message does not tell which part was wrong.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Invalid user ID or password.")});
        QVERIFY(form.isVisible());
        // After a refusal the dialog stays open with the password box emptied, and the account
        // list is unchanged.
        QCOMPARE(form.passwordEdit()->text(), QString());
        QCOMPARE(accounts.clerkIds(), QStringList({"ANNA", "BOB"}));
    }
    QCOMPARE(ClerkId(), QString()); // the dialog alone logs nobody on
}

// With no accounts the form is in first-account mode, which shows the confirm box and requires
// both typings before Log On is enabled.
void TestLogon::firstLogOnCreatesTheFirstAccount() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    const QString place = accountsPlace(folder);
    TClerkAccounts accounts = accountsAt(place);
    TLoginForm form(accounts);
    form.show();
    QVERIFY(form.creatingFirstAccount());
    QVERIFY(form.confirmEdit()->isVisible());
    QTest::keyClicks(form.userIdEdit(), QStringLiteral("kim"));
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("first-pass"));
    QVERIFY(!form.logonButton()->isEnabled()); // the second typing is missing
    // The typings differ in one character: the form refuses with a box and stores nothing.
    QTest::keyClicks(form.confirmEdit(), QStringLiteral("first-pasx"));
    QTest::mouseClick(form.logonButton(), Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The two passwords do not match.")});
    QVERIFY(accounts.isEmpty());
    // The boxes are typed again from empty, which shows the form cleared them after the mismatch.
    // "short" has five characters, one under the minimum of six.
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("short"));
    QTest::keyClicks(form.confirmEdit(), QStringLiteral("short"));
    QTest::mouseClick(form.logonButton(), Qt::LeftButton);
    QCOMPARE(boxes.texts().last(), QStringLiteral("A password has at least 6 characters."));
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("first-pass"));
    QTest::keyClicks(form.confirmEdit(), QStringLiteral("first-pass"));
    QTest::mouseClick(form.logonButton(), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The new account is stored under the upper-cased id, and its password verifies.
    QCOMPARE(accounts.clerkIds(), QStringList{QStringLiteral("KIM")});
    QVERIFY(accounts.verify(QStringLiteral("KIM"), QStringLiteral("first-pass")));
    // From now on the dialog asks the password once.
    TLoginForm next(accounts);
    // Once an account exists, a new form no longer offers first-account mode.
    QVERIFY(!next.creatingFirstAccount());
}

void TestLogon::accountsKeepOnlyHashes() {
    TestFolder folder;
    TClerkAccounts accounts(accountsFile(folder));
    accounts.addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    // A duplicate id, an id with a character the key filter drops, and a reset of an unknown id
    // each throw.
    QVERIFY_THROWS_EXCEPTION(Error, accounts.addClerk(QStringLiteral("ANNA"),
                                                       QStringLiteral("another1")));
    QVERIFY_THROWS_EXCEPTION(Error, accounts.addClerk(QStringLiteral("A-B"),
                                                       QStringLiteral("another1")));
    QVERIFY_THROWS_EXCEPTION(Error, accounts.resetPassword(QStringLiteral("NOBODY"),
                                                            QStringLiteral("another1")));
    {
        // Reads the stored row directly: the column holds an Argon2id encoded string in which the
        // password text does not appear.
        SQLite::Database db(accountsFile(folder).toStdString());
        SQLite::Statement q(db, "SELECT ClerkId, PasswordHash FROM Clerks");
        QVERIFY(q.executeStep());
        const QString hash = QString::fromStdString(q.getColumn(1).getString());
        QVERIFY2(hash.startsWith(QStringLiteral("$argon2id$")), qPrintable(hash));
        QVERIFY(!hash.contains(QStringLiteral("secret1")));
    }
    // Checks the raw bytes of the whole file as well, not only the column value.
    QVERIFY(!folder.readFile(QStringLiteral("app/BRClerks.db")).contains("secret1"));
    accounts.resetPassword(QStringLiteral("ANNA"), QStringLiteral("changed1"));
    QVERIFY(!accounts.verify(QStringLiteral("ANNA"), QStringLiteral("secret1")));
    QVERIFY(accounts.verify(QStringLiteral("ANNA"), QStringLiteral("changed1")));
    // An empty password is refused even for an existing id.
    QVERIFY(!accounts.verify(QStringLiteral("ANNA"), QString()));
    // A missing or damaged file refuses everybody without an error.
    QVERIFY(!TClerkAccounts(folder.path(QStringLiteral("none.db")))
                 .verify(QStringLiteral("ANNA"), QStringLiteral("changed1")));
    // 2048 bytes of one letter are not a SQLite database. verify still returns false instead of
    // throwing.
    folder.writeFile(QStringLiteral("bad.db"), QByteArray(2048, 'z'));
    QVERIFY(!TClerkAccounts(folder.path(QStringLiteral("bad.db")))
                 .verify(QStringLiteral("ANNA"), QStringLiteral("changed1")));
}

void TestLogon::firstAccountNeedsSupportUnlessNewInstallation_data() {
    // Sentinels: "none" means no accounts file is written, an empty array means an empty file. For
    // dealerRows, -1 means no dealer file and -2 means a file of garbage bytes.
    QTest::addColumn<QByteArray>("accounts"); // "none" for no accounts file
    QTest::addColumn<int>("dealerRows");      // -1 for no dealer table file
    QTest::addColumn<bool>("needsSupport");
    // Only a missing accounts file with no dealer data (no file or zero rows) counts as a new
    // installation. Every other row needs the support password before a first account can be made.
    QTest::newRow("new installation") << QByteArray("none") << -1 << false;
    QTest::newRow("new installation, empty table files") << QByteArray("none") << 0 << false;
    QTest::newRow("emptied accounts file, data") << QByteArray("") << 3 << true;
    QTest::newRow("lost accounts file, data") << QByteArray("none") << 1 << true;
    // An emptied accounts file needs support even with no data: the file's existence alone rules
    // out a new installation.
    QTest::newRow("emptied accounts file, no data") << QByteArray("") << 0 << true;
    QTest::newRow("damaged table file") << QByteArray("none") << -2 << true;
}

void TestLogon::firstAccountNeedsSupportUnlessNewInstallation() {
    QFETCH(QByteArray, accounts);
    QFETCH(int, dealerRows);
    QFETCH(bool, needsSupport);
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    if (accounts != "none")
        folder.writeFile(QStringLiteral("app/BRClerks.db"), accounts);
    // Every row has an empty inventory table file, so such a file alone does not count as data.
    writeTableFile(folder.dirs().TablesDir + QStringLiteral("IvTplate.db"), 0);
    if (dealerRows >= 0)
        writeTableFile(folder.dirs().AppDir + QStringLiteral("BRDealer.db"), dealerRows);
    // For -2 the table-file step above is skipped and only garbage is written, so the dealer file
    // cannot be opened.
    if (dealerRows == -2)
        folder.writeFile(QStringLiteral("app/BRDealer.db"), QByteArray(4096, 'x'));
    // The dealer file is snapshotted (empty when missing) to prove that neither showing the form
    // nor creating the account touches it.
    const QByteArray dealerBefore = folder.readFile(QStringLiteral("app/BRDealer.db"));

    TClerkAccounts clerkAccounts(accountsFile(folder));
    TLoginForm form(clerkAccounts);
    QStringList asked;
    bool grant = false;
    // Replaces the real support dialog with a stub that records the purpose asked for and answers
    // with grant.
    form.askSupportPassword = [&](QWidget*, const QString& purpose) {
        asked << purpose;
        return grant;
    };
    form.show();
    QVERIFY(form.creatingFirstAccount());
    // Showing the dialog writes nothing: no accounts file made, no table touched.
    QCOMPARE(QFileInfo::exists(accountsFile(folder)), accounts != "none");
    // An existing empty accounts file is still empty after show, so showing the form writes
    // nothing to it.
    if (accounts != "none")
        QCOMPARE(QFileInfo(accountsFile(folder)).size(), 0);
    QCOMPARE(folder.readFile(QStringLiteral("app/BRDealer.db")), dealerBefore);
    // The attempts file BRLogon.db is not made just by showing the form either.
    QVERIFY(!QFileInfo::exists(folder.dirs().AppDir + QStringLiteral("BRLogon.db")));

    QCOMPARE(form.needsSupportPassword(), needsSupport);
    QCOMPARE(form.supportButton()->isVisible(), needsSupport);
    // While support is needed, the id and confirm boxes are disabled and the support button is
    // shown.
    QCOMPARE(form.userIdEdit()->isEnabled(), !needsSupport);
    QCOMPARE(form.confirmEdit()->isEnabled(), !needsSupport);
    if (needsSupport) {
        // Typing is refused and a refused support password changes nothing.
        QTest::keyClicks(form.userIdEdit(), QStringLiteral("eve"));
        // Typing into the disabled id box leaves it empty.
        QCOMPARE(form.userIdEdit()->text(), QString());
        QVERIFY(form.supportButton()->isDefault() && !form.cancelButton()->isDefault());
        // With grant false, the support button, as the default, is pressed by Enter; the form asks
        // once for "First Account" and stays locked.
        QTest::keyClick(&form, Qt::Key_Return); // Enter asks for the support password
        QCOMPARE(asked, QStringList{QStringLiteral("First Account")});
        QVERIFY(form.needsSupportPassword());
        QVERIFY(!form.userIdEdit()->isEnabled());
        grant = true;
        // With grant true the lock is lifted: the boxes are enabled and the support button is
        // hidden.
        QTest::mouseClick(form.supportButton(), Qt::LeftButton);
        QVERIFY(!form.needsSupportPassword());
        QVERIFY(form.userIdEdit()->isEnabled() && !form.supportButton()->isVisible());
    }
    QTest::keyClicks(form.userIdEdit(), QStringLiteral("kim"));
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("first-pass"));
    QTest::keyClicks(form.confirmEdit(), QStringLiteral("first-pass"));
    QTest::mouseClick(form.logonButton(), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(clerkAccounts.clerkIds(), QStringList{QStringLiteral("KIM")});
    // Making the first account leaves the dealer file byte for byte as it was.
    QCOMPARE(folder.readFile(QStringLiteral("app/BRDealer.db")), dealerBefore);
    // Creating the first account is recorded in the security log.
    QVERIFY(folder.readFile(QStringLiteral("app/LOGS/Security.log"))
                .contains("First account created"));
    // Once an account exists no second "first" one can be made.
    QVERIFY_THROWS_EXCEPTION(Error, clerkAccounts.addFirstClerk(QStringLiteral("EVE"),
                                                                 QStringLiteral("eve-pass")));
}

// Failures 0 to 2 cost nothing. From the third failure the wait doubles: 3 gives 1000 ms, 4 gives
// 2000 ms, 7 gives 1000·2⁴ = 16000 ms. At 8, where doubling would reach 32000 ms, the wait is
// capped at 30000 ms.
void TestLogon::guessingIsBrakedPerId() {
    QCOMPARE(WaitAfterFailures(0).count(), 0);
    QCOMPARE(WaitAfterFailures(2).count(), 0);
    QCOMPARE(WaitAfterFailures(3).count(), 1000);
    QCOMPARE(WaitAfterFailures(4).count(), 2000);
    QCOMPARE(WaitAfterFailures(7).count(), 16000);
    QCOMPARE(WaitAfterFailures(8).count(), 30000);
    QCOMPARE(WaitAfterFailures(40).count(), 30000);
    // A huge failure count still gives the cap instead of an overflowed or negative wait.
    QCOMPARE(WaitAfterFailures(100000).count(), 30000);

    TestFolder folder;
    FakeClock time;
    const QString place = accountsPlace(folder);
    TClerkAccounts accounts = accountsAt(place, time.clock());
    accounts.addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    accounts.addClerk(QStringLiteral("BOB"), QStringLiteral("other22"));
    using Outcome = TClerkAccounts::Outcome;
    // Wrong passwords as fast as the brake lets them through, past the longest wait.
    int tried = 0;
    // Only Refused attempts count toward the eight. A MustWait answer is met by moving the fake
    // clock by exactly the wait it names, so the loop never stalls and ends after eight checked
    // failures.
    while (tried < 8) {
        const auto attempt = accounts.logOn(QStringLiteral("anna"), QStringLiteral("guess"));
        if (attempt.outcome == Outcome::MustWait) {
            QVERIFY(attempt.wait.count() > 0 && attempt.wait <= LongestWait);
            time.now += attempt.wait.count();
            continue;
        }
        QCOMPARE(attempt.outcome, Outcome::Refused);
        ++tried;
    }
    // The right password straight after is refused unchecked, also by a fresh instance (as
    // after closing and reopening the dialog or the program).
    TClerkAccounts reopened = accountsAt(place, time.clock());
    // A new instance on the same place sees the stored count of eight failures and owes the full
    // 30000 ms, so closing and reopening does not reset the brake.
    QCOMPARE(reopened.waitBeforeLogOn(QStringLiteral("ANNA")), LongestWait);
    // A MustWait answer is given before the password is checked, so even the right password gets
    // it.
    QCOMPARE(reopened.logOn(QStringLiteral("ANNA"), QStringLiteral("secret1")).outcome,
             Outcome::MustWait);
    // Other ids are not held up.
    QCOMPARE(reopened.logOn(QStringLiteral("BOB"), QStringLiteral("other22")).outcome,
             Outcome::Accepted);
    // The wait runs from the eighth failure, when now was last set. One millisecond short still
    // waits, and exactly 30000 ms later the right password is accepted.
    time.now += LongestWait.count() - 1;
    QCOMPARE(reopened.logOn(QStringLiteral("ANNA"), QStringLiteral("secret1")).outcome,
             Outcome::MustWait);
    time.now += 1;
    QCOMPARE(reopened.logOn(QStringLiteral("ANNA"), QStringLiteral("secret1")).outcome,
             Outcome::Accepted);
    // A success clears the count: three free attempts again.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(reopened.logOn(QStringLiteral("ANNA"), QStringLiteral("x")).wait.count(), 0);
    // Success reset the count: two wrong passwords report no wait, and the third reports 1000 ms,
    // the wait owed after three failures.
    QCOMPARE(reopened.logOn(QStringLiteral("ANNA"), QStringLiteral("x")).wait.count(), 1000);

    const QByteArray log = folder.readFile(QStringLiteral("app/LOGS/Security.log"));
    // 8 failures in the loop plus 3 after the success make 11. MustWait answers are not logged as
    // failures.
    QCOMPARE(log.count("Log-on failed"), 11);
    QVERIFY(log.contains("Log-on: user ID \"ANNA\""));
    QVERIFY(log.contains("Log-on: user ID \"BOB\""));
    // Ids are logged; passwords, right or wrong, never are.
    QVERIFY(!log.contains("secret1") && !log.contains("guess") && !log.contains("other22"));
    // A server place keeps attempts in its database, so there is no local file to check.
    if (onServer(place))
        return;
    // The attempts file is the owner's alone.
    const auto perms = QFileInfo(folder.dirs().AppDir + QStringLiteral("BRLogon.db")).permissions();
    // Neither group nor others may read or write the attempts file.
    QCOMPARE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

void TestLogon::guessingBrakeInTheDialog() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    FakeClock time;
    const QString place = accountsPlace(folder);
    TClerkAccounts accounts = accountsAt(place, time.clock());
    accounts.addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    {
        TLoginForm form(accounts);
        form.show();
        QTest::keyClicks(form.userIdEdit(), QStringLiteral("anna"));
        for (int i = 0; i < 3; ++i) {
            // After each refusal the password box is emptied, so Log On may be off until the next
            // typing.
            QVERIFY(form.logonButton()->isEnabled() || form.passwordEdit()->text().isEmpty());
            QTest::keyClicks(form.passwordEdit(), QStringLiteral("wrong"));
            QTest::mouseClick(form.logonButton(), Qt::LeftButton);
        }
        // Each of the three refusals shows one box. After the third, 1000 ms are owed, so the
        // right password cannot be submitted and the status line names the wait.
        QCOMPARE(boxes.texts().size(), 3);
        QTest::keyClicks(form.passwordEdit(), QStringLiteral("secret1"));
        QVERIFY(!form.logonButton()->isEnabled());
        QCOMPARE(form.statusLine()->text(), QStringLiteral("Too many failed attempts: wait 1 s"));
        QVERIFY(form.isVisible());
    }
    // Reopened, the same id still waits; the dialog keeps running while it does.
    TLoginForm form(accounts);
    form.show();
    // A new form on the same accounts still sees the owed second for ANNA.
    QTest::keyClicks(form.userIdEdit(), QStringLiteral("anna"));
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("secret1"));
    QVERIFY(!form.logonButton()->isEnabled());
    // Clicking the disabled button does nothing and the dialog stays open.
    QTest::mouseClick(form.logonButton(), Qt::LeftButton);
    QVERIFY(form.isVisible());
    time.now += 1000;
    // The fake clock is moved by hand, but the dialog notices it on its own real timer, so the
    // check polls for up to 2 s of real time.
    QTRY_VERIFY_WITH_TIMEOUT(form.logonButton()->isEnabled(), 2000);
    QCOMPARE(form.statusLine()->text(), QStringLiteral("Enter your user logon ID"));
    QTest::mouseClick(form.logonButton(), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The accepted log-on adds no box.
    QCOMPARE(boxes.texts().size(), 3);
}

void TestLogon::supportCodeGuessingIsBraked() {
    TestFolder folder;
    FakeClock time;
    // The guard keeps its counts in its default file and reads the fake clock. Support-code
    // failures are counted under one subject, not per id.
    TAttemptGuard guard(TAttemptGuard::defaultFile(), time.clock());
    // On this date the right code for KELP is 8200, as in the worked examples of
    // dailySupportCode_data.
    const QDate day(2024, 3, 15);
    const auto attempt = [&](const QString& id, const QString& code) {
        return TrySupportCode(guard, SupportConstants(), day, QStringLiteral("ANNA"), id, code,
                              QStringLiteral("Update Detail"));
    };
    // Guessing the whole range now takes days instead of milliseconds.
    qint64 spent = 0;
    // Codes 0 to 39 never include 8200, so all forty are refused. The clock is moved for every
    // wait but the last, so the last failure's wait is still owed.
    for (int code = 0; code < 40; ++code) {
        const SupportAttempt a = attempt(QStringLiteral("ANNA"), QString::number(code));
        QCOMPARE(a.outcome, SupportOutcome::Refused);
        spent += a.wait.count();
        if (code < 39)
            time.now += a.wait.count();
    }
    // 30 × 30000 ms = 900000 ms, the sum of thirty longest waits.
    QVERIFY(spent > 30 * 30'000);
    // The right code, under any id, is refused unchecked until the wait is over.
    QCOMPARE(attempt(QStringLiteral("KELP"), QStringLiteral("8200")).outcome,
             SupportOutcome::MustWait);
    time.now += LongestWait.count();
    QCOMPARE(attempt(QStringLiteral("KELP"), QStringLiteral("8200")).outcome,
             SupportOutcome::Accepted);
    // The accepted code clears the subject's failure count.
    QCOMPARE(guard.failures(QLatin1String(SupportCodeSubject)), 0);
    const QByteArray log = folder.readFile(QStringLiteral("app/LOGS/Security.log"));
    QVERIFY(log.contains("Support password accepted: clerk \"ANNA\", support user ID \"KELP\", "
                         "for \"Update Detail\""));
    QCOMPARE(log.count("Support password failed"), 40);
    // The log names clerk, support id and purpose for each attempt, but never a code.
    QVERIFY(!log.contains("8200"));
}

// An unknown id must cost as much work as a known one, so timing cannot tell which ids exist.
void TestLogon::unknownIdCostsAsMuchAsKnown() {
    TestFolder folder;
    const QString place = accountsPlace(folder);
    TClerkAccounts accounts = accountsAt(place);
    accounts.addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    // Processor time of this thread, not the wall clock: other test programs running beside
    // this one must not make two equal costs look different.
    const auto threadMicros = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        // Seconds to microseconds, plus nanoseconds divided by 1000.
        return qint64(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
    };
    QList<qint64> known, unknown;
    for (int i = 0; i < 3; ++i) {
        qint64 start = threadMicros();
        QVERIFY(!accounts.verify(QStringLiteral("ANNA"), QStringLiteral("wrong-1")));
        known << threadMicros() - start;
        start = threadMicros();
        // Each round uses a different unknown id: ZED0, ZED1, ZED2.
        QVERIFY(!accounts.verify(QStringLiteral("ZED%1").arg(i), QStringLiteral("wrong-1")));
        unknown << threadMicros() - start;
    }
    // Compares the medians of three rounds each. The band 0.7 to 1.4 leaves room for noise but
    // would catch an unknown id that skips the hash work.
    const double ratio = double(medianMs(unknown)) / double(medianMs(known));
    QVERIFY2(ratio > 0.7 && ratio < 1.4,
             qPrintable(QStringLiteral("known %1 us, unknown %2 us")
                            .arg(medianMs(known))
                            .arg(medianMs(unknown))));
    // On a server there is no accounts file whose permissions could be checked.
    if (onServer(place))
        return;
    // The accounts file is its owner's alone.
    QCOMPARE(QFileInfo(accountsFile(folder)).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

void TestLogon::weakStoredHashIsRefused() {
    TestFolder folder;
    TClerkAccounts accounts(accountsFile(folder));
    accounts.addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    // libsodium must be initialised before crypto_pwhash_str_alg is called.
    QVERIFY(sodium_init() >= 0);
    char weak[crypto_pwhash_STRBYTES];
    // Per the libsodium signature, this is a real Argon2id string for the same password, but made
    // with opslimit 1 and memlimit 8192 bytes.
    QCOMPARE(crypto_pwhash_str_alg(weak, "secret1", 7, 1, 8192, crypto_pwhash_ALG_ARGON2ID13), 0);
    {
        SQLite::Database db(accountsFile(folder).toStdString(), SQLite::OPEN_READWRITE);
        // There is only ANNA's row, so one row changes.
        SQLite::Statement q(db, "UPDATE Clerks SET PasswordHash = ?");
        q.bind(1, weak);
        QCOMPARE(q.exec(), 1);
    }
    // The correct password is refused because the stored hash is too weak, and the log records
    // this as tampering.
    QVERIFY(!accounts.verify(QStringLiteral("ANNA"), QStringLiteral("secret1")));
    QVERIFY(folder.readFile(QStringLiteral("app/LOGS/Security.log")).contains("tampered"));
    QVERIFY(!IsStrongEnoughHash(QString::fromLatin1(weak)));
    // The cases shown: Argon2i is refused whatever its cost; Argon2id with t=1 or with p=4 is
    // refused. Argon2id with m=65536, t=2, p=1 and the costlier m=262144, t=3, p=1 are accepted.
    QVERIFY(!IsStrongEnoughHash(QStringLiteral("$argon2i$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA")));
    QVERIFY(!IsStrongEnoughHash(QStringLiteral("$argon2id$v=19$m=65536,t=1,p=1$c2FsdA$aGFzaA")));
    QVERIFY(!IsStrongEnoughHash(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=4$c2FsdA$aGFzaA")));
    QVERIFY(IsStrongEnoughHash(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA")));
    QVERIFY(IsStrongEnoughHash(QStringLiteral("$argon2id$v=19$m=262144,t=3,p=1$c2FsdA$aGFzaA")));
}

void TestLogon::openingTablesAtLogOn() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    // In an empty folder the log-on makes the tables without any box, opens both groups and sets
    // the clerk id.
    QCOMPARE(OpenTablesFor(QStringLiteral("ANNA"), dm), LogOnResult::LoggedOn);
    QCOMPARE(ClerkId(), QStringLiteral("ANNA"));
    QVERIFY(dm.profileTablesOpen() && dm.inventoryTablesOpen());
    QVERIFY(boxes.texts().isEmpty());
    // Log-off closes the tables again; one table of each group is checked.
    RunLogOff(dm);
    QVERIFY(!dm.isOpen(QStringLiteral("BRAgency")) && !dm.isOpen(QStringLiteral("IvOrders")));
}

// Left by a program that died: an order file already imported (its record says so) and orders
// set aside by a transfer window that never closed. The log-on removes the first, brings the
// second back as the order file, and tells the clerk.
void TestLogon::logOnFinishesHostFilesCutOff() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    const QString reports = folder.dirs().ReportsDir;
    const QByteArray imported = "IMPORTED ORDERS\r\n";
    {
        // The scope closes this first connection before the log-on below opens the folder again.
        TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
        QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
        AppliedFile record;
        record.kind = QLatin1String(AppliedOrderFile);
        record.fileName = QLatin1String(HostOrderFile);
        record.size = imported.size();
        // Size, digest and an offset equal to the size together record that the whole order file
        // was imported. The order file written below has exactly these bytes, so it is seen as
        // already imported.
        record.sha256 = contentDigest(imported);
        record.records = 1;
        record.offset = imported.size();
        Transaction transaction = dm.connection().transaction();
        RecordAppliedFile(dm.connection(), record);
        transaction.commit();
    }
    folder.writeFile(QStringLiteral("app/REPORTS/BRINVOrder"), imported);
    // The .TMP file holds the orders set aside by the transfer window.
    folder.writeFile(QStringLiteral("app/REPORTS/ORD1A2B.TMP"), "WAITING\r\n");
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    QCOMPARE(OpenTablesFor(QStringLiteral("ANNA"), dm), LogOnResult::LoggedOn);
    // After log-on, one information box names the order file. Only BRINVOrder remains, now holding
    // the set-aside orders, and the applied-file record is gone.
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information).size(), 1);
    QVERIFY(boxes.texts().front().contains(QLatin1String("BRINVOrder")));
    QCOMPARE(QDir(reports).entryList(QDir::Files), QStringList{QStringLiteral("BRINVOrder")});
    QCOMPARE(folder.readFile(QStringLiteral("app/REPORTS/BRINVOrder")), QByteArray("WAITING\r\n"));
    QVERIFY(AppliedFiles(dm.connection()).isEmpty());
    RunLogOff(dm);
}

void TestLogon::failedCreationLogsNobodyOn() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    // The real calls are taken first so the wrapper can pass every other move through to them.
    const FileCalls real = fileCalls();
    // Only the move onto IvGroups.db fails, with EIO, which breaks the creation of the tables part
    // way through.
    const InstallFileCalls failing({{}, [&](const QByteArray& from, const QByteArray& to) {
        return to.endsWith("IvGroups.db") ? EIO : real.moveNoReplace(from, to);
    }});
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    // The failure logs nobody on: one error box, no clerk, no connection, and the log names the
    // file that could not be made.
    QCOMPARE(OpenTablesFor(QStringLiteral("ANNA"), dm), LogOnResult::TablesFailed);
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error),
             QStringList{QStringLiteral("Error Opening Data Tables")});
    QCOMPARE(ClerkId(), QString());
    QVERIFY_THROWS_EXCEPTION(Error, dm.connection().database());
    QVERIFY(folder.readFile(QStringLiteral("app/LOGS/Error.log")).contains("IvGroups.db"));
}

void TestLogon::missingTablesNeedTheClerksYes() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    {
        TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
        // The first log-on makes a new installation without a word, and one dealer is saved so
        // that profile data exists.
        QCOMPARE(OpenTablesFor(QStringLiteral("ANNA"), dm), LogOnResult::LoggedOn);
        DealerRow dealer;
        dealer.Name = QStringLiteral("KEPT MOTORS");
        ProfileQueries(dm.connection()).postDealer(dealer);
        RunLogOff(dm);
    }
    QVERIFY(boxes.texts().isEmpty()); // a new installation is made without a word
    // The inventory folder found empty: a drive not connected.
    QVERIFY(QDir(folder.dirs().TablesDir).removeRecursively());
    QVERIFY(QDir().mkpath(folder.dirs().TablesDir));
    TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
    // On No the log-on ends as TablesMissing after a single Yes/No box. The box names all seven
    // inventory files with native separators, mentions a backup, and does not name the profile
    // file, which is present.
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
    QVERIFY_THROWS_EXCEPTION(Error, dm.connection().database());
    // After No, nothing was made and the log records that the files were not created.
    QVERIFY(QDir(folder.dirs().TablesDir).isEmpty());
    QByteArray log = folder.readFile(QStringLiteral("app/LOGS/Error.log"));
    QVERIFY2(log.contains("IvDetail.db") && log.contains("not created"), log.constData());

    // The clerk's Yes makes them empty; the profile data stays.
    boxes.answer(Answer::Yes);
    QCOMPARE(OpenTablesFor(QStringLiteral("ANNA"), dm), LogOnResult::LoggedOn);
    // On Yes, exactly the seven named files are made, and the dealer saved before is still there.
    QCOMPARE(dm.createdFiles().size(), 7);
    QCOMPARE(ProfileQueries(dm.connection()).dealers().size(), 1);
    log = folder.readFile(QStringLiteral("app/LOGS/Error.log"));
    QVERIFY(log.contains("created empty at the clerk's request"));
}

void TestLogon::creatingMissingTablesDefaultsToNo() {
    // On screen, Enter on the question keeps the files missing.
    QMessageBox::StandardButton offered = QMessageBox::NoButton;
    // Uses the real message boxes, not the scripted ones: the box's default button is recorded,
    // then Return presses it.
    whenShown<QMessageBox>([&](QMessageBox* box) {
        offered = box->standardButton(box->defaultButton());
        QTest::keyClick(box, Qt::Key_Return);
    });
    // A No answer, given by Return alone, returns false.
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
        SQLite::Statement item(dm.connection().database(), "INSERT INTO IvDetail (IvSerial) VALUES (?)");
        dm.connection().database().exec("BEGIN");
        // Twenty thousand rows in one transaction make the file large enough for the write at 200
        // × 4096 bytes to land inside it.
        for (int i = 0; i < 20000; ++i) {
            item.bind(1, QString::number(1000000 + i).toStdString());
            item.exec();
            item.reset();
        }
        dm.connection().database().exec("COMMIT");
    }
    {
        QFile file(items);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(200 * 4096));
        // Overwrites 64 KiB in the middle of the file with one repeated byte, leaving its start
        // intact.
        file.write(QByteArray(64 * 1024, '\x5a'));
    }
    // The remove must succeed, which shows the first opening wrote this file.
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
    // The id is cleared here so that the check below sees only what the failing log-on does.
    setClerkId(QString());
    // The whole file becomes 4096 bytes of one letter, so it cannot be opened at all, unlike the
    // partly damaged file above.
    folder.writeFile(QStringLiteral("app/TABLES/IvDetail.db"), QByteArray(4096, 'x'));
    // This failure throws out of OpenTablesFor: nobody is logged on, both groups stay closed, and
    // no box is shown here.
    QVERIFY_THROWS_EXCEPTION(Error, OpenTablesFor(QStringLiteral("ANNA"), dm));
    QCOMPARE(ClerkId(), QString());
    QVERIFY(!dm.isOpen(QStringLiteral("BRAgency")));
    QVERIFY(!dm.isOpen(QStringLiteral("IvTplate")));
    QVERIFY(boxes.texts().isEmpty()); // the unexpected-error handler shows it
}

void TestLogon::clerksWindowAddsResetsRemoves() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    const QString place = accountsPlace(folder);
    TClerkAccounts accounts = accountsAt(place);
    accounts.addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    TfrmClerks window(accounts);
    window.show();
    QCOMPARE(window.list()->count(), 1);

    QString typedPassword = QStringLiteral("bobpass1");
    // Stands in for the modal account dialog. For Add the id is empty and "bob" is typed; for
    // Reset the id comes filled and is kept. typedPassword is captured by reference, so setting it
    // before a click chooses the password for that click.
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
    // The added clerk becomes the selected item, which is what Reset and Remove below act on.
    QCOMPARE(window.list()->currentItem()->text(), QStringLiteral("BOB"));
    QVERIFY(accounts.verify(QStringLiteral("BOB"), QStringLiteral("bobpass1")));

    typedPassword = QStringLiteral("bobpass2");
    QTest::mouseClick(window.resetButton(), Qt::LeftButton);
    QVERIFY(accounts.verify(QStringLiteral("BOB"), QStringLiteral("bobpass2")));
    QVERIFY(!accounts.verify(QStringLiteral("BOB"), QStringLiteral("bobpass1")));

    // Remove asks first: on No nothing changes, on Yes the selected BOB goes.
    boxes.answer(Answer::No);
    QTest::mouseClick(window.removeButton(), Qt::LeftButton);
    QCOMPARE(accounts.clerkIds().size(), 2);
    boxes.answer(Answer::Yes);
    QTest::mouseClick(window.removeButton(), Qt::LeftButton);
    QCOMPARE(accounts.clerkIds(), QStringList{QStringLiteral("ANNA")});
    // With one account left, Remove refuses with a box and keeps ANNA.
    QTest::mouseClick(window.removeButton(), Qt::LeftButton);
    QCOMPARE(boxes.texts().last(), QStringLiteral("The last clerk account cannot be removed."));
    QCOMPARE(accounts.clerkIds(), QStringList{QStringLiteral("ANNA")});
}

void TestLogon::dailySupportCode_data() {
    // The worked examples of the README's maintenance section, default constants.
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("code");
    // Each row gives a date, an id and the code expected under the default constants. The last row
    // shows that only month and day count: 1999 gives the same code as 2024.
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

// 2024 is a leap year, so 366 distinct codes per id means no two days share a code. Every clerk
// code is at most 9999, so it fits in four digits.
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
    // The settings are read through the registry file; a missing system file leaves the defaults.
    const TQelRegistry registry(machineSettingsFile());
    const QString noSystemFile = folder.path(QStringLiteral("none.ini"));
    QCOMPARE(SupportConstants::read(registry, noSystemFile).clerkFactor,
             SupportConstants().clerkFactor);
    const QString key = QLatin1String(SupportKeyPath);
    // After these writes, ANNA on March 15 gets 1736. KelpFactor 20 is refused because it would
    // repeat codes, so the default stays in its place.
    registry.WriteSetting(QStringLiteral("ClerkFactor"), 7, key, SettingKind::Integer);
    registry.WriteSetting(QStringLiteral("ClerkAddend"), 1, key, SettingKind::Integer);
    registry.WriteSetting(QStringLiteral("KelpFactor"), 20, key, SettingKind::Integer);
    const SupportConstants read = SupportConstants::read(registry, noSystemFile);
    QCOMPARE(DailySupportCode(QDate(2024, 3, 15), QStringLiteral("ANNA"), read), 1736);
    // A factor that would repeat codes falls back to the default.
    QCOMPARE(read.kelpFactor, SupportConstants().kelpFactor);
}

void TestLogon::supportConstantsSystemFileFirstAndGarbageReported() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    const QByteArray machineText = "; kept by hand\n"
                                   "[Software]\n"
                                   "Qel\\Support\\ClerkFactor=11\n"
                                   "Qel\\Support\\ClerkAddend=5\n"
                                   "Qel\\Support\\KelpFactor=1\n"
                                   "Qel\\Support\\KelpAddend=0\n";
    // The same keys are set in two places: the machine file and the system file passed to read.
    folder.writeFile(QStringLiteral("shared/Qel/Machine.ini"), machineText);
    folder.writeFile(QStringLiteral("etc/Machine.ini"), "[Software]\n"
                                                         "Qel\\Support\\ClerkFactor=7\n"
                                                         "Qel\\Support\\ClerkAddend=x9\n");
    const TQelRegistry registry(machineSettingsFile());
    const SupportConstants read =
        SupportConstants::read(registry, folder.path(QStringLiteral("etc/Machine.ini")));
    // Per key, the system file wins. Its garbage addend falls back to the default and does not
    // fall through to the machine file's value.
    QCOMPARE(read.clerkFactor, 7);                             // the system file wins
    QCOMPARE(read.clerkAddend, SupportConstants().clerkAddend); // garbage there: the default
    // A factor of 1 with an addend of 0 would make the date the code.
    QCOMPARE(read.kelpFactor, SupportConstants().kelpFactor);
    QCOMPARE(read.kelpAddend, SupportConstants().kelpAddend);
    const QByteArray errors = folder.readFile(QStringLiteral("app/LOGS/Error.log"));
    // The error log names the bad setting and the refused pair, but not the garbage value itself.
    QVERIFY2(errors.contains("ClerkAddend") && errors.contains("KelpFactor 1 with KelpAddend 0"),
             errors.constData());
    QVERIFY(!errors.contains("x9"));
    // Without a system file the machine file counts.
    QCOMPARE(SupportConstants::read(registry, folder.path(QStringLiteral("none.ini"))).clerkFactor,
             11);
    // Opening the support dialog reads the settings and changes not a byte of them.
    whenShown<TPasswordDlg>([](TPasswordDlg* dialog) { dialog->reject(); });
    // The dialog is rejected as soon as it shows. The machine file must still be byte-identical
    // after reading, so reading never rewrites it.
    QVERIFY(!AskSupportPassword(nullptr, QStringLiteral("Test")));
    QCOMPARE(folder.readFile(QStringLiteral("shared/Qel/Machine.ini")), machineText);
}

void TestLogon::supportPasswordDialog() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    setClerkId(QStringLiteral("ANNA"));
    const QDate day(2024, 3, 15);
    TPasswordDlg dialog{SupportConstants(), QStringLiteral("Update Detail"),
                        TAttemptGuard(TAttemptGuard::defaultFile())};
    dialog.setToday(day);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Password Entry"));
    QCOMPARE(dialog.userIdEdit()->text(), QStringLiteral("ANNA"));
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.passwordEdit()->setFocus();
    // "87a3" is not ANNA's code for the day (8723), so the Enter below is refused with one box,
    // and the dialog stays open with the password box emptied.
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("87a3"));
    QVERIFY(dialog.okButton()->isEnabled() && dialog.okButton()->isDefault());
    // Enter in the password box submits at the first press, as in the log-on.
    QTest::keyClick(dialog.passwordEdit(), Qt::Key_Return);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral(
                                "Invalid password, please contact Qel Customer Support.")});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.passwordEdit()->text(), QString());
    // The code of another id, typed with that id: accepted, but the logged-on clerk stays the
    // session's clerk (the one the status bar shows and the stamps carry); the log tells who
    // used which id for what.
    // Enter in an empty box moves to the box still to fill; in the id box with both filled
    // it submits too.
    dialog.userIdEdit()->clear();
    dialog.userIdEdit()->setFocus();
    // In an empty id box Enter keeps focus there. With an id typed, Enter moves to the empty
    // password box.
    QTest::keyClick(dialog.userIdEdit(), Qt::Key_Return);
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.userIdEdit()));
    QTest::keyClicks(dialog.userIdEdit(), QStringLiteral("kelp"));
    QTest::keyClick(dialog.userIdEdit(), Qt::Key_Return);
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.passwordEdit()));
    QVERIFY(dialog.isVisible());
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("8200"));
    dialog.userIdEdit()->setFocus();
    // With both boxes filled, Enter in the id box submits. 8200 is KELP's code that day, so the
    // dialog is accepted, while ClerkId stays ANNA and no new box appears.
    QTest::keyClick(dialog.userIdEdit(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(ClerkId(), QStringLiteral("ANNA"));
    QCOMPARE(boxes.texts().size(), 1);
    const QByteArray log = folder.readFile(QStringLiteral("app/LOGS/Security.log"));
    // The failure line carries the count of failures in a row.
    QVERIFY2(log.contains("Support password failed (1 in a row): clerk \"ANNA\", support user "
                          "ID \"ANNA\", for \"Update Detail\""),
             log.constData());
    QVERIFY(log.contains("Support password accepted: clerk \"ANNA\", support user ID \"KELP\", "
                         "for \"Update Detail\""));
    // Neither the wrong nor the right code is written to the log.
    QVERIFY(!log.contains("8200") && !log.contains("87a3"));
}

void TestLogon::supportDialogWaitsAfterWrongCodes() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    FakeClock time;
    TPasswordDlg dialog{SupportConstants(), QStringLiteral("Clerks"),
                        TAttemptGuard(TAttemptGuard::defaultFile(), time.clock())};
    dialog.setToday(QDate(2024, 3, 15));
    dialog.show();
    QTest::keyClicks(dialog.userIdEdit(), QStringLiteral("kelp"));
    // Three wrong codes give three boxes. After them 1000 ms are owed, so OK is off even with
    // KELP's right code typed, and the status line names the wait.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("1234"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    }
    QCOMPARE(boxes.texts().size(), 3);
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("8200"));
    QVERIFY(!dialog.okButton()->isEnabled());
    QCOMPARE(dialog.statusLine()->text(), QStringLiteral("Too many wrong passwords: wait 1 s"));
    time.now += 1000;
    // The dialog re-enables OK on its own real timer once the fake clock has passed the wait; then
    // the click is accepted.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.okButton()->isEnabled(), 2000);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestLogon::mainWindowLogOnAndLogOff() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    const QString place = accountsPlace(folder);
    QString serverAddress;
    if (onServer(place)) {
        // The workstation set to the server, its password where the server library finds it.
        QUrl url(place);
        // The password goes into the environment, where the PostgreSQL client library reads
        // PGPASSWORD, and out of the URL, so the stored setting holds none.
        qputenv("PGPASSWORD", url.password().toUtf8());
        url.setPassword(QString());
        QString error;
        const std::optional<DatabaseSetting> setting = DatabaseSettingFromUrl(url.toString(), error);
        QVERIFY2(setting, qPrintable(error));
        WriteDatabaseSetting(TQelRegistry(machineSettingsFile()), *setting);
        serverAddress = setting->address();
    }
    // The scope guard removes the variable however the test ends, including on an early return
    // from a failing check.
    const auto forgetPassword = qScopeGuard([] { qunsetenv("PGPASSWORD"); });
    accountsAt(place).addClerk(QStringLiteral("ANNA"), QStringLiteral("secret1"));
    TMain main;
    QVERIFY(main.initialise());
    // The panel shows either the data folder or the server's address.
    QCOMPARE(main.findChild<QLabel*>(QStringLiteral("DatabasePanel"))->text(),
             serverAddress.isEmpty()
                 ? QStringLiteral("Data: ") + QDir::toNativeSeparators(folder.dirs().AppDir)
                 : QStringLiteral("Server: ") + serverAddress);
    // The first activation opens the log-on dialog by itself; cancel it.
    bool cancelled = false;
    whenShown<TLoginForm>([&](TLoginForm* form) {
        cancelled = true;
        form->reject();
    });
    main.show();
    // Making the window active triggers the first activation, which opens the log-on dialog; the
    // dialog is cancelled as soon as it shows.
    QApplication::setActiveWindow(&main);
    QTRY_VERIFY(cancelled);
    QCOMPARE(main.panelText(1), QStringLiteral("Press F12 key to log in"));
    QCOMPARE(ClerkId(), QString());
    // Before any log-on there is no connection.
    QVERIFY_THROWS_EXCEPTION(Error, main.DM1().connection());

    // Set up before LogOn, because LogOn runs the dialog modally and does not return until it
    // closes.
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
    // On a server no table file is made beside the program.
    QCOMPARE(QFileInfo::exists(folder.dirs().TablesDir + QStringLiteral("IvDetail.db")),
             serverAddress.isEmpty());
    QCOMPARE(main.DM1().onServer(), !serverAddress.isEmpty());

    // Two open sub-windows; LogOff must close them all along with the tables and the clerk.
    main.mdiArea()->addSubWindow(new QWidget)->show();
    main.mdiArea()->addSubWindow(new QWidget)->show();
    main.LogOff();
    QVERIFY(main.mdiArea()->subWindowList().isEmpty());
    QCOMPARE(ClerkId(), QString());
    QCOMPARE(main.panelText(0), QString());
    QVERIFY(!main.DM1().isOpen(QStringLiteral("BRAgency")));
    QVERIFY_THROWS_EXCEPTION(Error, main.DM1().connection());
}

void TestLogon::unreachableServerIsSaidAndNotReplaced() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    DatabaseSetting setting;
    setting.kind = DatabaseKind::Server;
    setting.host = QStringLiteral("127.0.0.1");
    setting.port = 1; // nothing listens there
    setting.database = QStringLiteral("brl");
    setting.user = QStringLiteral("clerk");
    setting.tls = TlsMode::Disable;
    // The machine setting points to a server where nothing answers, with TLS off.
    WriteDatabaseSetting(TQelRegistry(machineSettingsFile()), setting);
    TMain main;
    QVERIFY(main.initialise());
    QCOMPARE(main.findChild<QLabel*>(QStringLiteral("DatabasePanel"))->text(),
             QStringLiteral("Server: clerk@127.0.0.1:1/brl"));
    // Two boxes follow: the first says the server cannot be reached and that the data folder is
    // not used in its place; the second asks whether to change the setting, answered No.
    boxes.answer(Answer::No);
    main.LogOn();
    const QStringList texts = boxes.texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[0].startsWith(QLatin1String("The database server clerk@127.0.0.1:1/brl cannot "
                                               "be reached")),
             qPrintable(texts[0]));
    QVERIFY(texts[0].contains(QLatin1String("not used in its place")));
    QCOMPARE(texts[1], QStringLiteral("Change the database setting of this workstation now?"));
    // Nobody logged on, and nothing of the data folder was made or used instead.
    QCOMPARE(ClerkId(), QString());
    // No tables are open, and no table, accounts or attempts file was made in the data folder.
    QVERIFY(!main.DM1().profileTablesOpen());
    QVERIFY(!QFileInfo::exists(folder.dirs().TablesDir + QStringLiteral("IvDetail.db")));
    QVERIFY(!QFileInfo::exists(folder.dirs().AppDir + QStringLiteral("BRClerks.db")));
    QVERIFY(!QFileInfo::exists(folder.dirs().AppDir + QStringLiteral("BRLogon.db")));
}

QTEST_MAIN(TestLogon)
#include "tst_logon.moc"
