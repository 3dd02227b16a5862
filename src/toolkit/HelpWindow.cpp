/*
 * Loads a folder of HTML help pages into a HelpBook and shows them in a single help window.
 * HelpBook reads every page once when it is built, keeping its title and plain text for searching,
 * and maps context numbers to pages from contexts.txt. HelpWindow lists the topics, searches as
 * the clerk types and shows the chosen page in a text browser. The public functions all go through
 * helpWindow, which keeps one window alive across calls. After that window is closed, helpWindow
 * makes a new one, which reads the book again.
 */
#include "toolkit/HelpWindow.h"

#include "toolkit/Help.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextStream>
#include <QVBoxLayout>

namespace brl {

namespace {

constexpr auto ContentsPage = "index.html";
constexpr auto HelpOnHelpPage = "howtouse.html";

// Beside the program file unless the main window says otherwise.
QString& helpFolderSetting() {
    static QString folder;
    return folder;
}

// Folder names are joined to file names with no separator, so a folder given to setHelpFolder
// needs its trailing '/'.
QString helpFolder() {
    const QString& folder = helpFolderSetting();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1String("/help/")
                            : folder;
}

QString readText(const QString& fileName) {
    QFile file(fileName);
    // An unreadable file reads as empty text. A missing contexts.txt therefore leaves no contexts,
    // and every number leads to the contents page.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

void setHelpFolder(const QString& folder) { helpFolderSetting() = folder; }

HelpBook::HelpBook(QString folder) : m_folder(std::move(folder)) {
    const QDir dir(m_folder);
    // The match is non-greedy and its dot does not match line breaks, so a title split over lines
    // falls back to the file name.
    static const QRegularExpression titlePattern(QStringLiteral("<title>(.*?)</title>"),
                                                 QRegularExpression::CaseInsensitiveOption);
    for (const QString& file : dir.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        const QString html = readText(dir.filePath(file));
        QTextDocument document;
        // The document turns the page into plain text, so searching matches the words and not the
        // tags.
        document.setHtml(html);
        const auto title = titlePattern.match(html);
        m_topics.append({file, title.hasMatch() ? title.captured(1).trimmed() : file,
                         document.toPlainText()});
    }
    std::sort(m_topics.begin(), m_topics.end(), [](const HelpTopic& a, const HelpTopic& b) {
        // The contents page leads; the rest by title.
        if ((a.file == QLatin1String(ContentsPage)) != (b.file == QLatin1String(ContentsPage)))
            return a.file == QLatin1String(ContentsPage);
        return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
    });
    QTextStream contexts(readText(dir.filePath(QStringLiteral("contexts.txt"))).toUtf8());
    while (!contexts.atEnd()) {
        const QString line = contexts.readLine().trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        bool ok = false;
        // A line "12=orders.html" maps 12 to "orders.html". A line with no '=', one starting with
        // '=', or one whose number does not parse is skipped. A repeated number keeps the later
        // line's page.
        const int context = line.left(equals).toInt(&ok);
        if (equals > 0 && ok)
            m_contexts.insert(context, line.mid(equals + 1).trimmed());
    }
}

QString HelpBook::pageFor(int context) const {
    const QString page = m_contexts.value(context);
    // Falls back to the contents page when the number is unknown or its page is not on disk, so a
    // Help button never opens a blank page.
    return page.isEmpty() || !QFile::exists(m_folder + page) ? QLatin1String(ContentsPage) : page;
}

QList<HelpTopic> HelpBook::search(const QString& query) const {
    // Words are split on blanks, and runs of blanks give no empty words; a blank query finds
    // nothing.
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<HelpTopic> found;
    if (words.isEmpty())
        return found;
    for (const HelpTopic& topic : m_topics) {
        const bool all = std::all_of(words.begin(), words.end(), [&](const QString& word) {
            // Words match as substrings, so "ord" finds a page about orders. Results keep the
            // book's order, so the contents page leads whenever it matches.
            return topic.text.contains(word, Qt::CaseInsensitive) ||
                   topic.title.contains(word, Qt::CaseInsensitive);
        });
        if (all)
            found.append(topic);
    }
    return found;
}

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent, Qt::Window), m_book(helpFolder()), m_tabs(new QTabWidget(this)),
      m_contents(new QListWidget(this)), m_query(new QLineEdit(this)),
      m_results(new QListWidget(this)), m_page(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("BR Ri-Zevu Razoza Help"));
    resize(900, 640);
    // Relative links and images in the pages resolve against the help folder.
    m_page->setSearchPaths({m_book.folder()});
    m_page->setOpenExternalLinks(false);

