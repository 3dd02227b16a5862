/*
 * Builds the Check Shipment dialog around a TPackCheck that holds the groups and the counts. The
 * grid is filled once from its groups in the same order, so a row number is also the index into
 * groups(). Each Enter in the scan field calls scan(), which hands the serial to TPackCheck, then
 * refreshes that group's row, the running total and the large result line, beeping on a refusal.
 * The dialog only shows what TPackCheck reports; after it closes, the caller reads through the
 * accessors which dealers were checked in full.
 */
#include "shipping/PackCheckWindow.h"

#include "toolkit/Edits.h"
#include "toolkit/Help.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/WindowKeys.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace brl {

namespace {

// Column indices in the order of the header labels set in the constructor; Scanned stands before
// Expected.
enum Column { DealerColumn, DescriptionColumn, SeriesColumn, ScannedColumn, ExpectedColumn };

QTableWidgetItem* cell(const QString& text, bool number = false) {
    auto* item = new QTableWidgetItem(text);
    // Without Qt::ItemIsEditable the cells stay read-only even if the edit triggers change.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

TfrmPackCheck::TfrmPackCheck(TDM1& dm, const QStringList& dealers, QWidget* parent)
    : QDialog(parent), m_check(dm, dealers), m_scan(new UpperEdit(40, this)),
      m_groups(new QTableWidget(this)), m_result(new QLabel(this)), m_total(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Check Shipment"));
    setObjectName(QStringLiteral("frmPackCheck"));
    resize(760, 460);

    m_scan->setObjectName(QStringLiteral("ScanEdit"));
    setHint(m_scan, QStringLiteral("Scan each item of the shipment; Enter takes a typed serial"));
    m_groups->setObjectName(QStringLiteral("GroupGrid"));
    m_groups->setColumnCount(5);
    m_groups->setHorizontalHeaderLabels({QStringLiteral("Dealer"), QStringLiteral("Description"),
                                         QStringLiteral("Series"), QStringLiteral("Scanned"),
                                         QStringLiteral("Expected")});
    m_groups->verticalHeader()->hide();
    m_groups->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_groups->setSelectionMode(QAbstractItemView::SingleSelection);
    m_groups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_groups->horizontalHeader()->setSectionResizeMode(DescriptionColumn, QHeaderView::Stretch);
    setHint(m_groups, QStringLiteral("Items scanned of the items to pack, per group"));
    const auto& groups = m_check.groups();
    m_groups->setRowCount(int(groups.size()));
    for (int row = 0; row < int(groups.size()); ++row) {
        const TPackCheck::Group& group = groups[std::size_t(row)];
        m_groups->setItem(row, DealerColumn, cell(group.dealerName));
        m_groups->setItem(row, DescriptionColumn, cell(group.description));
        m_groups->setItem(row, SeriesColumn,
                          cell(group.serialBeg + QStringLiteral(" - ") + group.serialEnd));
        m_groups->setItem(row, ExpectedColumn, cell(QString::number(group.expected), true));
        // Created empty and filled by showGroup.
        m_groups->setItem(row, ScannedColumn, cell({}, true));
        // showGroup colours all five cells of the row, so it runs only after every cell of the row
        // has been set.
        showGroup(row);
    }
    m_groups->resizeColumnsToContents();
    // Set again after the columns are sized to their contents, so the description keeps the spare
    // width.
    m_groups->horizontalHeader()->setSectionResizeMode(DescriptionColumn, QHeaderView::Stretch);

    m_result->setObjectName(QStringLiteral("ResultLabel"));
    m_result->setWordWrap(true);
    QFont large = m_result->font();
    // The result line is 1.4 times the normal size and bold; its minimum height of two lines
    // leaves room for a message plus the "All items scanned" line.
    large.setPointSizeF(large.pointSizeF() * 1.4);
    large.setBold(true);
    m_result->setFont(large);
    m_result->setMinimumHeight(QFontMetrics(large).height() * 2);
    m_total->setObjectName(QStringLiteral("TotalLabel"));

    QPushButton* help = makeButton(QStringLiteral("&Help"), QStringLiteral("Help information"), this);
    QPushButton* exit = makeButton(QStringLiteral("E&xit"), QStringLiteral("Close this screen"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    exit->setObjectName(QStringLiteral("btnExit"));
    // Enter belongs to the scanner: no button of this window is the default one.
    for (QPushButton* button : {help, exit}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(HelpContext, this); });
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Both keys WindowKeys handles close the dialog with accept, as Exit does.
    new WindowKeys(this, [this] { accept(); }, [this] { accept(); });
    // After WindowKeys: the scanner's Enter takes the serial and the focus stays for the next.
    new ScanEnter(m_scan, [this] {
        scan();
        return true;
    });
    new StatusHints(this, status);

    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(buddyLabel(QStringLiteral("&Scan serial"), m_scan));
    scanRow->addWidget(m_scan, 1);
    scanRow->addWidget(m_total);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(scanRow);
    layout->addWidget(m_result);
    layout->addWidget(m_groups, 1);
    layout->addLayout(buttons);
    layout->addWidget(status);

    showTotals();
    // An empty group list still opens the window, with this message instead of the scan prompt.
    if (groups.empty())
        m_result->setText(QStringLiteral("Nothing to check: these dealers have no groups waiting"));
    else
        m_result->setText(QStringLiteral("Scan the first item"));
    m_scan->setFocus();
}

void TfrmPackCheck::scan() {
    const QString serial = m_scan->text();
    // Cleared before anything else, so the field is empty for the next scan even when this one is
    // refused or blank.
    m_scan->clear();
    // Blank or spaces-only input is dropped without a beep, a count or a change of message.
    if (serial.trimmed().isEmpty())
        return;
    const TPackCheck::Scan result = m_check.scan(serial);
    const bool accepted = result.verdict == TPackCheck::Verdict::Accepted;
    // A negative group means the serial matched no group, so only the total and the message are
    // refreshed.
    if (result.group >= 0) {
        showGroup(result.group);
        m_groups->selectRow(result.group);
        m_groups->scrollToItem(m_groups->item(result.group, DealerColumn));
    }
    showTotals();
    QString text = result.message;
    // The completion note is added only on an accepted scan, so a refusal after completion shows
    // just its reason.
    if (accepted && m_check.complete())
        text += QStringLiteral("\nAll items scanned: the shipment is checked");
    m_result->setText(text);
    // Green for an accepted scan; dark red, with a beep below, for any other verdict.
    m_result->setStyleSheet(accepted ? QStringLiteral("color: darkgreen")
                                     : QStringLiteral("color: darkred"));
    if (!accepted)
        QApplication::beep();
}

void TfrmPackCheck::showGroup(int row) {
    const TPackCheck::Group& group = m_check.groups()[std::size_t(row)];
    QTableWidgetItem* scanned = m_groups->item(row, ScannedColumn);
    scanned->setText(QString::number(group.scanned));
    // A group is done once scanned reaches expected, and the whole row turns dark green; a default
    // brush restores the normal colour otherwise.
    const bool done = group.scanned >= group.expected;
    for (int column = 0; column < m_groups->columnCount(); ++column)
        m_groups->item(row, column)->setForeground(done ? QBrush(Qt::darkGreen) : QBrush());
}

void TfrmPackCheck::showTotals() {
    // E.g. "12 of 40 scanned", from TPackCheck's scanned and expected counts.
    m_total->setText(QStringLiteral("%1 of %2 scanned").arg(m_check.scanned()).arg(m_check.expected()));
}

} // namespace brl
