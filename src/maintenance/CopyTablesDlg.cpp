/*
 * Runs a whole-table copy between a data folder and a database server, in the direction chosen at
 * construction, and shows how it went. The constructor builds the form and its wording for that
 * direction. browse fills the folder field from a picked table file. copy checks the field, hands
 * the copy to TLongWork on a worker thread together with the meter, state label and Cancel button,
 * then reports the row total or the error. m_running is set for the whole of a copy, and both copy
 * and reject check it, so a second click or a close does nothing while one runs.
 */
#include "maintenance/CopyTablesDlg.h"

#include "store/PgBackend.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/WindowKeys.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>

namespace brl {

namespace {

// Sums the row counts of the copied tables for the outcome message; an empty list gives 0.
qint64 rowsOf(const QList<CopiedTable>& tables) {
    qint64 n = 0;
    for (const CopiedTable& t : tables)
        n += t.rows;
    return n;
}

} // namespace

TCopyTablesDlg::TCopyTablesDlg(Direction direction, QString serverUrl, const QString& folder,
                               QWidget* parent)
    : QDialog(parent), m_direction(direction), m_url(std::move(serverUrl)),
      m_folder(new QLineEdit(QDir::toNativeSeparators(folder), this)),
      m_browse(new QPushButton(QStringLiteral("Bro&wse..."), this)),
      m_copy(new QPushButton(QStringLiteral("&Copy"), this)),
      m_cancel(new QPushButton(QStringLiteral("&Cancel"), this)),
      m_exit(new QPushButton(QStringLiteral("E&xit"), this)), m_meter(new QProgressBar(this)),
      m_state(new QLabel(this)), m_statusBar(new QStatusBar(this)) {
    // The direction decides the title, hints, labels and texts, and whether Browse is shown.
    const bool toServer = direction == Direction::ToServer;
    setWindowTitle(toServer ? QStringLiteral("Copy Tables to Server")
                            : QStringLiteral("Copy Tables from Server"));
    setObjectName(QStringLiteral("CopyTablesDlg"));
    m_folder->setObjectName(QStringLiteral("Folder"));
    m_browse->setObjectName(QStringLiteral("BrowseButton"));
    m_copy->setObjectName(QStringLiteral("CopyButton"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_exit->setObjectName(QStringLiteral("ExitButton"));
    m_meter->setObjectName(QStringLiteral("Meter"));
    m_state->setObjectName(QStringLiteral("State"));
    m_state->setWordWrap(true);
    // Room for the outcome, which names the folder and the server.
    m_state->setMinimumHeight(m_state->fontMetrics().lineSpacing() * 3 + 4);
    m_state->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    setHint(m_folder, toServer ? QStringLiteral("The data folder whose tables are copied (BRAgency.db "
                                                "and the TABLES folder); its files are only read")
                               : QStringLiteral("A new or empty folder that becomes a data folder "
                                                "with the server's tables"));
    setHint(m_browse, QStringLiteral("Choose a table of the data folder in a file dialog"));
    setHint(m_copy, toServer ? QStringLiteral("Copy the eleven tables onto the server")
                             : QStringLiteral("Copy the server's eleven tables into the folder"));
    setHint(m_cancel, QStringLiteral("Stop the copy: nothing of it is kept"));
    setHint(m_exit, QStringLiteral("Close this screen"));
    m_copy->setDefault(true);
    // Cancel starts disabled; copy hands it to the long work along with the meter and the state
    // label.
    m_cancel->setEnabled(false);
    // Browse picks a table inside an existing data folder, so it is hidden when the folder is a
    // new one to be filled from the server.
    m_browse->setVisible(toServer);
    m_meter->setRange(0, 100);
    m_meter->setValue(0);

    auto* serverLabel = new QLabel(QStringLiteral("Database server:"), this);
    // The label shows the URL without its password, while m_url keeps the full URL for the copy
    // itself.
    auto* server = new QLabel(backend::urlWithoutPassword(m_url), this);
    server->setObjectName(QStringLiteral("Server"));
    server->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* folderLabel = new QLabel(toServer ? QStringLiteral("&Data folder:")
                                            : QStringLiteral("&New data folder:"),
                                   this);
    folderLabel->setBuddy(m_folder);
    auto* explain = new QLabel(
        toServer ? QStringLiteral("The agency, dealer, contact and DMV tables of the folder and the "
                                  "inventory tables of its TABLES folder are copied onto the "
                                  "server in one step, keeping every id, and compared there table "
                                  "by table. The server's tables must hold no rows. Nothing is "
                                  "kept unless all of it arrived whole; the folder is not changed.")
                 : QStringLiteral("The server's eleven tables are written into a new data folder, "
                                  "compared with the server's table by table, and only then put "
                                  "at the name given. The folder must be new or empty; the "
                                  "server is not changed."),
        this);
    explain->setWordWrap(true);
    auto* form = new QGridLayout;
    form->addWidget(serverLabel, 0, 0);
    form->addWidget(server, 0, 1, 1, 2);
    form->addWidget(folderLabel, 1, 0);
    form->addWidget(m_folder, 1, 1);
    form->addWidget(m_browse, 1, 2);
    form->addWidget(explain, 2, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_copy);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_meter);
    layout->addWidget(m_state);
    layout->addLayout(buttons);
    layout->addWidget(m_statusBar);
    m_statusBar->setSizeGripEnabled(false);
    // The width is fixed at 580 pixels and the height is whatever the layout asks for.
    resize(580, sizeHint().height());

    connect(m_browse, &QPushButton::clicked, this, &TCopyTablesDlg::browse);
    connect(m_copy, &QPushButton::clicked, this, &TCopyTablesDlg::copy);
    // Exit and both WindowKeys actions go through the overridden reject, which ignores them while
    // a copy runs.
    connect(m_exit, &QPushButton::clicked, this, &TCopyTablesDlg::reject);
    new WindowKeys(this, [this] { reject(); }, [this] { reject(); });
    new StatusHints(this, m_statusBar);
}

void TCopyTablesDlg::browse() {
    const QString file = fileDialogs().openFileName(this, QStringLiteral("Agency Table"),
                                                    m_folder->text().trimmed(),
                                                    QStringLiteral("Table Files (*.db *.DB)"));
    if (file.isEmpty())
        return;
    // A table of the inventory folder names its parent as the data folder.
    QDir folder = QFileInfo(file).absoluteDir();
    // The name is compared without regard to case. Example: picking C:/Agency/TABLES/Inv.db gives
    // C:/Agency, and picking C:/Agency/BRAgency.db also gives C:/Agency.
    if (folder.dirName().compare(QStringLiteral("TABLES"), Qt::CaseInsensitive) == 0)
        folder.cdUp();
    m_folder->setText(QDir::toNativeSeparators(folder.absolutePath()));
}

// Ignores clicks while a copy runs. An empty folder field is refused with a warning and focus goes
// back to the field, before any state is touched.
void TCopyTablesDlg::copy() {
    if (m_running)
        return;
    // The field shows native separators, so they are turned back into '/' before the folder
    // reaches the copy functions.
    const QString folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
    if (folder.isEmpty()) {
        messageBoxes().warning(m_direction == Direction::ToServer
                                   ? QStringLiteral("Enter the data folder whose tables are copied.")
                                   : QStringLiteral("Enter the new folder for the server's tables."));
        m_folder->setFocus();
        return;
    }
    const QString server = backend::urlWithoutPassword(m_url);
    // The folder is made absolute for the message only, so a relative entry is reported as a full
    // path.
    const QString shownFolder = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
    m_running = true;
    // The guard clears m_running on every way out below: cancel, success or an exception.
    const auto done = qScopeGuard([this] { m_running = false; });
    try {
        TLongWork work(this, windowTitle());
        work.useMeter(m_meter, m_state, m_cancel);
        // While the work runs, every control that could start a second copy, change the folder or
        // close the dialog is disabled.
        work.disable({m_folder, m_browse, m_copy, m_exit});
        QList<CopiedTable> copied;
        // Its own connections to the files and the server: the work runs off the interface
        // thread, so the window keeps painting and Cancel stays live.
        const bool finished = work.runOnWorker([&](const Progress& progress) {
            // copied is captured by reference and filled on the worker. It is read only after
            // runOnWorker has returned.
            copied = m_direction == Direction::ToServer ? CopyTablesToServer(folder, m_url, progress)
                                                        : CopyTablesFromServer(m_url, folder, progress);
        });
        // A false result means the copy was cancelled. m_copied then keeps the result of the
        // previous copy.
        if (!finished) {
            m_meter->setValue(0);
            m_state->setText(QStringLiteral("Copy cancelled: nothing of it was kept."));
            return;
        }
        // Only a finished copy replaces m_copied, so copied() reports the last copy that went
        // through.
        m_copied = copied;
        // The range is set again before 100 is shown, so the full bar does not depend on the range
        // the long work left behind.
        m_meter->setRange(0, 100);
        m_meter->setValue(100);
        // The first arg call fills %1 and %2, and the second fills %3. Example: tables of 10, 20
        // and 5 rows give "(35 rows)".
        const QString text =
            m_direction == Direction::ToServer
                ? QStringLiteral("The eleven tables of %1 were copied to the database server %2 "
                                 "(%3 rows), and every table compared equal.")
                      .arg(shownFolder, server)
                      .arg(rowsOf(copied))
                : QStringLiteral("The eleven tables of the database server %1 were copied into the "
                                 "new data folder %2 (%3 rows), and every table compared equal.")
                      .arg(server, shownFolder)
                      .arg(rowsOf(copied));
        m_state->setText(text);
        messageBoxes().information(text);
    } catch (const std::exception& e) {
        // Any exception from the copy ends here. The meter is reset, the state says nothing was
        // copied, and the error's text is shown.
        m_meter->setValue(0);
        m_state->setText(QStringLiteral("Nothing was copied."));
        messageBoxes().error(errorText(e));
    }
}

// Closing is refused while m_running is set, so the dialog and the widgets that the running work
// uses stay alive until the copy ends.
void TCopyTablesDlg::reject() {
    if (m_running)
        return;
    QDialog::reject();
}

} // namespace brl
