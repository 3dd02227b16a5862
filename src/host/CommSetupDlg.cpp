/*
 * Holds the secret-store wrapper and the connection setup dialog. TSecretStore runs each
 * QtKeychain job synchronously through finish, which spins a local event loop until the job ends
 * or SecretStoreWaitMs passes. TCommSetupDlg fills its fields from the phonebook entry and keeps
 * the stored settings, so settings() can rebuild a full TCommSettings from the fields; it also
 * enables fields by protocol. On OK, accept validates the name and the settings, saves the entry,
 * then writes any typed password to the store under the entry's secret key. The store is also read
 * once at construction to show whether a password is kept.
 */
#include "host/CommSetupDlg.h"

#include "toolkit/FileDialogs.h"
#include "toolkit/Help.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/WindowKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <qt6keychain/keychain.h>

namespace brl {

namespace {

// A store that has not answered in this time is taken as absent rather than hang the window.
constexpr int SecretStoreWaitMs = 5000;

// Runs a keychain job to its end, or to the wait limit. False when the job failed or timed out.
bool finish(QKeychain::Job& job) {
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // never a password in a plain file
    QEventLoop loop;
    bool done = false;
    // The lambda sets done before quitting, which is how a finished job is told apart from the
    // timer ending the loop.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    // The timer uses the loop as its context, so a timer still pending when finish returns is
    // dropped with the loop instead of firing later.
    QTimer::singleShot(SecretStoreWaitMs, &loop, &QEventLoop::quit);
    job.start();
    // start may finish the job before it returns; done is then already true, and the loop, which
    // would otherwise run until the timeout, is skipped.
    if (!done)
        loop.exec();
    // A job that timed out gives false, whatever its error state.
    return done && job.error() == QKeychain::NoError;
}

// The field takes all spare width (stretch 1), and zero margins keep the row aligned with the
// form's other fields.
QWidget* row(QWidget* field, QPushButton* button) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    layout->addWidget(button);
    return box;
}

QSpinBox* secondsBox(const char* name) {
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    // Timeouts start at 1 second; setValue clamps a stored 0, or a value above MaxCommTimeout,
    // into this range when it is shown, and settings() then returns the clamped value.
    box->setRange(1, MaxCommTimeout);
    box->setSuffix(QStringLiteral(" s"));
    return box;
}

} // namespace

TSecretStore::Read TSecretStore::read(const QString& key) const {
    QKeychain::ReadPasswordJob job{QString::fromLatin1(SecretStoreService)};
    job.setKey(key);
    // The result is Missing only when the store itself reported no such entry; any other failure,
    // including no answer within the wait, gives Unavailable.
    if (finish(job))
        return {Status::Found, job.textData()};
    if (job.error() == QKeychain::EntryNotFound)
        return {Status::Missing, {}};
    return {Status::Unavailable, {}};
}

bool TSecretStore::write(const QString& key, const QString& password) const {
    QKeychain::WritePasswordJob job{QString::fromLatin1(SecretStoreService)};
    job.setKey(key);
    job.setTextData(password);
    return finish(job);
}

bool TSecretStore::remove(const QString& key) const {
    QKeychain::DeletePasswordJob job{QString::fromLatin1(SecretStoreService)};
    job.setKey(key);
    return finish(job);
}

