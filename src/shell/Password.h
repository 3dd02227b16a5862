#pragma once

#include "shell/SupportCode.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace brl {

// The support password dialog: a user id (the clerk's, prefilled) and the day's support code
// from the maker's support line. Accepting it makes the typed id the clerk id.
class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    TPasswordDlg(SupportConstants constants, QWidget* parent = nullptr);

    // The date whose code is asked (today unless a test sets another).
    void setToday(const QDate& date) { m_today = date; }

    QLineEdit* userIdEdit() const { return m_userId; }
    QLineEdit* passwordEdit() const { return m_password; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    void tryAccept();

    SupportConstants m_constants;
    QDate m_today;
    QLineEdit* m_userId;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Shows the support password dialog; true when a right code was accepted. The constants come
// from the machine settings.
bool AskSupportPassword(QWidget* parent = nullptr);

// A line edit shows each typed character as this one while it is in password mode.
void setPasswordCharacter(QLineEdit* edit, QChar shown);

} // namespace brl
