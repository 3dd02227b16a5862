#pragma once

#include "shell/core/SupportCode.h"

#include <QDate>
#include <QDialog>

#include <chrono>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace brl {

// The support password dialog: a user id (the clerk's, prefilled) and the day's support code
// from the maker's support line (TrySupportCode). Accepting it leaves the logged-on clerk as
// it is: the id typed is only the one the code was given for, and the security log names both
// and the purpose. After a few wrong codes "&OK" stays disabled, with a note, until the wait
// is over.
class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    // purpose: what the password unlocks, for the security log ("Clerks", "Update Detail").
    TPasswordDlg(SupportConstants constants, QString purpose, TAttemptGuard guard,
                 QWidget* parent = nullptr);

    // The date whose code is asked (today unless a test sets another).
    void setToday(const QDate& date) { m_today = date; }

    QLineEdit* userIdEdit() const { return m_userId; }
    QLineEdit* passwordEdit() const { return m_password; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* statusLine() const { return m_status; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    void refreshWait();
    void tryAccept();

    SupportConstants m_constants;
    QString m_purpose;
    TAttemptGuard m_guard;
    std::chrono::milliseconds m_wait{0};
    QTimer* m_waitTimer;
    QLabel* m_status;
    QDate m_today;
    QLineEdit* m_userId;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Shows the support password dialog; true when a right code was accepted. The constants come
// from the settings (SupportConstants::read); purpose says what it unlocks ("Clerks",
// "Update Detail") for the security log.
bool AskSupportPassword(QWidget* parent, const QString& purpose);

// A line edit shows each typed character as this one while it is in password mode.
void setPasswordCharacter(QLineEdit* edit, QChar shown);

} // namespace brl