TCommSetupDlg::TCommSetupDlg(const TCommPhonebook& phonebook, const QString& entryName,
                             QWidget* parent)
    : QDialog(parent), m_phonebook(phonebook), m_name(entryName), m_newEntry(entryName.isEmpty()),
      m_entry(new QLineEdit), m_protocol(new QComboBox), m_host(new QLineEdit),
      m_port(new QSpinBox), m_user(new QLineEdit), m_password(new QLineEdit),
      m_passwordState(new QLabel), m_folder(new QLineEdit), m_passive(new QCheckBox),
      m_connectTimeout(secondsBox("ConnectTimeout")), m_responseTimeout(secondsBox("ResponseTimeout")),
      m_certificates(new QLineEdit), m_knownHosts(new QLineEdit), m_privateKey(new QLineEdit),
      m_passwordLabel(new QLabel) {
    setObjectName(QStringLiteral("TCommSetupDlg"));
    setWindowTitle(QLatin1String(CommSetupCaption));

    m_entry->setObjectName(QStringLiteral("EntryName"));
    m_entry->setMaxLength(64);
    // An existing entry's name is read-only, and accept saves under the original m_name, so an
    // entry cannot be renamed here.
    m_entry->setReadOnly(!m_newEntry);
    m_entry->setToolTip(QStringLiteral("The name of this host connection"));
    m_protocol->setObjectName(QStringLiteral("Protocol"));
    // Each item carries the protocol's enum value as data; showSettings and settings() find and
    // read the selection by this value, not by position.
    for (const CommProtocol protocol : {CommProtocol::Ftp, CommProtocol::Ftps, CommProtocol::Sftp})
        m_protocol->addItem(protocolName(protocol), static_cast<int>(protocol));
    m_host->setObjectName(QStringLiteral("Host"));
    m_host->setToolTip(QStringLiteral("Name or address of the Qel host"));
    m_port->setObjectName(QStringLiteral("Port"));
    // 0 is the minimum, so a port of 0 is displayed as "Standard" and saved as 0.
    m_port->setRange(0, 65535);
    m_port->setSpecialValueText(QStringLiteral("Standard"));
    m_port->setToolTip(QStringLiteral("Standard: 21 for FTP and FTPS, 22 for SFTP"));
    m_user->setObjectName(QStringLiteral("User"));
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    // An empty field leaves the kept password alone: accept writes to the store only when
    // something was typed.
    m_password->setPlaceholderText(QStringLiteral("unchanged"));
    m_password->setToolTip(QStringLiteral("Type a password to keep it in the desktop's secret store"));
    m_passwordState->setObjectName(QStringLiteral("PasswordState"));
    m_passwordState->setWordWrap(true);
    m_folder->setObjectName(QStringLiteral("RemoteFolder"));
    m_folder->setToolTip(QStringLiteral("Folder on the host; empty for the account's own folder"));
    m_passive->setObjectName(QStringLiteral("Passive"));
    m_passive->setText(QStringLiteral("&Passive mode (the program opens the data connections)"));
    m_certificates->setObjectName(QStringLiteral("TrustedCertificates"));
    m_certificates->setPlaceholderText(QStringLiteral("the system's certificate authorities"));
    m_knownHosts->setObjectName(QStringLiteral("KnownHosts"));
    m_knownHosts->setPlaceholderText(QStringLiteral("~/.ssh/known_hosts"));
    m_privateKey->setObjectName(QStringLiteral("PrivateKey"));
    m_privateKey->setPlaceholderText(QStringLiteral("none: log on with the password"));
    m_privateKey->setToolTip(QStringLiteral("A private key file (OpenSSH or PEM) for hosts that "
                                            "let in by key; its passphrase is kept like a password"));

    auto* browseCertificates = new QPushButton(QStringLiteral("&Browse..."));
    browseCertificates->setObjectName(QStringLiteral("BrowseCertificates"));
    connect(browseCertificates, &QPushButton::clicked, this, [this] {
        browse(m_certificates, QStringLiteral("Trusted Certificates"),
               QStringLiteral("Certificates (*.pem *.crt);;All files (*)"));
    });
    auto* browseKnownHosts = new QPushButton(QStringLiteral("Br&owse..."));
    browseKnownHosts->setObjectName(QStringLiteral("BrowseKnownHosts"));
    connect(browseKnownHosts, &QPushButton::clicked, this, [this] {
        browse(m_knownHosts, QStringLiteral("Known Hosts"), QStringLiteral("All files (*)"));
    });
    auto* browseKey = new QPushButton(QStringLiteral("Fin&d..."));
    browseKey->setObjectName(QStringLiteral("BrowsePrivateKey"));
    connect(browseKey, &QPushButton::clicked, this, [this] {
        browse(m_privateKey, QStringLiteral("Private Key"), QStringLiteral("All files (*)"));
    });
    // Each row wraps a field and its button together, so protocolChanged enables or disables both
    // at once.
    m_ftpsRow = row(m_certificates, browseCertificates);
    m_sftpRow = row(m_knownHosts, browseKnownHosts);
    m_keyRow = row(m_privateKey, browseKey);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Connection:"), m_entry);
    form->addRow(QStringLiteral("P&rotocol:"), m_protocol);
    form->addRow(QStringLiteral("Ho&st:"), m_host);
    form->addRow(QStringLiteral("Por&t:"), m_port);
    form->addRow(QStringLiteral("&User:"), m_user);
    // The password row's label is a member because keyFileChanged rewrites its text between
    // password and passphrase.
    m_passwordLabel->setBuddy(m_password);
    form->addRow(m_passwordLabel, m_password);
    form->addRow(QString(), m_passwordState);
    form->addRow(QStringLiteral("Remote &folder:"), m_folder);
    form->addRow(QString(), m_passive);
    form->addRow(QStringLiteral("Co&nnect timeout:"), m_connectTimeout);
    form->addRow(QStringLiteral("R&esponse timeout:"), m_responseTimeout);
    form->addRow(QStringLiteral("Trusted certif&icates:"), m_ftpsRow);
    form->addRow(QStringLiteral("&Known hosts:"), m_sftpRow);
    auto* keyLabel = new QLabel(QStringLiteral("Private ke&y file:"));
    keyLabel->setBuddy(m_privateKey);
    form->addRow(keyLabel, m_keyRow);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("btnHelp"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TCommSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TCommSetupDlg::reject);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(CommSetupHelpContext, this); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    new WindowKeys(this, [this] { reject(); }, [this] { reject(); });

    // These connections are made only after the rows exist: addItem above already changed the
    // current index, and protocolChanged reaching the still unset m_ftpsRow, m_sftpRow and
    // m_keyRow at that point would use uninitialized pointers.
    connect(m_protocol, &QComboBox::currentIndexChanged, this, &TCommSetupDlg::protocolChanged);
    connect(m_privateKey, &QLineEdit::textChanged, this, &TCommSetupDlg::keyFileChanged);
    // A new entry, or a name for which the phonebook returns nothing, starts from default
    // TCommSettings.
    const std::optional<TCommSettings> stored = m_newEntry ? std::nullopt : phonebook.entry(entryName);
    // The first entry of a fresh phonebook gets the usual name; the clerk may change it.
    const bool first = m_newEntry && phonebook.entryNames().isEmpty();
    m_entry->setText(m_newEntry ? (first ? QLatin1String(DefaultEntryName) : QString()) : entryName);
    m_stored = stored.value_or(TCommSettings{});
    showSettings(m_stored);
    // This reads the secret store, so opening the dialog for an existing entry can wait up to
    // SecretStoreWaitMs for a store that does not answer.
    showPasswordState();
    resize(sizeHint().expandedTo(QSize(480, 0)));
    (m_newEntry ? m_entry : m_host)->setFocus();
}

