/*
 * Runs the clerk log-on. TLoginForm takes an id and password and either checks them with
 * TClerkAccounts or, when no account exists, creates the first one; OpenTablesFor then sets the
 * clerk id and opens the tables through TDM1. RunLogOn joins the two, and RunLogOff closes the
 * profile and then the inventory tables. The form's state is m_firstAccount and m_needsSupport,
 * fixed at construction; m_supportGranted, set once by askSupport; and m_wait, reloaded whenever
 * the id changes or the timer ticks. updateButtons derives every button's enabled and default
 * state from these.
 */
#include "shell/Logon.h"

#include "toolkit/core/AutoLog.h"
#include "shell/core/Clerk.h"
#include "shell/core/ClerkAccounts.h"
#include "shell/Password.h"
#include "shell/core/SecurityLog.h"
#include "shell/core/StartupRecovery.h"
#include "toolkit/Help.h"
#include "toolkit/core/WorkingDirs.h"
#include "host/core/HostRecovery.h"
#include "store/DM1.h"
#include "store/Schema.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/Edits.h"
#include "toolkit/core/Error.h"
#include "toolkit/MessageBoxes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace brl {

namespace {

// One help topic is shared by the helpContext property and the F1 handler, so both open the same
// page.
constexpr int LogonHelpContext = 1230;

// Returning true from eventFilter drops the key press before the line edit sees it. Only a single
// character from the blank to the tilde is judged; empty or longer text, control characters and
// anything beyond the tilde pass, so Backspace and the arrow keys keep working.
class ClerkIdKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() != 1)
            return false;
        const QChar c = text.front();
        if (c < QLatin1Char(' ') || c > QLatin1Char('~'))
            return false;
        // For example, 'a', '7', '#' and '&' pass, while '-' and the blank are swallowed.
        const bool allowed = c.isLetterOrNumber() || c == QLatin1Char('#') ||
                             c == QLatin1Char('&');
        return !allowed;
    }
};

// An Error raised by the log itself is swallowed, so a failing log cannot stop the "Error Opening
// Data Tables" box that follows.
void logCreationFailure(const QString& reason) {
    // No box for it, but support finds the cause in the error log.
    try {
        TAutoLog(QStringLiteral("Error.log"), workingDirs().LogsDir)
            .AppendLogLine(QStringLiteral("\"Table creation failed: %1\"").arg(reason));
    } catch (const Error&) {
    }
}

// This decides whether the form runs in first-account mode.
bool noAccountYet(const TClerkAccounts& accounts) {
    try {
        return accounts.isEmpty();
    } catch (const Error&) {
        // A damaged file holds no account that could be used; creating one then reports why
        // it cannot.
        return true;
    }
}

// A function-local static builds the text once, and refreshWait puts the same text back when a
// wait ends.
const QString& logonPrompt() {
    static const QString text = QStringLiteral("Enter your user logon ID");
    return text;
}

} // namespace

// textEdited fires for the user's edits but not for setText, so the replacement does not re-enter
// this handler. setText moves the cursor to the end, which is why the position is saved and
// restored. Comparing first leaves the text and cursor alone when nothing changed.
void upperCaseWhileTyping(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = upperCaseTyped(text);
        if (upper != text) {
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        }
    });
}

// The filter is parented to the edit, so it is deleted with it.
void installClerkIdKeyFilter(QLineEdit* edit) {
    edit->installEventFilter(new ClerkIdKeyFilter(edit));
    edit->setMaxLength(8);
    upperCaseWhileTyping(edit);
}

