/*
 * Shows the support password dialog and checks the code typed into it. The constructor lays out
 * the id and password boxes and connects typing, OK, Cancel and a 250 ms timer. Each time the
 * dialog is shown it prefills the clerk's id and rechecks the lock-out wait held by the attempt
 * guard. refreshWait reads the remaining wait from the guard, shows a countdown and keeps the
 * timer running until the wait reaches zero, while updateButtons allows OK only when both boxes
 * are filled and no wait is pending. tryAccept hands the texts to TrySupportCode and closes the
 * dialog only on Accepted; otherwise it clears the password and rechecks the wait.
 */
#include "shell/Password.h"

#include "shell/core/Clerk.h"
#include "shell/Logon.h"
#include "shell/core/QelRegistry.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/core/Error.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace brl {

namespace {

// Answers only the password-character style hint with its own character and passes every other
// hint to the base style, so the rest of the edit's look is unchanged.
class PasswordCharacterStyle : public QProxyStyle {
public:
    explicit PasswordCharacterStyle(QChar shown) : m_shown(shown) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return m_shown.unicode();
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

private:
    QChar m_shown;
};

} // namespace

// The style is parented to the edit so that it is deleted with the edit. The echo mode must be
// Password, or the style hint is never asked for.
void setPasswordCharacter(QLineEdit* edit, QChar shown) {
    auto* style = new PasswordCharacterStyle(shown);
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

TPasswordDlg::TPasswordDlg(SupportConstants constants, QString purpose, TAttemptGuard guard,
                           QWidget* parent)
    : QDialog(parent), m_constants(constants), m_purpose(std::move(purpose)),
      m_guard(std::move(guard)), m_waitTimer(new QTimer(this)),
      m_status(new QLabel(QStringLiteral("Enter your user ID and Qel password"), this)),
      m_today(QDate::currentDate()),
      m_userId(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_ok(new QPushButton(QStringLiteral("&OK"), this)),
      m_cancel(new QPushButton(QStringLiteral("&Cancel"), this)) {
    setObjectName(QStringLiteral("TPasswordDlg"));
    setWindowTitle(QStringLiteral("Password Entry"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setToolTip(QStringLiteral("Enter Qel password"));
    setStatusTip(QStringLiteral("Enter Qel password"));

    m_userId->setObjectName(QStringLiteral("UserId"));
    // Eight characters is also the length tryAccept cuts the id to, so typing and checking agree.
    m_userId->setMaxLength(8);
    m_userId->setStatusTip(QStringLiteral("Enter your logon ID"));
    m_userId->setToolTip(QStringLiteral("Enter your logon ID"));
    upperCaseWhileTyping(m_userId);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setMaxLength(8);
    setPasswordCharacter(m_password, QLatin1Char('X'));
    m_ok->setStatusTip(QStringLiteral("Process password"));
    m_ok->setToolTip(QStringLiteral("Process password"));
    m_cancel->setStatusTip(QStringLiteral("Cancel operation"));
    m_cancel->setToolTip(QStringLiteral("Cancel operation"));

    auto* fields = new QGridLayout;
    auto* idLabel = new QLabel(QStringLiteral("User ID:"), this);
    idLabel->setBuddy(m_userId);
    auto* passwordLabel = new QLabel(QStringLiteral("Password:"), this);
    passwordLabel->setBuddy(m_password);
    fields->addWidget(idLabel, 0, 0);
    fields->addWidget(m_userId, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(m_password, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    m_status->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    // The wait is counted down by a timer, so the dialog keeps painting meanwhile.
    m_waitTimer->setInterval(250);
    // Each timeout re-reads the wait from the guard, so the countdown text and the OK button
    // update about four times a second.
    connect(m_waitTimer, &QTimer::timeout, this, &TPasswordDlg::refreshWait);

    m_userId->installEventFilter(this);
    m_password->installEventFilter(this);
    connect(m_userId, &QLineEdit::textChanged, this, &TPasswordDlg::updateButtons);
    connect(m_password, &QLineEdit::textChanged, this, &TPasswordDlg::updateButtons);
    connect(m_ok, &QPushButton::clicked, this, &TPasswordDlg::tryAccept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both boxes start empty, so OK starts disabled and is not the default button.
    updateButtons();
}

// Runs on every show, so a dialog reused after a wrong code starts again with an empty password.
// Focus goes to the password box unless no clerk id could be prefilled.
void TPasswordDlg::showEvent(QShowEvent* event) {
    m_password->clear();
    m_userId->setText(ClerkId());
    refreshWait();
    (m_userId->text().isEmpty() ? m_userId : m_password)->setFocus();
    QDialog::showEvent(event);
}

bool TPasswordDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter in either box submits once both are filled, as in the log-on; before that it
    // moves on to the box still empty.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_ok->isEnabled())
                tryAccept();
            else
                (m_userId->text().isEmpty() ? m_userId : m_password)->setFocus();
            // The key is consumed here, so neither the line edit nor the dialog's default button
            // acts on the same Enter a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPasswordDlg::updateButtons() {
    // A pending wait keeps OK disabled even with both boxes filled. Clearing the default flag as
    // well stops Enter from pressing a disabled button.
    const bool ready =
        !m_userId->text().isEmpty() && !m_password->text().isEmpty() && m_wait.count() == 0;
    m_ok->setEnabled(ready);
    m_ok->setDefault(ready);
}

void TPasswordDlg::refreshWait() {
    try {
        // A failure to read the guard's file is treated as no wait, so the dialog stays usable.
        m_wait = m_guard.remainingWait(QLatin1String(SupportCodeSubject));
    } catch (const Error&) {
        m_wait = std::chrono::milliseconds(0); // the attempt itself reports the file
    }
    if (m_wait.count() > 0) {
        // Rounds up so a wait is never shown as 0 s: 1500 ms gives (1500 + 999) / 1000 = 2, and 1
        // ms gives 1.
        const auto seconds = (m_wait.count() + 999) / 1000;
        m_status->setText(QStringLiteral("Too many wrong passwords: wait %1 s").arg(seconds));
        // A running timer is left alone, because this method is itself called from the timer's
        // timeout.
        if (!m_waitTimer->isActive())
            m_waitTimer->start();
    } else {
        m_status->setText(QStringLiteral("Enter your user ID and Qel password"));
        // Stopping here ends the refreshes once the wait is over; the next wrong code restarts
        // them through refreshWait.
        m_waitTimer->stop();
    }
    updateButtons();
}

void TPasswordDlg::tryAccept() {
    // Ignores clicks or Enter arriving while a box is empty or a wait is pending.
    if (!m_ok->isEnabled())
        return;
    // Cut to eight characters and upper-cased here as well, whatever the typing hook left in the
    // box.
    const QString userId = m_userId->text().left(8).toUpper();
    SupportAttempt attempt{SupportOutcome::Refused, std::chrono::milliseconds(0)};
    try {
        attempt = TrySupportCode(m_guard, m_constants, m_today, ClerkId(), userId,
                                 m_password->text(), m_purpose);
    } catch (const Error& e) {
        // On an Error the message is shown and the boxes and the wait are left as they were.
        messageBoxes().warning(e.message());
        return;
    }
    if (attempt.outcome == SupportOutcome::Accepted) {
        accept();
        return;
    }
    // Only Refused gets a message; any outcome other than Accepted or Refused goes straight to
    // clearing the password.
    if (attempt.outcome == SupportOutcome::Refused)
        messageBoxes().information(
            QStringLiteral("Invalid password, please contact Qel Customer Support."));
    m_password->clear();
    m_password->setFocus();
    // Re-reading the wait after a wrong code lets a new lock-out from the guard disable OK at
    // once.
    refreshWait();
}

bool AskSupportPassword(QWidget* parent, const QString& purpose) {
    // The constants come from the machine settings file and the guard uses its default file; the
    // result is true only when the dialog was accepted.
    const TQelRegistry registry(machineSettingsFile());
    TPasswordDlg dialog(SupportConstants::read(registry), purpose,
                        TAttemptGuard(TAttemptGuard::defaultFile()), parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace brl
