/*
 * Two dialogs for keeping clerk accounts. TfrmClerks lists the ids of a TClerkAccounts it borrows
 * by reference and, for add and reset, runs TClerkAccountDlg through the replaceable
 * runAccountDialog before calling the store. The account dialog enables OK once every field holds
 * something, then on OK checks the id and password rules with CheckNewAccount and accepts only
 * when they pass, so the store receives input that has already been checked. After each change the
 * list is reloaded from the store, and the reset and remove buttons follow whether a row is
 * current.
 */
#include "shell/ClerksDlg.h"

#include "shell/core/ClerkAccounts.h"
#include "toolkit/Help.h"
#include "shell/Logon.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/core/Error.h"
#include "toolkit/MessageBoxes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace brl {

TClerkAccountDlg::TClerkAccountDlg(const QString& fixedId, QWidget* parent)
    : QDialog(parent), m_userId(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_confirm(new QLineEdit(this)), m_ok(new QPushButton(QStringLiteral("&OK"), this)) {
    setWindowTitle(fixedId.isEmpty() ? QStringLiteral("Add Clerk")
                                     : QStringLiteral("Reset Password of %1").arg(fixedId));
    // CustomizeWindowHint with only the title hint leaves the title bar without close or help
    // buttons, so the dialog ends through OK or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    installClerkIdKeyFilter(m_userId);
    m_userId->setText(fixedId);
    // When resetting, the id is shown but cannot be edited, so the new password goes to the clerk
    // chosen in the list.
    m_userId->setReadOnly(!fixedId.isEmpty());
    m_userId->setStatusTip(QStringLiteral("The clerk's user ID: 2 to 8 letters, digits, # or &"));
    for (QLineEdit* box : {m_password, m_confirm}) {
        box->setEchoMode(QLineEdit::Password);
        // The cap keeps typed or pasted text within the store's upper limit.
        box->setMaxLength(MaxPasswordLength);
    }
    m_password->setStatusTip(QStringLiteral("The new password, at least %1 characters")
                                 .arg(MinPasswordLength));
    m_confirm->setStatusTip(QStringLiteral("Type the new password again"));

    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("User ID:"), m_userId);
    form->addRow(QStringLiteral("New password:"), m_password);
    form->addRow(QStringLiteral("Confirm password:"), m_confirm);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    for (QLineEdit* box : {m_userId, m_password, m_confirm})
        connect(box, &QLineEdit::textChanged, this, &TClerkAccountDlg::updateButtons);
    connect(m_ok, &QPushButton::clicked, this, &TClerkAccountDlg::tryAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    (fixedId.isEmpty() ? m_userId : m_password)->setFocus();
    // Sets the starting button state: in reset the id is filled but both passwords are empty, so
    // OK starts disabled.
    updateButtons();
}

QString TClerkAccountDlg::userId() const { return m_userId->text().toUpper(); }
QString TClerkAccountDlg::password() const { return m_password->text(); }

void TClerkAccountDlg::updateButtons() {
    // Only presence is tested here, two characters being the shortest valid id; the full rules
    // wait for tryAccept.
    const bool ready = m_userId->text().size() >= 2 && !m_password->text().isEmpty() &&
                       !m_confirm->text().isEmpty();
    m_ok->setEnabled(ready);
    // Default follows enabled, so Enter triggers OK only once it can act.
    m_ok->setDefault(ready);
}

void TClerkAccountDlg::tryAccept() {
    // Returns at once while OK is disabled, so a call that comes with incomplete fields does
    // nothing.
    if (!m_ok->isEnabled())
        return;
    // userId is upper-cased, so an id typed as "ab12" is checked as "AB12".
    const QString refusal = CheckNewAccount(userId(), m_password->text(), m_confirm->text());
    if (!refusal.isEmpty()) {
        messageBoxes().warning(refusal);
        // Both password fields are cleared on any refusal, an id refusal included, and the cursor
        // goes back to the first password.
        m_confirm->clear();
        m_password->clear();
        m_password->setFocus();
        return;
    }
    accept();
}

TfrmClerks::TfrmClerks(TClerkAccounts& accounts, QWidget* parent)
    : QDialog(parent), m_accounts(accounts), m_list(new QListWidget(this)),
      m_add(new QPushButton(QStringLiteral("&Add..."), this)),
      m_reset(new QPushButton(QStringLiteral("&Reset Password..."), this)),
      m_remove(new QPushButton(QStringLiteral("Re&move"), this)) {
    setObjectName(QStringLiteral("TfrmClerks"));
    setWindowTitle(QStringLiteral("Clerks"));
    setProperty("helpContext", ClerksHelpContext);
    // The default shows the dialog modally; a replacement can fill in the fields and return
    // Accepted without showing anything.
    runAccountDialog = [](TClerkAccountDlg& dialog) { return dialog.exec(); };

    m_list->setStatusTip(QStringLiteral("Clerks who may log on"));
    m_add->setStatusTip(QStringLiteral("Add a clerk with a password"));
    m_reset->setStatusTip(QStringLiteral("Give the selected clerk a new password"));
    m_remove->setStatusTip(QStringLiteral("Remove the selected clerk's account"));
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setStatusTip(QStringLiteral("Close this screen"));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_reset, m_remove, help})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("User IDs:"), this));
    layout->addLayout(row);

    connect(m_list, &QListWidget::currentRowChanged, this, &TfrmClerks::updateButtons);
    connect(m_add, &QPushButton::clicked, this, &TfrmClerks::addClerk);
    connect(m_reset, &QPushButton::clicked, this, &TfrmClerks::resetPassword);
    connect(m_remove, &QPushButton::clicked, this, &TfrmClerks::removeClerk);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(ClerksHelpContext, this); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    reload();
}