    for (const HelpTopic& topic : m_book.topics()) {
        auto* item = new QListWidgetItem(topic.title, m_contents);
        // Each item carries its page's file name, which open and the Enter handler pass to
        // showPage.
        item->setData(Qt::UserRole, topic.file);
    }
    auto* searchPage = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchPage);
    auto* prompt = new QLabel(QStringLiteral("&Type the words to find:"), searchPage);
    prompt->setBuddy(m_query);
    searchLayout->addWidget(prompt);
    searchLayout->addWidget(m_query);
    searchLayout->addWidget(m_results, 1);
    m_tabs->addTab(m_contents, QStringLiteral("&Contents"));
    m_tabs->addTab(searchPage, QStringLiteral("&Search"));

    const auto open = [this](QListWidgetItem* item) {
        if (item)
            showPage(item->data(Qt::UserRole).toString());
    };
    connect(m_contents, &QListWidget::itemActivated, this, open);
    // Both signals are connected so that a single click opens the page, as a double click or Enter
    // does.
    connect(m_contents, &QListWidget::itemClicked, this, open);
    connect(m_results, &QListWidget::itemActivated, this, open);
    connect(m_results, &QListWidget::itemClicked, this, open);
    // Searches again on every keystroke, replacing the whole result list.
    connect(m_query, &QLineEdit::textChanged, this, &HelpWindow::runSearch);
    // Enter opens the first result, which is first in the book's order.
    connect(m_query, &QLineEdit::returnPressed, this, [this] {
        if (m_results->count() > 0)
            showPage(m_results->item(0)->data(Qt::UserRole).toString());
    });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_page);
    // The page pane takes any extra width when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 660});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

void HelpWindow::showPage(const QString& file) {
    m_page->setSource(QUrl::fromLocalFile(m_book.folder() + file));
}

void HelpWindow::showSearch() {
    // Index 1 is the search page, the second tab added.
    m_tabs->setCurrentIndex(1);
    m_query->setFocus();
    // Selecting the old query lets new typing replace it.
    m_query->selectAll();
}

// Empty until a page has been shown.
QString HelpWindow::currentPage() const { return m_page->source().fileName(); }

void HelpWindow::runSearch() {
    m_results->clear();
    for (const HelpTopic& topic : m_book.search(m_query->text())) {
        auto* item = new QListWidgetItem(topic.title, m_results);
        item->setData(Qt::UserRole, topic.file);
    }
}

namespace {

// One help window for the whole program, made on first use.
HelpWindow* helpWindow(QWidget* parent) {
    static QPointer<HelpWindow> window;
    if (!window) {
        // The window is parented to the caller's top-level window.
        window = new HelpWindow(parent ? parent->window() : nullptr);
        // Closing deletes the window and turns the QPointer null, so the next call builds a fresh
        // one.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace

void showHelpContext(int context, QWidget* parent) {
    HelpWindow* window = helpWindow(parent);
    window->showPage(window->book().pageFor(context));
}

void showHelpContents(QWidget* parent) { showHelpContext(0, parent); }

void showHelpSearch(QWidget* parent) {
    HelpWindow* window = helpWindow(parent);
    // The contents page fills the page pane only when nothing has been shown yet; a page already
    // open stays in place.
    if (window->currentPage().isEmpty())
        window->showPage(QLatin1String(ContentsPage));
    window->showSearch();
}

void showHelpOnHelp(QWidget* parent) { helpWindow(parent)->showPage(QLatin1String(HelpOnHelpPage)); }

} // namespace brl
