/*
 * Two dialogs make up the backup archive viewer, and ShowBackupArchives runs them one after the
 * other. TDateSelDlg lists the archive files of a folder and keeps the full path of the one
 * picked. TZipLogForm takes that path and reads the archive's entries each time it is shown, one
 * row per entry. It empties its rows again when hidden. If the chooser is cancelled, the entry
 * list is never opened.
 */
#include "maintenance/ZipLog.h"

#include "toolkit/Help.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/core/Dates.h"

#include <QDir>
#include <QFontMetrics>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace brl {

namespace {

constexpr int ArchiveChooserHelp = 7091;

// Each button's hint serves as both its status-bar tip and its tooltip.
QPushButton* hinted(const QString& caption, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setStatusTip(hint);
    button->setToolTip(hint);
    return button;
}

// Numbers are always grouped the English way whatever the system locale, so 1234567 shows as
// "1,234,567".
QString thousands(qint64 value) { return QLocale(QLocale::English).toString(value); }

} // namespace

// A 12-character "ARCHIVE1.zip" shows as "ARCHIVE1". A 24-character name keeps only its first 16
// characters, because the cut of 20 drops the extension before chopped removes 4 more.
QString TDateSelDlg::shownName(const QString& fileName) { return fileName.left(20).chopped(4); }

TDateSelDlg::TDateSelDlg(const QString& archiveDir, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)),
      m_ok(hinted(QStringLiteral("&OK"), QStringLiteral("Accept file selection"), this)) {
    setObjectName(QStringLiteral("DateSelDlg"));
    setWindowTitle(QStringLiteral("Backup Report Selection"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("helpContext", ArchiveChooserHelp);
    m_list->setObjectName(QStringLiteral("ArchiveList"));
    m_list->setStatusTip(QStringLiteral("Select date from the list"));
    m_list->setToolTip(QStringLiteral("Select date from the list"));
    // Four columns of names, filled top to bottom.
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(true);
    // A cell fits the longest name shown (16 characters) in the font in use, and the whole
    // cell takes the click, not only the letters.
    const QFontMetrics metrics(m_list->font());
    // If sixteen wide characters measure 120 pixels, the cell is 132 wide. The 130 and 20 floors
    // keep cells usable with small fonts.
    const QSize cell(std::max(130, metrics.horizontalAdvance(QStringLiteral("WWWWWWWW00000000")) + 12),
                     std::max(20, metrics.height() + 6));
    m_list->setGridSize(cell);
    // The minimum width fits four cells side by side, so wrapping gives four columns before the
    // dialog is ever resized.
    m_list->setMinimumSize(4 * cell.width() + 8, 200);
    m_list->setSortingEnabled(true);

    const QDir folder(archiveDir);
    for (const QFileInfo& archive :
         folder.entryInfoList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name)) {
        auto* item = new QListWidgetItem(shownName(archive.fileName()), m_list);
        // The name shown may be cut short; the item remembers the file itself.
        item->setData(Qt::UserRole, archive.absoluteFilePath());
        item->setToolTip(archive.fileName());
        item->setSizeHint(cell);
    }
    // Selection is made after sorting, so row 0 is the first name in display order. An empty
    // folder leaves nothing selected.
    m_list->sortItems();
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);

    auto* cancel = hinted(QStringLiteral("&Cancel"), QStringLiteral("Cancel operations"), this);
    auto* help = hinted(QStringLiteral("&Help"), QStringLiteral("Help topics"), this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    help->setObjectName(QStringLiteral("HelpButton"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &TDateSelDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(ArchiveChooserHelp, this); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TDateSelDlg::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    m_list->setFocus();
}

// Double-click also comes here. With no current item the dialog stays open and chosenArchive()
// stays empty.
void TDateSelDlg::accept() {
    const QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return; // nothing picked: OK does nothing
    m_chosen = item->data(Qt::UserRole).toString();
    QDialog::accept();
}

// The listing is not read here but on every showing, so reopening the form reflects the archive as
// it is then.
TZipLogForm::TZipLogForm(const QString& archive, QWidget* parent)
    : QDialog(parent), m_archive(archive), m_list(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("ZipLogForm"));
    setWindowTitle(QFileInfo(archive).fileName());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(760, 420);
    m_list->setObjectName(QStringLiteral("EntryList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Date"), QStringLiteral("Time"),
                             QStringLiteral("Size"), QStringLiteral("Packed"),
                             QStringLiteral("Ratio"), QStringLiteral("Path")});
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 150);
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    exit->setObjectName(QStringLiteral("ExitButton"));
    exit->setDefault(true);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(exit, 0, Qt::AlignHCenter);
}

void TZipLogForm::showEvent(QShowEvent* event) {
    m_list->clear();
    QList<ArchiveEntry> entries;
    const int status = ListArchive(m_archive, entries);
    std::sort(entries.begin(), entries.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    QList<QTreeWidgetItem*> rows;
    for (const ArchiveEntry& entry : entries) {
        // For "dir/sub/a.txt" the name is "a.txt" and the path is "dir/sub". For "a.txt" the slash
        // index is -1, so mid(0) keeps the whole name and the path is empty. For "/a.txt" the left
        // part is empty, so the path becomes "/".
        const qsizetype slash = entry.name.lastIndexOf(QLatin1Char('/'));
        QString path = slash < 0 ? QString() : entry.name.left(slash);
        if (path.isEmpty() && slash == 0)
            path = QStringLiteral("/");
        auto* row = new QTreeWidgetItem(
            {entry.name.mid(slash + 1), formatDate(entry.modified.date()),
             formatTime(entry.modified.time()), thousands(entry.size), thousands(entry.packed),
             QString::number(entry.ratio) + QLatin1Char('%'), path});
        // Columns 3 and 4 (Size and Packed) hold grouped numbers and are right-aligned; Ratio is
        // centred.
        for (int column : {3, 4})
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(5, Qt::AlignCenter);
        rows.append(row);
    }
    m_list->addTopLevelItems(rows);
    // Name keeps its fixed 150 and Path stretches to the edge, so only the columns between them
    // fit their contents.
    for (int column = 1; column < 6; ++column)
        m_list->resizeColumnToContents(column);
    // Rows are filled before the base event, and any message comes after it. A failed listing
    // still leaves whatever entries were read.
    QDialog::showEvent(event);
    // A missing archive shows an empty list and nothing more.
    if (status != ZipStatus::Success && status != ZipStatus::ArchiveNotFound) {
        const QString text = zipStatusMessage(status, QStringLiteral("reading archive contents"));
        // A status with no message text is passed over silently.
        if (!text.isEmpty()) {
            if (zipStatusIsInformation(status))
                messageBoxes().information(text);
            else
                messageBoxes().error(text);
        }
    }
}

// Clearing on hide frees the rows; the next showing lists the archive again.
void TZipLogForm::hideEvent(QHideEvent* event) {
    m_list->clear();
    QDialog::hideEvent(event);
}

void ShowBackupArchives(const QString& archiveDir, QWidget* parent) {
    TDateSelDlg chooser(archiveDir, parent);
    if (chooser.exec() != QDialog::Accepted)
        return;
    // Both dialogs live on the stack and run modally, so the entry list opens only after the
    // chooser has closed.
    TZipLogForm list(chooser.chosenArchive(), parent);
    list.exec();
}

} // namespace brl