// m_needsSupport is computed from m_firstAccount, which works only because m_firstAccount is
// declared, and therefore initialised, before it.
TLoginForm::TLoginForm(TClerkAccounts& accounts, QWidget* parent)
    : QDialog(parent), m_accounts(accounts), m_firstAccount(noAccountYet(accounts)),
      m_needsSupport(m_firstAccount && !accounts.isNewInstallation()),
      m_waitTimer(new QTimer(this)), m_status(new QLabel(logonPrompt(), this)),
      m_support(new QPushButton(QStringLiteral("&Support Password..."), this)),
      m_userId(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_confirm(new QLineEdit(this)), m_logon(new QPushButton(QStringLiteral("&Logon"), this)),
      m_cancel(new QPushButton(QStringLiteral("&Cancel"), this)) {
    setObjectName(QStringLiteral("TLoginForm"));
    setWindowTitle(QStringLiteral("User Logon"));
    // With only the title hint, the title bar has no close button, so the dialog is left through
    // Logon or Cancel, or through Escape, which QDialog turns into reject.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setProperty("helpContext", LogonHelpContext);
    // This is the default hook. It is called only when the support button is clicked, so tests can
    // replace it after construction.
    askSupportPassword = [](QWidget* parent, const QString& purpose) {
        return AskSupportPassword(parent, purpose);
    };

    m_userId->setObjectName(QStringLiteral("UserId"));
    m_userId->setStatusTip(QStringLiteral("Enter user ID"));
    m_userId->setToolTip(QStringLiteral("Enter user ID"));
    installClerkIdKeyFilter(m_userId);
    for (QLineEdit* box : {m_password, m_confirm}) {
        box->setEchoMode(QLineEdit::Password);
        box->setMaxLength(MaxPasswordLength);
    }
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setStatusTip(QStringLiteral("Enter your password"));
    m_password->setToolTip(QStringLiteral("Enter your password"));
    m_confirm->setObjectName(QStringLiteral("Confirm"));
    m_confirm->setStatusTip(QStringLiteral("Type the new password again"));
    m_confirm->setToolTip(QStringLiteral("Type the new password again"));
    m_logon->setStatusTip(QStringLiteral("Logon this user"));
    m_logon->setToolTip(QStringLiteral("Logon this user"));
    m_cancel->setStatusTip(QStringLiteral("Cancel user logon"));
    m_cancel->setToolTip(QStringLiteral("Cancel user logon"));
    m_support->setStatusTip(QStringLiteral("Enter the support password that allows the first "
                                           "account"));
    m_support->setToolTip(m_support->statusTip());

    auto* fields = new QGridLayout;
    const auto addRow = [&](int row, const QString& label, QLineEdit* box) {
        auto* l = new QLabel(label, this);
        l->setBuddy(box);
        fields->addWidget(l, row, 0);
        fields->addWidget(box, row, 1);
        return l;
    };
    addRow(0, QStringLiteral("User ID:"), m_userId);
    addRow(1, QStringLiteral("Password:"), m_password);
    QLabel* confirmLabel = addRow(2, QStringLiteral("Confirm password:"), m_confirm);
    // The confirmation row exists always but shows only when the first account is being created.
    confirmLabel->setVisible(m_firstAccount);
    m_confirm->setVisible(m_firstAccount);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_support);
    m_support->setVisible(m_needsSupport);
    buttons->addStretch();
    buttons->addWidget(m_logon);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    // %1 is filled with MinPasswordLength in either text.
    if (m_firstAccount) {
        const QString text =
            m_needsSupport
                ? QStringLiteral("No clerk account is on file, but the data tables hold the "
                                 "agency's data. Qel Customer Support must first give the "
                                 "support password (Support Password...); then choose your "
                                 "user ID and a password of at least %1 characters, typed "
                                 "twice: this creates the first account.")
                : QStringLiteral("No clerk has an account yet. Choose your user ID "
                                 "and a password of at least %1 characters, typed "
                                 "twice: this creates the first account.");
        auto* first = new QLabel(text.arg(MinPasswordLength), this);
        first->setWordWrap(true);
        layout->addWidget(first);
    }
    layout->addLayout(fields);
    layout->addLayout(buttons);
    m_status->setObjectName(QStringLiteral("StatusLine"));
    m_status->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_status);

    // The wait is counted down by a timer, so the dialog keeps painting meanwhile.
    m_waitTimer->setInterval(250);
    connect(m_waitTimer, &QTimer::timeout, this, &TLoginForm::refreshWait);
    // A wait belongs to an id, so each change of the id reloads it. refreshWait ends with
    // updateButtons, which also rechecks the id's length.
    connect(m_userId, &QLineEdit::textChanged, this, &TLoginForm::refreshWait);
    connect(m_password, &QLineEdit::textChanged, this, &TLoginForm::updateButtons);
    connect(m_confirm, &QLineEdit::textChanged, this, &TLoginForm::updateButtons);
    connect(m_support, &QPushButton::clicked, this, &TLoginForm::askSupport);
    connect(m_logon, &QPushButton::clicked, this, &TLoginForm::tryLogon);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // While the support password is owed, the fields stay disabled and focus goes to the support
    // button; askSupport enables the fields later.
    for (QLineEdit* box : {m_userId, m_password, m_confirm})
        box->setEnabled(!m_needsSupport);
    (m_needsSupport ? static_cast<QWidget*>(m_support) : m_userId)->setFocus();
    updateButtons();
}

