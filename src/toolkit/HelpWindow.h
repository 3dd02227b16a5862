#pragma once

#include <QDialog>
#include <QMap>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

namespace brl {

// A help page of the book.
struct HelpTopic {
    QString file;  // file name inside the help folder
    QString title; // the page's <title>
    QString text;  // plain text, for searching
};

// The help book: the pages in a folder and the context numbers that lead to them.
class HelpBook {
public:
    explicit HelpBook(QString folder);

    const QString& folder() const { return m_folder; }
    const QList<HelpTopic>& topics() const { return m_topics; }
    // The page for a context number; the contents page for 0 or an unknown number.
    QString pageFor(int context) const;
    // Pages whose text holds every word of the query (case ignored), in title order.
    QList<HelpTopic> search(const QString& query) const;

private:
    QString m_folder;
    QList<HelpTopic> m_topics;
    QMap<int, QString> m_contexts;
};

// The help window: contents and search on the left, the page on the right. One is shown at a
// time; asking for help again brings it forward on the new page.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    void showPage(const QString& file);
    void showSearch();
    QString currentPage() const;
    const HelpBook& book() const { return m_book; }

private:
    void runSearch();

    HelpBook m_book;
    QTabWidget* m_tabs;
    QListWidget* m_contents;
    QLineEdit* m_query;
    QListWidget* m_results;
    QTextBrowser* m_page;
};

} // namespace brl
