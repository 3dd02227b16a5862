/*
 * A dialog that lists every archived packing list and reprints the chosen one. The constructor
 * loads the archive once into m_entries and appends it to a two-column model in the same order, so
 * a grid row number is also an index into m_entries, which reprintJob relies on. View, a row
 * activation and Print all go through reprint, which turns the buttons off while it runs. It pairs
 * the packing-list report with the reprint rows of the selected entry.
 */
#include "shipping/PkListArchive.h"

#include "toolkit/ActOnce.h"
#include "toolkit/DataGrid.h"
#include "toolkit/Help.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/ReportPreview.h"
#include "toolkit/WindowKeys.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

namespace brl {

TfrmPackListArchive::TfrmPackListArchive(TDM1& dm, std::shared_ptr<const Report> packingList,
                                         QWidget* parent)
    : QDialog(parent), m_dm(dm), m_packingList(std::move(packingList)),
      m_grid(new DataGrid(this)), m_rows(new QStandardItemModel(0, 2, this)),
      m_status(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("Packing List Archive"));
    setObjectName(QStringLiteral("frmPackListArchive"));
    resize(520, 440);

    m_rows->setHorizontalHeaderLabels({QStringLiteral("Printed"), QStringLiteral("Dealer Name")});
    // Loaded once; the list is not refreshed while the window stays open.
    m_entries = PackListArchive(m_dm);
    for (const PackListArchiveEntry& entry : m_entries) {
        auto* date = new QStandardItem(entry.printDate.toString(QStringLiteral("MM/dd/yyyy")));
        auto* name = new QStandardItem(entry.dealerName);
        // Items are read-only, so the grid cannot change the names or dates that later reprints
        // are matched against.
        date->setEditable(false);
        name->setEditable(false);
        m_rows->appendRow({date, name});
    }
    m_grid->setObjectName(QStringLiteral("dbgArchive"));
    m_grid->setModel(m_rows);
    m_grid->setColumns({{QStringLiteral("IvPrintDate"), QStringLiteral("Printed"), 12},
                        {QStringLiteral("Name"), QStringLiteral("Dealer Name"), 35}});
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    setHint(m_grid, QStringLiteral("Select the dealer to be viewed/printed"));
    // Selects the first row so View and Print act on it without a click; an empty archive leaves
    // no current index.
    if (m_rows->rowCount() > 0)
        m_grid->setCurrentIndex(m_rows->index(0, 0));
    connect(m_grid, &DataGrid::rowActivated, this, &TfrmPackListArchive::view);

    auto* viewButton = makeButton(QStringLiteral("&View"), QStringLiteral("View this packing list"), this);
    auto* printButton = makeButton(QStringLiteral("&Print"), QStringLiteral("Print this packing list"), this);
    auto* help = makeButton(QStringLiteral("&Help"), QStringLiteral("Display help information"), this);
    auto* exit = makeButton(QString(), QStringLiteral("Close this screen"), this);
    exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    exit->setAccessibleName(QStringLiteral("Exit"));
    viewButton->setObjectName(QStringLiteral("btnView"));
    printButton->setObjectName(QStringLiteral("btnPrint"));
    help->setObjectName(QStringLiteral("btnHelp"));
    exit->setObjectName(QStringLiteral("btnExit"));
    // The order here is the layout's order: the stretch inserted at index 2 depends on View and
    // Print coming first.
    m_buttons = {viewButton, printButton, help, exit};
    for (QPushButton* button : m_buttons)
        button->setAutoDefault(false);
    connect(viewButton, &QPushButton::clicked, this, &TfrmPackListArchive::view);
    ActOnce::connect(printButton, this, &TfrmPackListArchive::print);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(HelpContext, this); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    new WindowKeys(this, [this] { reject(); }, [exit] { exit->click(); });
    new StatusHints(this, m_status);

    auto* top = new QHBoxLayout;
    for (QPushButton* button : m_buttons)
        top->addWidget(button);
    // The stretch after the second button keeps View and Print at the left and pushes Help and
    // Exit to the right.
    top->insertStretch(2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);
    m_grid->setFocus();
}

TfrmPackListArchive::~TfrmPackListArchive() = default;

std::optional<ReportJob> TfrmPackListArchive::reprintJob() const {
    if (m_entries.isEmpty())
        return std::nullopt;
    // With no current index row() is -1, and max turns that into the first entry; the archive is
    // known to be non-empty here, so at(0) exists.
    const int row = std::max(0, m_grid->currentIndex().row());
    const PackListArchiveEntry& entry = m_entries.at(row);
    return ReportJob{m_packingList, PackListReprintRows(m_dm, entry.dealerName, entry.printDate), {}};
}

void TfrmPackListArchive::view() { reprint(true); }
void TfrmPackListArchive::print() { reprint(false); }

void TfrmPackListArchive::reprint(bool preview) {
    for (QPushButton* button : m_buttons)
        button->setEnabled(false);
    // The destructor turns the buttons back on at every return below, the early ones included, and
    // also if the preview or print throws.
    struct Enable {
        const QList<QPushButton*>& buttons;
        ~Enable() {
            for (QPushButton* button : buttons)
                button->setEnabled(true);
        }
    } enableAgain{m_buttons};
    const std::optional<ReportJob> job = reprintJob();
    if (!job)
        return;
    // A packing list whose groups are gone (a restore of older tables) prints nothing.
    if (!job->openRows()->next())
        return;
    if (preview)
        ReportPreview::preview(*job, this);
    else
        printReport(*job, 1, false, this);
}

} // namespace brl
