/*
 * Gives the communication library its desktop windows: editing a phonebook entry in the setup
 * dialog, showing the transfer log in the log viewer with a choice to clear it, and finding the
 * host password. The password depends first on whether a key file with a passphrase is in use,
 * then on the secret store, and only then on the clerk through TCommPasswordDlg, which may hand
 * the typed answer back to the store. TCommDesktop passes itself to its InstallCommUi member when
 * it is constructed.
 */
#include "host/CommDesktop.h"

#include "host/core/CommLog.h"
#include "host/CommSetupDlg.h"
#include "host/core/SshKeys.h"
#include "maintenance/Logview.h"
#include "toolkit/MessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brl {

TCommDesktop::TCommDesktop() : m_installed(*this) {}

// Returns the name the entry was saved under, or an empty string when the clerk cancels; the
// dialog works on a local phonebook object obtained from DCommPhonebook.
QString TCommDesktop::editEntry(QWidget* window, const QString& name) {
    const TCommPhonebook phonebook = DCommPhonebook();
    TCommSetupDlg dialog(phonebook, name, window);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.entryName();
}

void TCommDesktop::viewLog(QWidget* window) {
    const QString fileName = commLogFile();
    if (!QFile::exists(fileName)) {
        messageBoxes().information(QStringLiteral("No log information available"));
        return;
    }
    bool clear = false;
    {
        // The viewer lives in its own block, so it is gone before the file may be removed; only
        // the viewer's ClearLog result removes the log.
        TLogViewerForm viewer(fileName, QLatin1String(CommLogTitle), window);
        clear = viewer.exec() == TLogViewerForm::ClearLog;
    }
    if (clear)
        QFile::remove(fileName);
}

// Three outcomes: the password, an empty string when no secret is needed, or nullopt when the
// clerk cancels the dialog.
std::optional<QString> TCommDesktop::password(const TCommSettings& settings) {
    if (settings.usesKeyFile()) {
        // A key without a passphrase needs nothing; an unreadable one is reported by the call.
        QFile key(expandHomeFolder(settings.privateKeyFile));
        // Only the first 1 MiB of the key file is examined to learn whether it is encrypted.
        if (!key.open(QIODevice::ReadOnly) || !privateKeyInfo(key.read(1024 * 1024)).encrypted)
            return QString();
    }
    const TSecretStore store;
    const TSecretStore::Read stored = store.read(settings.secretKey());
    if (stored.status == TSecretStore::Status::Found)
        return stored.password;
    // The keep option is offered only when the store answered Missing; when it is Unavailable, the
    // clerk's answer stays in memory only.
    TCommPasswordDlg dialog(settings, stored.status == TSecretStore::Status::Missing,
                            QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString typed = dialog.password();
    // The typed password is returned whether or not the store write succeeds.
    if (dialog.keepInStore())
        store.write(settings.secretKey(), typed);
    return typed;
}

TCommPasswordDlg::TCommPasswordDlg(const TCommSettings& settings, bool storeAnswers,
                                   QWidget* parent)
    : QDialog(parent), m_password(new QLineEdit), m_keep(new QCheckBox), m_storeAnswers(storeAnswers) {
    setObjectName(QStringLiteral("TCommPasswordDlg"));
    setWindowTitle(QLatin1String(CommPasswordCaption));
    auto* prompt = new QLabel;
    prompt->setTextFormat(Qt::PlainText); // the names come from the settings file
    prompt->setText(settings.usesKeyFile()
                        ? QStringLiteral("Passphrase of the key %1 for %2 at %3:")
                              .arg(expandHomeFolder(settings.privateKeyFile), settings.user, settings.displayUrl())
                        : QStringLiteral("Password of %1 at %2:").arg(settings.user, settings.displayUrl()));
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_keep->setObjectName(QStringLiteral("KeepInStore"));
    m_keep->setText(QStringLiteral("&Keep it in the desktop's secret store"));
    // Keeping is on by default whenever the store answered; otherwise the box is hidden and the
    // note explains why.
    m_keep->setChecked(storeAnswers);
    m_keep->setVisible(storeAnswers);
    auto* note = new QLabel(storeAnswers
                                ? QString()
                                : QStringLiteral("No secret store answers: the password is kept in "
                                                 "memory for this exchange only."));
    note->setObjectName(QStringLiteral("Note"));
    note->setWordWrap(true);
    note->setVisible(!storeAnswers);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_password);
    layout->addWidget(m_keep);
    layout->addWidget(note);
    layout->addWidget(buttons);
    m_password->setFocus();
}

QString TCommPasswordDlg::password() const { return m_password->text(); }
// Checked or not, the box counts only when the store answered, so keepInStore is false for an
// unavailable store.
bool TCommPasswordDlg::keepInStore() const { return m_storeAnswers && m_keep->isChecked(); }

} // namespace brl