// For example, "ab12" is returned as "AB12".
QString TLoginForm::userId() const { return m_userId->text().left(8).toUpper(); }

// Logon is enabled only for an id of 2 to 8 characters, a typed password, the confirmation too in
// first-account mode, no support password owed and no wait running. Since ready excludes
// needsSupportPassword, at most one button is the default and Enter presses it; an id of one
// character leaves Cancel as the default.
void TLoginForm::updateButtons() {
    const qsizetype n = m_userId->text().size();
    const bool ready = n >= 2 && n <= 8 && !m_password->text().isEmpty() &&
                       (!m_firstAccount || !m_confirm->text().isEmpty()) &&
                       !needsSupportPassword() && m_wait.count() == 0;
    m_logon->setEnabled(ready);
    m_logon->setDefault(ready);
    // Until the support password is given, Enter asks for it.
    m_support->setDefault(needsSupportPassword());
    m_cancel->setDefault(!ready && !needsSupportPassword());
}

// No wait is asked for in first-account mode or for an id that IsValidClerkId rejects. An Error
// while reading leaves the wait at zero.
void TLoginForm::refreshWait() {
    m_wait = std::chrono::milliseconds(0);
    if (!m_firstAccount && IsValidClerkId(userId())) {
        try {
            m_wait = m_accounts.waitBeforeLogOn(userId());
        } catch (const Error&) {
            // Shown when the clerk tries: the log-on reads the same file.
        }
    }
    if (m_wait.count() > 0) {
        // Milliseconds are rounded up to whole seconds: 1500 shows "wait 2 s" and 1 shows "wait 1
        // s", so the note never reads 0 while Logon is still disabled.
        const auto seconds = (m_wait.count() + 999) / 1000;
        m_status->setText(QStringLiteral("Too many failed attempts: wait %1 s").arg(seconds));
        // Checking isActive keeps typing in the id from postponing the next tick.
        if (!m_waitTimer->isActive())
            m_waitTimer->start();
    } else {
        m_status->setText(logonPrompt());
        m_waitTimer->stop();
    }
    updateButtons();
}

void TLoginForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        showHelpContext(LogonHelpContext, this);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Does nothing unless a support password is owed and the hook returns true. The grant then lasts
// as long as the form: the button hides and the fields open.
void TLoginForm::askSupport() {
    if (!needsSupportPassword() || !askSupportPassword(this, QStringLiteral("First Account")))
        return;
    m_supportGranted = true;
    m_support->setVisible(false);
    for (QLineEdit* box : {m_userId, m_password, m_confirm})
        box->setEnabled(true);
    m_userId->setFocus();
    updateButtons();
}

