#pragma once

#include "toolkit/ReportLayout.h"
#include "toolkit/ReportOutput.h"

#include <QDialog>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QScrollArea;
class QStatusBar;

namespace brl {

// The on-screen preview of a report: one page at a time, with page navigation (also PgUp,
// PgDn, Home, End), zoom, printing (the clerk picks the printer), saving as PDF and saving
// the detail rows as CSV.
// Pages are laid out as the clerk moves forward: the first page shows at once whatever the
// size of the report, and only pages reached so far are kept (as positioned items; only the
// page on screen is drawn as an image). A report that cannot be laid out over its rows (a field
// it shows missing) is reported in an error box; the pages before the fault stay viewable.
// Esc, Alt+X and Ctrl+X close it.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 9100;

    explicit ReportPreview(ReportJob job, QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Shows the report modally until the clerk closes the preview; a report stopped before its
    // first page by an error shows only the error.
    static void preview(ReportJob job, QWidget* parent = nullptr);

    int currentPage() const { return m_current + 1; } // 1-based
    // Pages laid out so far, and whether that is all of them.
    int pagesLaidOut() const { return static_cast<int>(m_pages.size()); }
    bool allPagesKnown() const { return m_complete; }
    double zoom() const { return m_zoom; }
    QStatusBar* statusBar() const { return m_statusBar; }
    // The page on screen, as laid out.
    const Page* page() const;
    // Why the layout stopped before the end (the clerk was told), or empty.
    const QString& layoutError() const { return m_layoutError; }

public slots:
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void goToPage(int number);
    void zoomIn();
    void zoomOut();
    void setZoom(double zoom);
    void fitWidth();
    void print();
    void saveAsPdf();
    void saveAsCsv();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool layOutUpTo(int index);
    void showCurrent();

    ReportJob m_job;
    std::unique_ptr<RowSource> m_rows;
    std::unique_ptr<ReportLayout> m_layout;
    std::vector<Page> m_pages;
    bool m_complete = false;
    int m_current = 0;
    double m_zoom = 1.0;
    bool m_fitWidth = true;
    QString m_layoutError;

    QScrollArea* m_scroll;
    QLabel* m_image;
    QLabel* m_pageLabel;
    QStatusBar* m_statusBar;
    QAction* m_first = nullptr;
    QAction* m_prior = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
};

} // namespace brl
