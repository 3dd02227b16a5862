/*
 * Lists the discrepancy reports of a folder and prints or displays the one chosen. The list is
 * rebuilt from DiscrepancyReportEntries each time the window is shown, with the last entry
 * selected; list rows match m_entries index for index. run handles the text report if it exists
 * and, separately, passes any ".pdf" copy beside it to the desktop callback, so a report that has
 * both gets both.
 */
#include "host/frmQelReportsDlg.h"

#include "host/HostReports.h"
#include "host/frmViewRpt.h"
#include "toolkit/Help.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QVBoxLayout>

namespace brl {

namespace {
constexpr int HostReportsHelp = 1240; // the Reports menu's topic
}

TQelReportsDlg::TQelReportsDlg(DesktopVerb desktop, QWidget* parent)
    : QDialog(parent), m_desktop(std::move(desktop)), m_list(new QListWidget(this)),
      m_print(new QPushButton(QStringLiteral("&Print"), this)),
      m_display(new QPushButton(QStringLiteral("&Display"), this)), m_status(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("Qel Host Reports"));
    setObjectName(QStringLiteral("QelReportsDlg"));
    resize(520, 300);

    // A fixed-pitch font lets one sample date size every cell of the grid.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    m_list->setFont(mono);
    m_list->setObjectName(QStringLiteral("ReportList"));
    // Four columns of dates, filled top to bottom.
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(true);
    // Each cell is as wide as a ten-character date plus two spaces, and one line plus 2 pixels
    // high. The number of columns follows from the list's width.
    m_list->setGridSize(QSize(QFontMetrics(mono).horizontalAdvance(QStringLiteral("00/00/0000  ")),
                              QFontMetrics(mono).height() + 2));
    m_list->setStatusTip(
        QStringLiteral("Select the date of the inventory discrepancy report to be printed/displayed"));

    m_print->setObjectName(QStringLiteral("PrintBtn"));
    m_print->setStatusTip(QStringLiteral("Print inventory discrepancy report"));
    m_display->setObjectName(QStringLiteral("DisplayBtn"));
    m_display->setStatusTip(QStringLiteral("Display inventory discrepancy report"));
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("HelpBtn"));
    help->setStatusTip(QStringLiteral("Display help information"));
    auto* close = new QPushButton(QStringLiteral("E&xit"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setStatusTip(QStringLiteral("Close this screen"));
    m_display->setDefault(true);

    connect(m_print, &QPushButton::clicked, this, [this] { run(Action::Print); });
    connect(m_display, &QPushButton::clicked, this, [this] { run(Action::Display); });
    // A double click goes through Display's click, which does nothing while the buttons are
    // disabled during an action.
    connect(m_list, &QListWidget::itemDoubleClicked, m_display, &QPushButton::click);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(HostReportsHelp, this); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    for (const auto key : {QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_X)})
        connect(new QShortcut(key, this), &QShortcut::activated, close, &QPushButton::click);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_print);
    buttons->addWidget(m_display);
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
}

void TQelReportsDlg::setFolder(const QString& folder) { m_folder = folder; }

void TQelReportsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fillList();
}

void TQelReportsDlg::fillList() {
    m_entries = DiscrepancyReportEntries(m_folder);
    m_list->clear();
    for (const DiscrepancyEntry& entry : m_entries)
        m_list->addItem(entry.shown);
    if (m_list->count() > 0)
        m_list->setCurrentRow(m_list->count() - 1);
    m_list->setFocus();
}

void TQelReportsDlg::run(Action action) {
    const int row = m_list->currentRow();
    // No current row, a row beyond m_entries, or a current item that is not selected all leave the
    // buttons untouched.
    if (row < 0 || row >= m_entries.size() || !m_list->currentItem()->isSelected())
        return;
    const QString path = m_entries[row].path;
    // Both buttons come back however the action ends, an error included.
    struct Enable {
        QList<QPushButton*> buttons;
        ~Enable() {
            for (QPushButton* b : buttons)
                b->setEnabled(true);
        }
    } enable{{m_print, m_display}};
    // The buttons are disabled only after Enable exists, so its destructor turns them back on even
    // if printing or viewing throws.
    m_print->setEnabled(false);
    m_display->setEnabled(false);

    if (QFileInfo::exists(path)) {
        if (action == Action::Print) {
            PrintTextFile(path, this);
        } else {
            TViewRptFrm view(path, this);
            // The view is modal, so both buttons stay off until it closes.
            view.exec();
        }
    }
    // The copy's name is the whole report path with ".pdf" added, e.g. "r.txt" becomes
    // "r.txt.pdf".
    const QString copy = path + QLatin1String(".pdf");
    if (QFileInfo::exists(copy))
        m_desktop(action == Action::Print ? QStringLiteral("print") : QStringLiteral("open"), copy,
                  m_folder);
}

bool TQelReportsDlg::event(QEvent* event) {
    // Status tips of the children show in the window's status bar and go no further.
    if (event->type() == QEvent::StatusTip) {
        m_status->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

} // namespace brl