// An empty refusal from CheckNewAccount means the account is accepted. An Error from addFirstClerk
// becomes the refusal text, so both failures share one warning, which clears both passwords for
// retyping. Only a success is written to the security log, naming the route that allowed it,
// before the dialog is accepted.
void TLoginForm::createFirstAccount() {
    if (needsSupportPassword())
        return;
    const QString id = userId();
    QString refusal = CheckNewAccount(id, m_password->text(), m_confirm->text());
    if (refusal.isEmpty()) {
        try {
            BusyCursor busy;
            m_accounts.addFirstClerk(id, m_password->text());
        } catch (const Error& e) {
            refusal = e.message();
        }
    }
    if (!refusal.isEmpty()) {
        messageBoxes().warning(refusal);
        m_confirm->clear();
        m_password->clear();
        m_password->setFocus();
        return;
    }
    LogSecurityEvent(QStringLiteral("First account created%1: user ID %2")
                         .arg(m_needsSupport ? QStringLiteral(" with the support password")
                                             : QStringLiteral(" on a new installation"),
                              securityLogText(id)));
    accept();
}

// The enabled state carries all of updateButtons' conditions, so this guard refuses a log-on those
// conditions forbid.
void TLoginForm::tryLogon() {
    if (!m_logon->isEnabled())
        return;
    if (m_firstAccount) {
        createFirstAccount();
        return;
    }
    TClerkAccounts::Attempt attempt{TClerkAccounts::Outcome::Refused,
                                    std::chrono::milliseconds(0)};
    try {
        BusyCursor busy;
        attempt = m_accounts.logOn(userId(), m_password->text());
    } catch (const Error& e) {
        // An Error leaves the typed password in place and does not reload the wait.
        messageBoxes().warning(e.message());
        return;
    }
    if (attempt.outcome == TClerkAccounts::Outcome::Accepted) {
        accept();
        return;
    }
    // Only Refused gets this box; other outcomes show none. After any failed attempt the password
    // is cleared and refreshWait reloads the id's wait, which may now disable Logon.
    if (attempt.outcome == TClerkAccounts::Outcome::Refused)
        messageBoxes().information(QStringLiteral("Invalid user ID or password."));
    m_password->clear();
    m_password->setFocus();
    refreshWait();
}

namespace {

// Wraps the text in double quotes. Errors from the log are swallowed, because the clerk has
// already been told in a box.
void logTableLine(const QString& text) {
    // The box tells the clerk; the log keeps it for support.
    try {
        TAutoLog(QStringLiteral("Error.log"), workingDirs().LogsDir)
            .AppendLogLine(QLatin1Char('"') + text + QLatin1Char('"'));
    } catch (const Error&) {
    }
}

// Puts each name on its own line, indented by four blanks, with "\r" as the line break the message
// texts use: {"A", "B"} gives "    A\r    B".
QString listed(const QStringList& files) {
    return QStringLiteral("    ") + files.join(QStringLiteral("\r    "));
}

// Some table files missing while others are there is not a new installation: a drive not
// connected, a file lost or renamed. An empty table made in its place would hide that.
bool createMissingTables(const QStringList& missing) {
    // The default is No, so pressing Enter does not create empty tables. The answer is logged
    // either way.
    const bool create = messageBoxes().yesNoDefaultNo(
        QStringLiteral("These table files are missing:\r%1\r\rIf they are on a drive that is "
                       "not connected, answer No, connect it and log on again. A lost file is "
                       "best restored from a backup.\r\rCreate the missing table files empty "
                       "now?")
            .arg(listed(missing)));
    logTableLine(QStringLiteral("Table files missing at log-on: %1; %2")
                     .arg(missing.join(QStringLiteral(", ")),
                          create ? QStringLiteral("created empty at the clerk's request")
                                 : QStringLiteral("not created")));
    return create;
}

void reportDamagedTables(const QStringList& damaged) {
    logTableLine(QStringLiteral("Damaged table files found at log-on: %1")
                     .arg(damaged.join(QStringLiteral(", "))));
    messageBoxes().warning(
        QStringLiteral("These table files are damaged:\r%1\r\rThey can be read, but nothing can "
                       "be written to them until they are repaired: log off, then use "
                       "Maintenance > Table Maintenance.")
            .arg(listed(damaged)));
}

// Host files an import or a transfer applied just before the program was cut off are finished
// before the clerk works, and orders left aside come back.
void finishHostFiles(TDM1& dm) {
    // Catching std::exception keeps a failure here from undoing the log-on: the caller returns
    // LoggedOn whatever happens. An empty list passes silently.
    try {
        const QStringList done =
            RecoverHostFiles(dm.connection(), workingDirs().ReportsDir, workingDirs().LogsDir);
        if (done.isEmpty())
            return;
        logTableLine(QStringLiteral("Host files finished at log-on: %1").arg(done.join(QLatin1Char(' '))));
        messageBoxes().information(QStringLiteral("Work on host files was cut off last time and has "
                                                  "been finished now:\r%1")
                                       .arg(listed(done)));
    } catch (const std::exception& e) {
        logTableLine(QStringLiteral("Host files could not be finished at log-on: %1").arg(errorText(e)));
        messageBoxes().warning(QStringLiteral("Work on host files was cut off last time and cannot "
                                              "be finished now:\r%1\r\rIt is tried again at the "
                                              "next import, transfer or log-on.")
                                   .arg(errorText(e)));
    }
}

} // namespace

