/*
 * Dialog for choosing between the local data folder and a PostgreSQL server, editing the server's
 * connection fields and, on OK, writing the setting to the registry and any typed password to the
 * secret store. showSetting fills the fields from the setting read at construction, setting()
 * reads them back, and checkedSetting validates with CheckDatabaseSetting and puts the keyboard on
 * the field at fault. Test, both copies and OK all pass through checkedSetting first, and the
 * password they use comes from the typed field first, then from the server library or the secret
 * store. m_changed records whether the written setting differs from the one opened.
 */
#include "shell/DatabaseDlg.h"

#include "shell/DatabaseChoice.h"

#include "host/CommSetupDlg.h"
#include "shell/core/QelRegistry.h"
#include "shell/core/ServerLook.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/Help.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/core/Error.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace brl {

namespace {

constexpr int DatabaseHelpContext = 1250;
// The order of the encryption list; each item carries its mode's int value as data, which is how
// setting() and showSetting map between the list and TlsMode.
constexpr std::array<TlsMode, 4> Modes = {TlsMode::Disable, TlsMode::Prefer, TlsMode::Require,
                                          TlsMode::VerifyFull};

// The edit has no parent until the form layout places it in m_serverFields. Its object name lets
// it be found by name; the default length limit is 255, and the port field passes 5, room for any
// port up to 65535.
QLineEdit* field(const char* name, const QString& hint, int maxLength = 255) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setStatusTip(hint);
    edit->setToolTip(hint);
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

// m_opened is read from the registry once here and later compared with what accept writes.
TfrmDatabase::TfrmDatabase(const TQelRegistry& registry, QWidget* parent)
    : QDialog(parent), m_registry(registry), m_opened(ReadDatabaseSetting(registry)),
      m_local(new QRadioButton(QStringLiteral("&Local data folder"))),
      m_server(new QRadioButton(QStringLiteral("Database &server (PostgreSQL)"))),
      m_serverFields(new QWidget),
      m_host(field("Host", QStringLiteral("The name or address of the database server"))),
      m_port(field("Port", QStringLiteral("The server's port, 5432 unless told otherwise"), 5)),
      m_database(field("DatabaseName", QStringLiteral("The database that holds the agency's tables"))),
      m_user(field("User", QStringLiteral("The user name this workstation logs on to the server with"))),
      m_password(field("ServerPassword", QStringLiteral("The server password; kept in the desktop's secret store"))),
      m_tls(new QComboBox),
      m_rootCertificate(field("RootCertificate", QStringLiteral("Optional: the certificate of the authority that signed the server's (full path)"))),
      m_clientCertificate(field("ClientCertificate", QStringLiteral("Optional: this workstation's certificate (full path)"))),
      m_clientKey(field("ClientKey", QStringLiteral("Optional: the key of this workstation's certificate (full path)"))),
      m_test(new QPushButton(QStringLiteral("&Test"))),
      m_copyTo(new QPushButton(QStringLiteral("Copy Tables to Ser&ver..."))),
      m_copyFrom(new QPushButton(QStringLiteral("Copy Tables &from Server..."))),
      m_findings(new QLabel) {
    setObjectName(QStringLiteral("TfrmDatabase"));
    setWindowTitle(QLatin1String(DatabaseCaption));
    setProperty("helpContext", DatabaseHelpContext);
    m_local->setObjectName(QStringLiteral("Local"));
    m_server->setObjectName(QStringLiteral("Server"));
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_local);
    kinds->addButton(m_server);
    m_password->setEchoMode(QLineEdit::Password);
    // The field is never filled from the setting; left empty it means "keep the stored password",
    // which the placeholder tells the clerk.
    m_password->setPlaceholderText(QStringLiteral("(unchanged)"));
    m_tls->setObjectName(QStringLiteral("Tls"));
    m_tls->setToolTip(QStringLiteral("How the connection is encrypted: verify-full also checks "
                                     "the server's certificate and name"));
    for (const TlsMode mode : Modes)
        m_tls->addItem(tlsModeName(mode), static_cast<int>(mode));
    m_test->setObjectName(QStringLiteral("Test"));
    m_test->setStatusTip(QStringLiteral("Connect to the server and tell what it holds"));
    m_copyTo->setObjectName(QStringLiteral("CopyToServer"));
    m_copyTo->setStatusTip(QStringLiteral("Copy this workstation's tables to the server"));
    m_copyFrom->setObjectName(QStringLiteral("CopyFromServer"));
    m_copyFrom->setStatusTip(QStringLiteral("Copy the server's tables into this workstation's "
                                            "data folder"));
    m_findings->setObjectName(QStringLiteral("Findings"));
    m_findings->setWordWrap(true);
    m_findings->setFrameShape(QFrame::StyledPanel);
    // Reserves about four lines of text for the findings.
    m_findings->setMinimumHeight(m_findings->fontMetrics().lineSpacing() * 4);
    m_findings->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The server fields sit on one widget so that kindChanged can enable or disable all of them at
    // once.
    auto* form = new QFormLayout(m_serverFields);
    const auto addRow = [form](const QString& label, QWidget* box) {
        auto* l = new QLabel(label);
        // The buddy makes the label's & shortcut move the keyboard to its field.
        l->setBuddy(box);
        form->addRow(l, box);
    };
    addRow(QStringLiteral("Server &name:"), m_host);
    addRow(QStringLiteral("&Port:"), m_port);
    addRow(QStringLiteral("&Database:"), m_database);
    addRow(QStringLiteral("&User:"), m_user);
    addRow(QStringLiteral("Pass&word:"), m_password);
    addRow(QStringLiteral("&Encryption (TLS):"), m_tls);
    addRow(QStringLiteral("&Authority certificate:"), m_rootCertificate);
    addRow(QStringLiteral("Client &certificate:"), m_clientCertificate);
    addRow(QStringLiteral("Client &key:"), m_clientKey);