void TCommSetupDlg::showSettings(const TCommSettings& settings) {
    m_protocol->setCurrentIndex(m_protocol->findData(static_cast<int>(settings.protocol)));
    m_host->setText(settings.host);
    m_port->setValue(settings.port);
    m_user->setText(settings.user);
    m_folder->setText(settings.remoteFolder);
    m_passive->setChecked(settings.passive);
    m_connectTimeout->setValue(settings.connectTimeout);
    m_responseTimeout->setValue(settings.responseTimeout);
    m_certificates->setText(settings.trustedCertificates);
    m_knownHosts->setText(settings.knownHostsFile);
    m_privateKey->setText(settings.privateKeyFile);
    // Called explicitly because setCurrentIndex emits nothing when the index is already the stored
    // protocol's, as with FTP at index 0 after the first addItem.
    protocolChanged();
}

TCommSettings TCommSetupDlg::settings() const {
    TCommSettings settings = m_stored; // keeps what the dialog does not show (speed, deadline)
    // The password field is not part of the returned settings; accept handles it separately.
    settings.protocol = static_cast<CommProtocol>(m_protocol->currentData().toInt());
    settings.host = m_host->text().trimmed();
    settings.port = m_port->value();
    settings.user = m_user->text().trimmed();
    settings.remoteFolder = m_folder->text().trimmed();
    settings.passive = m_passive->isChecked();
    settings.connectTimeout = m_connectTimeout->value();
    settings.responseTimeout = m_responseTimeout->value();
    settings.trustedCertificates = m_certificates->text().trimmed();
    settings.knownHostsFile = m_knownHosts->text().trimmed();
    settings.privateKeyFile = m_privateKey->text().trimmed();
    return settings;
}

