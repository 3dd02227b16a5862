#pragma once

#include <QDialog>

#include <chrono>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace brl {

class TDM1;
class TClerkAccounts;

// Turns letters to upper case as they are typed, keeping the cursor where it was.
void upperCaseWhileTyping(QLineEdit* edit);

// Discards every typed character from the blank to the tilde that is not a letter, a digit,
// "#" or "&"; control keys and characters beyond the tilde pass. For the user id boxes.
// Also upper case, at most 8 characters.
void installClerkIdKeyFilter(QLineEdit* edit);

// The "User Logon" dialog: the clerk's id and password. With no clerk account on file it asks
// the password twice and creates the first account from them; that is free only on a new
// installation (IsNewInstallation), otherwise the support password comes first. After a few
// failed attempts for an id the "&Logon" button stays disabled, with a note, until the id's
// wait is over. Showing the dialog writes nothing.
class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(TClerkAccounts& accounts, QWidget* parent = nullptr);

    // The id typed, upper case, at most 8 characters.
    QString userId() const;
    bool creatingFirstAccount() const { return m_firstAccount; }
    // True while the first account waits for the support password.
    bool needsSupportPassword() const { return m_needsSupport && !m_supportGranted; }

    // Asked before the first account of an installation that holds data; by default
    // AskSupportPassword. Tests replace it.
    std::function<bool(QWidget*, const QString&)> askSupportPassword;

    QLineEdit* userIdEdit() const { return m_userId; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* confirmEdit() const { return m_confirm; } // shown for the first account only
    QPushButton* logonButton() const { return m_logon; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* supportButton() const { return m_support; }
    QLabel* statusLine() const { return m_status; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateButtons();
    void refreshWait();
    void askSupport();
    void tryLogon();
    void createFirstAccount();

    TClerkAccounts& m_accounts;
    bool m_firstAccount;
    bool m_needsSupport;
    bool m_supportGranted = false;
    std::chrono::milliseconds m_wait{0};
    QTimer* m_waitTimer;
    QLabel* m_status;
    QPushButton* m_support;
    QLineEdit* m_userId;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
    QPushButton* m_logon;
    QPushButton* m_cancel;
};

enum class LogOnResult {
    Cancelled,    // the dialog was not closed with "&Logon": nothing changed
    LoggedOn,     // the clerk id is set and every table is open
    TablesFailed, // "Error Opening Data Tables" was shown; nobody is logged on
    TablesMissing, // the clerk chose not to create missing table files: nothing changed
};

// The log-on command after its dialog: sets the clerk id and opens the profile tables, then
// the inventory tables, under the busy cursor. On a new installation (no table file at all)
// the eleven files are created without a word; when only some are missing, the clerk is told
// which (also in "Error.log") and they are created only if the clerk answers Yes. Tables found
// damaged are named in a warning and in "Error.log"; the clerk stays logged on to reach Table
// Maintenance. When a table cannot be created it closes what was opened, clears the clerk id
// and shows "Error Opening Data Tables". An error raised while a table is looked for or opens
// closes what was opened, clears the clerk id and is passed on.
LogOnResult OpenTablesFor(const QString& clerkId, TDM1& dm);

// Shows the log-on dialog and, when it is closed with "&Logon", OpenTablesFor.
LogOnResult RunLogOn(QWidget* parent, TDM1& dm, TClerkAccounts& accounts);

// Closes the profile tables, then the inventory tables.
void RunLogOff(TDM1& dm);

} // namespace brl