void TfrmClerks::keyPressEvent(QKeyEvent* event) {
    // Alt+X or Ctrl+X closes the screen the same way as Close.
    const bool exitKey = event->key() == Qt::Key_X &&
                         (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
    if (exitKey) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        showHelpContext(ClerksHelpContext, this);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Selects the row whose text equals select exactly, otherwise row 0. On an empty list there is no
// row 0, so nothing is current and updateButtons disables reset and remove.
void TfrmClerks::reload(const QString& select) {
    m_list->clear();
    m_list->addItems(m_accounts.clerkIds());
    const auto found = m_list->findItems(select, Qt::MatchExactly);
    m_list->setCurrentRow(found.isEmpty() ? 0 : m_list->row(found.front()));
    updateButtons();
}

void TfrmClerks::updateButtons() {
    // currentRow is -1 when no row is current.
    const bool selected = m_list->currentRow() >= 0;
    m_reset->setEnabled(selected);
    m_remove->setEnabled(selected);
}

QString TfrmClerks::currentId() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->text() : QString();
}

void TfrmClerks::addClerk() {
    TClerkAccountDlg dialog(QString(), this);
    // Anything but Accepted, such as Cancel, leaves the store untouched.
    if (runAccountDialog(dialog) != QDialog::Accepted)
        return;
    try {
        // The busy cursor covers the memory-hard hashing and the file write, and ends when the try
        // block ends.
        BusyCursor busy;
        m_accounts.addClerk(dialog.userId(), dialog.password());
    } catch (const Error& e) {
        // The store's refusals (a duplicate id, a broken rule) are shown and the list stays as it
        // was.
        messageBoxes().warning(e.message());
        return;
    }
    // The new id is selected after the reload; userId is upper case, like the stored id, so the
    // exact match finds it.
    reload(dialog.userId());
}

void TfrmClerks::resetPassword() {
    const QString id = currentId();
    if (id.isEmpty())
        return;
    TClerkAccountDlg dialog(id, this);
    if (runAccountDialog(dialog) != QDialog::Accepted)
        return;
    {
        BusyCursor busy;
        // The inner block ends the busy cursor before the confirmation box appears.
        m_accounts.resetPassword(id, dialog.password());
    }
    messageBoxes().information(QStringLiteral("The password of %1 has been changed.").arg(id));
}

void TfrmClerks::removeClerk() {
    const QString id = currentId();
    if (id.isEmpty())
        return;
    // Without any account the next log-on would let anybody create one.
    if (m_list->count() == 1) {
        // The count is that of the list as last reloaded from the store.
        messageBoxes().warning(QStringLiteral("The last clerk account cannot be removed."));
        return;
    }
    // Continues only when the clerk answers yes.
    if (!messageBoxes().yesNo(QStringLiteral("Remove the account of %1 ?").arg(id)))
        return;
    m_accounts.removeClerk(id);
    // Reloading without a selection puts the cursor back on the first row.
    reload();
}

} // namespace brl