void TCommSetupDlg::protocolChanged() {
    const auto protocol = static_cast<CommProtocol>(m_protocol->currentData().toInt());
    // Passive mode applies to FTP and FTPS only, trusted certificates to FTPS, and known hosts and
    // the key file to SFTP.
    m_passive->setEnabled(protocol != CommProtocol::Sftp);
    m_ftpsRow->setEnabled(protocol == CommProtocol::Ftps);
    m_sftpRow->setEnabled(protocol == CommProtocol::Sftp);
    m_keyRow->setEnabled(protocol == CommProtocol::Sftp);
    // The label depends on usesKeyFile of the whole settings, which now include the new protocol.
    keyFileChanged();
    m_protocol->setToolTip(protocol == CommProtocol::Ftp
                               ? QStringLiteral("Plain FTP sends the password and the files unprotected")
                               : QString());
}

void TCommSetupDlg::keyFileChanged() {
    // Builds the full settings from the fields, so the label follows the same usesKeyFile test
    // that the password prompt uses at exchange time.
    const bool key = settings().usesKeyFile();
    m_passwordLabel->setText(key ? QStringLiteral("Passphr&ase:") : QStringLiteral("Pass&word:"));
    m_password->setToolTip(key ? QStringLiteral("Type the key's passphrase to keep it in the desktop's "
                                                "secret store; a key without one needs none")
                               : QStringLiteral("Type a password to keep it in the desktop's secret store"));
}

void TCommSetupDlg::browse(QLineEdit* edit, const QString& caption, const QString& filter) {
    // The file dialog opens at the field's current path; a cancelled dialog returns empty, and the
    // field is left unchanged.
    const QString chosen = fileDialogs().openFileName(this, caption, edit->text(), filter);
    if (!chosen.isEmpty())
        edit->setText(chosen);
}

void TCommSetupDlg::showPasswordState() {
    const TCommSettings current = settings();
    // A new entry, or one without a host or user, shows no state and reads nothing from the store.
    if (m_newEntry || current.host.isEmpty() || current.user.isEmpty()) {
        m_passwordState->clear();
        return;
    }
    const QString word = current.usesKeyFile() ? QStringLiteral("passphrase") : QStringLiteral("password");
    // The lookup uses the settings as shown, which at construction are the stored entry's.
    switch (m_store.read(current.secretKey()).status) {
    case TSecretStore::Status::Found:
        m_passwordState->setText(QStringLiteral("The %1 is kept in the desktop's secret store.").arg(word));
        break;
    case TSecretStore::Status::Missing:
        m_passwordState->setText(current.usesKeyFile()
                                     ? QStringLiteral("No passphrase is kept: it is asked at each "
                                                      "exchange when the key has one.")
                                     : QStringLiteral("No password is kept: it is asked at each exchange."));
        break;
    case TSecretStore::Status::Unavailable:
        m_passwordState->setText(QStringLiteral("No secret store answers: the %1 is asked at each "
                                                "exchange and kept in memory only.")
                                     .arg(word));
        break;
    }
}

void TCommSetupDlg::accept() {
    // For an existing entry the name always comes from m_name, since the name field is read-only
    // then.
    const QString name = m_newEntry ? m_entry->text() : m_name;
    if (const QString problem = validateEntryName(name); !problem.isEmpty()) {
        messageBoxes().warning(problem);
        m_entry->setFocus();
        return;
    }
    // Only new entries are checked against the phonebook, case-insensitively: with "Main" saved,
    // typing "MAIN" is refused.
    if (m_newEntry && m_phonebook.entryNames().contains(name, Qt::CaseInsensitive)) {
        messageBoxes().warning(QStringLiteral("A connection named \"%1\" exists already.").arg(name));
        m_entry->setFocus();
        return;
    }
    const TCommSettings entered = settings();
    if (const QString problem = validateCommSettings(entered); !problem.isEmpty()) {
        messageBoxes().warning(problem);
        // Whatever the settings problem is, focus goes to the host field.
        m_host->setFocus();
        return;
    }
    // The entry is saved before the password is stored, so a store that fails or does not answer
    // still leaves the entry saved and the dialog closing normally.
    m_phonebook.saveEntry(name, entered);
    m_name = name;
    // The field is cleared as soon as its text is taken, so the typed password is not left in the
    // widget.
    const QString password = m_password->text();
    m_password->clear();
    // The key comes from the settings just entered, through the same secretKey that the password
    // lookup at exchange time uses.
    if (!password.isEmpty() && !m_store.write(entered.secretKey(), password))
        messageBoxes().information(QStringLiteral(
            "No secret store answered, so the password was not kept. It will be asked at each "
            "exchange and kept in memory only."));
    QDialog::accept();
}

} // namespace brl