    auto* ok = new QPushButton(QStringLiteral("&OK"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    ok->setObjectName(QStringLiteral("OK"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    ok->setDefault(true);
    auto* serverButtons = new QHBoxLayout;
    serverButtons->addWidget(m_test);
    serverButtons->addStretch();
    serverButtons->addWidget(m_copyTo);
    serverButtons->addWidget(m_copyFrom);
    auto* buttons = new QHBoxLayout;
    auto* note = new QLabel(QStringLiteral("A change takes effect at the next log-on."));
    note->setObjectName(QStringLiteral("Note"));
    buttons->addWidget(note, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_local);
    layout->addWidget(m_server);
    layout->addWidget(m_serverFields);
    layout->addLayout(serverButtons);
    layout->addWidget(m_findings);
    layout->addLayout(buttons);

    connect(m_local, &QRadioButton::toggled, this, &TfrmDatabase::kindChanged);
    connect(m_test, &QPushButton::clicked, this, &TfrmDatabase::test);
    // The copy buttons call whatever function was placed in copyToServer or copyFromServer; while
    // it is empty, updateCopyButtons keeps the button disabled and copy returns at once.
    connect(m_copyTo, &QPushButton::clicked, this, [this] { copy(copyToServer); });
    connect(m_copyFrom, &QPushButton::clicked, this, [this] { copy(copyFromServer); });
    connect(ok, &QPushButton::clicked, this, &TfrmDatabase::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter moves on through the fields; OK is a button of its own (Alt+O).
    for (QLineEdit* box : {m_host, m_port, m_database, m_user, m_password, m_rootCertificate,
                           m_clientCertificate, m_clientKey})
        connect(box, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });

    // showSetting ends with kindChanged, so the enabled states match the setting before the dialog
    // is shown.
    showSetting(m_opened);
    (m_opened.onServer() ? static_cast<QWidget*>(m_host) : m_local)->setFocus();
}

void TfrmDatabase::showSetting(const DatabaseSetting& setting) {
    (setting.onServer() ? m_server : m_local)->setChecked(true);
    // For a local setting the server fields show a default DatabaseSetting's values, so switching
    // to the server starts from those defaults.
    const DatabaseSetting shown = setting.onServer() ? setting : DatabaseSetting{};
    m_host->setText(shown.host);
    m_port->setText(QString::number(shown.port));
    m_database->setText(shown.database);
    m_user->setText(shown.user);
    // When no item carries the mode, findData gives -1 and the list shows no selection.
    m_tls->setCurrentIndex(m_tls->findData(static_cast<int>(shown.tls)));
    m_rootCertificate->setText(shown.rootCertificate);
    m_clientCertificate->setText(shown.clientCertificate);
    m_clientKey->setText(shown.clientKey);
    kindChanged();
}

void TfrmDatabase::kindChanged() {
    const bool server = m_server->isChecked();
    m_serverFields->setEnabled(server);
    m_test->setEnabled(server);
    updateCopyButtons();
}

void TfrmDatabase::updateCopyButtons() {
    const bool server = m_server->isChecked();
    // A std::function is false while nothing has been assigned to it.
    m_copyTo->setEnabled(server && bool(copyToServer));
    m_copyFrom->setEnabled(server && bool(copyFromServer));
}

DatabaseSetting TfrmDatabase::setting() const {
    DatabaseSetting s;
    // A local choice returns a default DatabaseSetting; the server fields are not read.
    if (!m_server->isChecked())
        return s;
    s.kind = DatabaseKind::Server;
    s.host = m_host->text().trimmed();
    bool ok = false;
    const int port = m_port->text().trimmed().toInt(&ok);
    // A port that is empty or not a number reaches CheckDatabaseSetting as -1, not 0.
    s.port = ok ? port : -1;
    s.database = m_database->text().trimmed();
    s.user = m_user->text().trimmed();
    s.tls = static_cast<TlsMode>(m_tls->currentData().toInt());
    s.rootCertificate = m_rootCertificate->text().trimmed();
    s.clientCertificate = m_clientCertificate->text().trimmed();
    s.clientKey = m_clientKey->text().trimmed();
    return s;
}

std::optional<DatabaseSetting> TfrmDatabase::checkedSetting() {
    const DatabaseSetting s = setting();
    const QString problem = CheckDatabaseSetting(s);
    if (problem.isEmpty())
        return s;
    messageBoxes().warning(problem);
    // The keyboard goes to the field at fault.
    QLineEdit* culprit = m_host;
    // The field is picked by words in the message, tested in this order, so a message naming both
    // "port" and "key" goes to the port; a message with none of these words leaves the host.
    // "client" and "key" both lead to the client certificate field.
    if (problem.contains(QLatin1String("port")))
        culprit = m_port;
    else if (problem.contains(QLatin1String("database")))
        culprit = m_database;
    else if (problem.contains(QLatin1String("user name")))
        culprit = m_user;
    else if (problem.contains(QLatin1String("authority")))
        culprit = m_rootCertificate;
    else if (problem.contains(QLatin1String("client")) || problem.contains(QLatin1String("key")))
        culprit = m_clientCertificate;
    culprit->setFocus();
    culprit->selectAll();
    return std::nullopt;
}

QString TfrmDatabase::passwordFor(const DatabaseSetting& s) const {
    // The typed password comes first; when the server library has its own, none is put in the URL;
    // otherwise the secret store's entry, else an empty string.
    if (!m_password->text().isEmpty())
        return m_password->text();
    if (ServerLibraryHasPassword(s))
        return {};
    const TSecretStore::Read kept = TSecretStore().read(s.secretKey());
    return kept.status == TSecretStore::Status::Found ? kept.password : QString();
}

void TfrmDatabase::test() {
    const std::optional<DatabaseSetting> s = checkedSetting();
    if (!s)
        return;
    try {
        BusyCursor busy;
        m_findings->setText(QStringLiteral("Connecting to %1...").arg(s->address()));
        // On success the findings replace the "Connecting" line; on Error the catch below replaces
        // it with the message.
        const ServerFindings found = LookAtServer(*s, s->connectionUrl(passwordFor(*s)));
        m_findings->setText(DescribeFindings(*s, found));
    } catch (const Error& e) {
        m_findings->setText(e.message());
    }
}

void TfrmDatabase::copy(const std::function<void(QWidget*, const QString&)>& work) {
    if (!work)
        return;
    const std::optional<DatabaseSetting> s = checkedSetting();
    if (!s)
        return;
    // The password typed here, else the one the workstation keeps for that server; the URL
    // that carries it stays in memory and the copy window shows it without.
    const QString typed = m_password->text();
    // With the field empty, ChooseDatabase runs the same server library and secret store lookup
    // that passwordFor uses after the typed field.
    work(this, typed.isEmpty() ? ChooseDatabase(*s).connectionUrl : s->connectionUrl(typed));
}

void TfrmDatabase::accept() {
    const std::optional<DatabaseSetting> s = checkedSetting();
    if (!s)
        return;
    const QString password = m_password->text();
    // The typed password is kept in a local for the secret store and taken out of the field before
    // the registry write.
    m_password->clear();
    try {
        WriteDatabaseSetting(m_registry, *s);
    } catch (const Error& e) {
        messageBoxes().warning(e.message());
        return;
    }
    // The whole setting is compared, password excluded, so a newly typed password alone does not
    // mark the choice as changed.
    m_changed = !(*s == m_opened);
    // A password is stored only for a server and only when one was typed; when the secret store
    // does not take it, the dialog still closes, since the setting is already written.
    if (s->onServer() && !password.isEmpty() && !TSecretStore().write(s->secretKey(), password))
        messageBoxes().warning(QStringLiteral(
            "No secret store answered, so the server's password was not kept. Give it to the "
            "program in the server library's password file (~/.pgpass) or in PGPASSWORD."));
    QDialog::accept();
}

void TfrmDatabase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        showHelpContext(DatabaseHelpContext, this);
        return;
    }
    // Enter in a field moves on (returnPressed); it never closes the window by itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    // Return and Enter never reach QDialog here, which would otherwise press the default OK
    // button.
    QDialog::keyPressEvent(event);
}

} // namespace brl