LogOnResult OpenTablesFor(const QString& clerkId, TDM1& dm) {
    // The clerk id is set first and cleared on every path that does not return LoggedOn.
    setClerkId(clerkId);
    bool opened = false;
    try {
        // A restore or rebuild cut off last time is finished or undone before any table opens;
        // one that can be neither is an error like a table that cannot be opened.
        for (const QString& told : RecoverInterruptedWork(workingDirs()))
            messageBoxes().information(told);
        QStringList missing;
        {
            BusyCursor busy;
            missing = dm.missingTableFiles();
        }
        // No table file at all is a new installation: the files are made without a word.
        if (!missing.isEmpty() && missing.size() < static_cast<qsizetype>(tableDefs().size()) &&
            !createMissingTables(missing)) {
            // Nothing has been opened yet, so there is nothing to close.
            setClerkId(QString());
            return LogOnResult::TablesMissing;
        }
        BusyCursor busy;
        // && short-circuits, so the inventory tables are opened only after the profile tables
        // opened.
        opened = dm.OpenProfileTables() && dm.OpenInventoryTables();
    } catch (...) {
        // Any exception, from recovery, the missing-file check or opening, closes what is open and
        // clears the clerk id before it is rethrown, so the caller is not left with a clerk id and
        // half-open tables.
        RunLogOff(dm);
        setClerkId(QString());
        throw;
    }
    if (opened) {
        // Damaged tables do not end the log-on, so the clerk can still reach Table Maintenance.
        if (const QStringList damaged = dm.damagedFiles(); !damaged.isEmpty())
            reportDamagedTables(damaged);
        finishHostFiles(dm);
        return LogOnResult::LoggedOn;
    }
    // Opening returned false instead of throwing. The reason goes to Error.log, then the same
    // cleanup as for an exception runs, then the box is shown.
    logCreationFailure(dm.creationError());
    RunLogOff(dm);
    setClerkId(QString());
    messageBoxes().error(QStringLiteral("Error Opening Data Tables"));
    return LogOnResult::TablesFailed;
}

LogOnResult RunLogOn(QWidget* parent, TDM1& dm, TClerkAccounts& accounts) {
    TLoginForm form(accounts, parent);
    if (form.exec() != QDialog::Accepted)
        return LogOnResult::Cancelled;
    // The form outlives exec, so the id is read from it after the dialog has closed.
    return OpenTablesFor(form.userId(), dm);
}

void RunLogOff(TDM1& dm) {
    dm.CloseProfileTables();
    dm.CloseInventoryTables();
}

} // namespace brl
