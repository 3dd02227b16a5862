/*
 * Dialog for checking and reindexing the agency's tables when they live on a database server.
 * Verify and Rebuild Indexes each run one server job through `runLongWork`, with the Verify,
 * Rebuild and Exit buttons passed in for the length of the job. The result goes into the read-only
 * findings pane, and a message box sums it up. Any `std::exception` from either job ends in an
 * error box instead of leaving the slot. Help opens a context topic; Exit and the window keys
 * close the dialog.
 */
#include "maintenance/ServerRepairForm.h"

#include "maintenance/core/ServerMaintenance.h"
#include "store/PgBackend.h"
#include "toolkit/Help.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/WindowKeys.h"
#include "toolkit/core/Error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace brl {

namespace {

// The same help topic number the file-based repair window uses.
constexpr int TableRepairHelp = 270;

// `autoDefault` is off so a button with focus does not become the dialog's default and take Enter.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    setHint(b, hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TServerRepairForm::TServerRepairForm(QString serverUrl, QWidget* parent)
    : QDialog(parent), m_url(std::move(serverUrl)), m_findings(new QPlainTextEdit(this)),
      m_statusBar(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("Table Repair Utility"));
    setObjectName(QStringLiteral("ServerRepairForm"));
    m_verify = makeButton(this, "ButtonVerify", QStringLiteral("&Verify Tables"),
                          QStringLiteral("Check every table and index on the server (changes nothing)"));
    m_reindex = makeButton(this, "ButtonRebuildIndexes", QStringLiteral("Rebuild &Indexes"),
                           QStringLiteral("Rebuild the indexes of the eleven tables on the server"));
    m_help = makeButton(this, "ButtonHelp", QStringLiteral("&Help"), QStringLiteral("Help topics"));
    m_exit = makeButton(this, "ButtonExit", QStringLiteral("E&xit"), QStringLiteral("Close this screen"));

    // The URL is shown with its password left out, since this text stays on screen.
    auto* about = new QLabel(
        QStringLiteral("The agency's tables are on the database server %1.\n\n"
                       "The server keeps its pages whole itself and repairs them from its own "
                       "backups, so there is no table file here to rebuild. Verify Tables asks the "
                       "server to check every table and index of the agency (amcheck); Rebuild "
                       "Indexes has it rebuild their indexes (REINDEX). A table the check finds "
                       "damaged is a matter for the server's administrator, or for a restore from "
                       "a backup.")
            .arg(backend::urlWithoutPassword(m_url)),
        this);
    about->setObjectName(QStringLiteral("About"));
    about->setWordWrap(true);
    m_findings->setObjectName(QStringLiteral("Findings"));
    m_findings->setReadOnly(true);
    setHint(m_findings, QStringLiteral("What the last check or rebuild found"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_verify);
    buttons->addWidget(m_reindex);
    buttons->addStretch();
    buttons->addWidget(m_help);
    buttons->addWidget(m_exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addWidget(m_findings, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_statusBar);
    // The status bar sits inside a layout, so its size grip is switched off.
    m_statusBar->setSizeGripEnabled(false);
    resize(600, 420);

    connect(m_verify, &QPushButton::clicked, this, &TServerRepairForm::verify);
    connect(m_reindex, &QPushButton::clicked, this, &TServerRepairForm::reindex);
    connect(m_help, &QPushButton::clicked, this, [this] { showHelpContext(TableRepairHelp, this); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    // The first callback closes the dialog as rejected and the second as accepted; `WindowKeys`
    // decides which keys trigger them.
    new WindowKeys(this, [this] { reject(); }, [this] { accept(); });
    new StatusHints(this, m_statusBar);
}

// When `runLongWork` returns false, the method leaves with the findings pane as it was and shows
// no message. An unreachable server writes its reason both to the pane and to a warning.
void TServerRepairForm::verify() {
    try {
        ServerCheck check;
        if (!runLongWork(this, QStringLiteral("Checking the tables on the server..."),
                         [&](const Progress& progress) { check = CheckServerTables(m_url, progress); },
                         {m_verify, m_reindex, m_exit}))
            return;
        if (!check.available) {
            m_findings->setPlainText(check.unavailable);
            messageBoxes().warning(check.unavailable);
            return;
        }
        // Damaged entries are listed before sound ones. Both prefixes are nine characters wide so
        // the names line up in the pane.
        QStringList lines;
        for (const QString& d : check.damaged)
            lines << QStringLiteral("DAMAGED  ") + d;
        for (const QString& s : check.sound)
            lines << QStringLiteral("sound    ") + s;
        m_findings->setPlainText(lines.join(QLatin1Char('\n')));
        // The warning counts the damaged entries. For example, two damaged entries give "damage in
        // 2 of its checks".
        if (check.damaged.isEmpty())
            messageBoxes().information(QStringLiteral("The tables and their indexes on the server test O.K."));
        else
            messageBoxes().warning(QStringLiteral("The server found damage in %1 of its checks (listed in "
                                                  "the window). Rebuild Indexes mends damaged indexes; "
                                                  "damaged rows are for the server's administrator or a "
                                                  "restore from a backup.")
                                       .arg(check.damaged.size()));
    } catch (const std::exception& e) {
        messageBoxes().error(errorText(e));
    }
}

// The rebuilt table names are joined with ", ", for example "Indexes rebuilt: a, b". The success
// box follows whenever the job returns without being stopped or throwing.
void TServerRepairForm::reindex() {
    try {
        QStringList rebuilt;
        if (!runLongWork(this, QStringLiteral("Rebuilding the indexes on the server..."),
                         [&](const Progress& progress) { rebuilt = ReindexServerTables(m_url, progress); },
                         {m_verify, m_reindex, m_exit}))
            return;
        m_findings->setPlainText(QStringLiteral("Indexes rebuilt: ") + rebuilt.join(QStringLiteral(", ")));
        messageBoxes().information(QStringLiteral("All indexes successfully rebuilt."));
    } catch (const std::exception& e) {
        messageBoxes().error(errorText(e));
    }
}

} // namespace brl
