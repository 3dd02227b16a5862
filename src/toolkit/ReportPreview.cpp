/*
 * The preview dialog lays pages out only as far as the clerk pages through them: it keeps a
 * ReportLayout open on the job's rows and stores every page received in m_pages. Navigation goes
 * through goToPage, which calls layOutUpTo to pull pages until the wanted one exists or the layout
 * ends. showCurrent then renders the current page as an image at screen resolution times the zoom.
 * Once the layout ends or fails, it and its rows are released. Printing and the PDF open fresh
 * rows through the job, with the printing time fixed when the dialog is made.
 */
#include "toolkit/ReportPreview.h"

#include "toolkit/Help.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/core/Error.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ReportCsv.h"
#include "toolkit/WindowKeys.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace brl {

namespace {
// The page's resolution at zoom 1: a paper 210 mm wide is 210 / 25.4 * 96 ≈ 794 pixels.
constexpr double ScreenDpi = 96;
// These bounds hold both for the zoom buttons and for fitting to the window's width.
constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 4.0;
} // namespace

ReportPreview::ReportPreview(ReportJob job, QWidget* parent)
    : QDialog(parent), m_job(std::move(job)), m_scroll(new QScrollArea(this)),
      m_image(new QLabel), m_pageLabel(new QLabel), m_statusBar(new QStatusBar(this)) {
    // The preview, its prints and its PDF all carry the same printing time.
    if (!m_job.printedAt.isValid())
        m_job.printedAt = QDateTime::currentDateTime();
    setWindowTitle(QStringLiteral("Print Preview - %1").arg(m_job.report->title));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action shows its hint as both status tip and tooltip, and gets a shortcut only when one
    // is given (CSV has none). The action is returned so that showCurrent can enable or disable
    // the navigation ones.
    auto add = [&](const QString& text, const QString& hint, const QKeySequence& key,
                   void (ReportPreview::*slot)()) {
        QAction* action = tools->addAction(text);
        action->setStatusTip(hint);
        action->setToolTip(hint);
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_first = add(QStringLiteral("|<  &First"), QStringLiteral("Go to the first page"),
                  QKeySequence(Qt::Key_Home), &ReportPreview::firstPage);
    m_prior = add(QStringLiteral("<  P&rior"), QStringLiteral("Go to the previous page"),
                  QKeySequence(Qt::Key_PageUp), &ReportPreview::priorPage);
    m_next = add(QStringLiteral("&Next  >"), QStringLiteral("Go to the next page"),
                 QKeySequence(Qt::Key_PageDown), &ReportPreview::nextPage);
    m_last = add(QStringLiteral("&Last  >|"), QStringLiteral("Go to the last page"),
                 QKeySequence(Qt::Key_End), &ReportPreview::lastPage);
    tools->addSeparator();
    add(QStringLiteral("Zoom &In"), QStringLiteral("Enlarge the page"),
        QKeySequence(Qt::CTRL | Qt::Key_Plus), &ReportPreview::zoomIn);
    add(QStringLiteral("Zoom &Out"), QStringLiteral("Reduce the page"),
        QKeySequence(Qt::CTRL | Qt::Key_Minus), &ReportPreview::zoomOut);
    add(QStringLiteral("Page &Width"), QStringLiteral("Fit the page to the width of the window"),
        QKeySequence(Qt::CTRL | Qt::Key_0), &ReportPreview::fitWidth);
    tools->addSeparator();
    add(QStringLiteral("&Print..."), QStringLiteral("Print the report"),
        QKeySequence(Qt::CTRL | Qt::Key_P), &ReportPreview::print);
    add(QStringLiteral("&Save PDF..."), QStringLiteral("Save the report as a PDF file"),
        QKeySequence(Qt::CTRL | Qt::Key_S), &ReportPreview::saveAsPdf);
    add(QStringLiteral("Save CS&V..."), QStringLiteral("Save the rows of the report as a CSV file"),
        {}, &ReportPreview::saveAsCsv);
    tools->addSeparator();
    QAction* help = tools->addAction(QStringLiteral("&Help"));
    help->setStatusTip(QStringLiteral("Help information"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, [this] { showHelpContext(HelpContext, this); });
    QAction* close = tools->addAction(QStringLiteral("&Close"));
    close->setStatusTip(QStringLiteral("Close the preview"));
    connect(close, &QAction::triggered, this, &QDialog::reject);
    tools->addSeparator();
    tools->addWidget(m_pageLabel);

    m_image->setAlignment(Qt::AlignCenter);
    m_image->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_image);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_statusBar);
    new StatusHints(this, m_statusBar);
    new WindowKeys(this, [this] { reject(); }, [this] { reject(); });

    resize(900, 1000);
    {
        // The first page is laid out here, so a failure on it is already known and shown when
        // preview() checks.
        BusyCursor busy;
        m_rows = m_job.openRows();
        m_layout = std::make_unique<ReportLayout>(*m_job.report, *m_rows, m_job.printedAt);
        layOutUpTo(0);
    }
    showCurrent();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::preview(ReportJob job, QWidget* parent) {
    ReportPreview window(std::move(job), parent);
    // When even the first page failed, the clerk has already seen the error and no window opens.
    // An empty report without an error still opens and says it has no pages.
    if (!window.layoutError().isEmpty() && window.pagesLaidOut() == 0)
        return;
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.exec();
}

const Page* ReportPreview::page() const {
    if (m_pages.empty())
        return nullptr;
    // goToPage sets m_current only to an index below the count of pages laid out.
    return &m_pages[static_cast<std::size_t>(m_current)];
}

bool ReportPreview::layOutUpTo(int index) {
    // Pulls pages until index exists. For example, index 4 with 2 pages known fetches pages 3, 4
    // and 5. The return tells whether that page now exists.
    while (static_cast<int>(m_pages.size()) <= index && !m_complete) {
        std::optional<Page> page;
        try {
            page = m_layout->nextPage();
        } catch (const Error& error) {
            // The layout cannot go on: the pages so far stay, and the clerk learns why.
            m_layoutError = error.message();
            m_statusBar->showMessage(m_layoutError);
            messageBoxes().error(m_layoutError);
        }
        // A layout error leaves page empty, so it ends the report like a normal end: m_complete is
        // set and later navigation stops at the last good page.
        if (!page) {
            m_complete = true;
            // The rows are no longer needed once the last page is known.
            m_layout.reset();
            m_rows.reset();
            break;
        }
        m_pages.push_back(std::move(*page));
    }
    return index < static_cast<int>(m_pages.size());
}

void ReportPreview::firstPage() { goToPage(1); }

void ReportPreview::priorPage() { goToPage(currentPage() - 1); }

void ReportPreview::nextPage() { goToPage(currentPage() + 1); }

void ReportPreview::lastPage() {
    // A big report takes a while to lay out to its end: as long work the clerk can stop, which
    // leaves the preview on the last page laid out so far.
    TLongWork work(this, QStringLiteral("Laying out the pages..."));
    work.run([this](const Progress& progress) {
        // Each pass asks for one index past the pages known, so each pass lays out exactly one
        // page and reports the running count.
        while (!m_complete) {
            layOutUpTo(pagesLaidOut());
            if (!progress(pagesLaidOut(), 0))
                throw Cancelled();
        }
    });
    // Runs whether the work finished or was cancelled. After a cancel, it lands on the last page
    // laid out so far.
    goToPage(pagesLaidOut());
}

// Page numbers are 1-based. Asking past the end, after the layout has tried to reach it, leaves
// the current page as it was, so Next on the last page does nothing.
void ReportPreview::goToPage(int number) {
    if (number < 1)
        return;
    layOutUpTo(number - 1);
    if (number > pagesLaidOut())
        return;
    m_current = number - 1;
    showCurrent();
}

// Steps by a factor of 1.25: from 1.0, two steps give 1.5625. setZoom clamps the result and turns
// fit-width off.
void ReportPreview::zoomIn() { setZoom(m_zoom * 1.25); }

void ReportPreview::zoomOut() { setZoom(m_zoom / 1.25); }

void ReportPreview::setZoom(double zoom) {
    m_fitWidth = false;
    m_zoom = std::clamp(zoom, MinZoom, MaxZoom);
    showCurrent();
}

void ReportPreview::fitWidth() {
    m_fitWidth = true;
    showCurrent();
}

void ReportPreview::print() {
    // With no page laid out there is nothing to print. Otherwise one copy is printed, with the
    // printer chosen by the clerk.
    if (m_pages.empty())
        return;
    printReport(m_job, 1, true, this);
}

void ReportPreview::saveAsPdf() {
    if (m_pages.empty())
        return;
    QString path = reportDevices().saveFileName(this, QStringLiteral("Save as PDF"),
                                                m_job.report->title + QStringLiteral(".pdf"),
                                                QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    int pages = 0;
    // A false result means the clerk cancelled. writeReportPdf then leaves no file, which the
    // status line says.
    if (!runLongWork(this, QStringLiteral("Saving %1").arg(path),
                     [&](const Progress& progress) {
                         pages = writeReportPdf(m_job, path, progress);
                     })) {
        m_statusBar->showMessage(QStringLiteral("Saving cancelled; no file was written"));
        return;
    }
    m_statusBar->showMessage(QStringLiteral("%1 page(s) saved to %2").arg(pages).arg(path));
}

void ReportPreview::saveAsCsv() {
    QString path = reportDevices().saveFileName(this, QStringLiteral("Save as CSV"),
                                                m_job.report->title + QStringLiteral(".csv"),
                                                QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    // CSV needs no laid-out pages. A failure is shown as a message and a cancel returns silently,
    // both leaving the status line unchanged.
    qint64 rows = 0;
    try {
        TLongWork work(this, QStringLiteral("Saving %1...").arg(QFileInfo(path).fileName()));
        if (!work.run([&](const Progress& progress) { rows = writeReportCsv(m_job, path, progress); }))
            return;
    } catch (const Error& error) {
        messageBoxes().error(error.message());
        return;
    }
    m_statusBar->showMessage(QStringLiteral("%1 row(s) saved to %2").arg(rows).arg(path));
}

void ReportPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // In fit-width mode every resize works out the zoom again.
    if (m_fitWidth)
        showCurrent();
}

void ReportPreview::showCurrent() {
    const Page* shown = page();
    const int known = pagesLaidOut();
    m_first->setEnabled(m_current > 0);
    m_prior->setEnabled(m_current > 0);
    // Until the layout is complete the page count is unknown, so Next and Last stay enabled.
    m_next->setEnabled(!m_complete || m_current + 1 < known);
    m_last->setEnabled(!m_complete || m_current + 1 < known);
    if (!shown) {
        m_pageLabel->setText(QStringLiteral("No pages"));
        m_image->setPixmap({});
        m_image->setText(m_layoutError.isEmpty() ? QStringLiteral("The report has no pages.")
                                                 : m_layoutError);
        return;
    }
    m_pageLabel->setText(m_complete ? QStringLiteral("Page %1 of %2").arg(m_current + 1).arg(known)
                                    : QStringLiteral("Page %1").arg(m_current + 1));
    if (m_fitWidth) {
        // For example, a viewport 818 pixels wide leaves 794, and a 210 mm paper is about 794
        // pixels at 96 dpi, giving a zoom of about 1.0.
        const int available = m_scroll->viewport()->width() - 24;
        const double pageWidth = shown->paper.width() / 25.4 * ScreenDpi;
        m_zoom = std::clamp(available / pageWidth, MinZoom, MaxZoom);
    }
    // The image is rendered at the screen's device pixel ratio and marked with it, so a
    // high-resolution screen shows it sharp at its logical size. For example, zoom 1 with ratio 2
    // renders at 192 dpi.
    const double ratio = devicePixelRatioF();
    QImage image = renderPage(*shown, ScreenDpi * m_zoom * ratio);
    image.setDevicePixelRatio(ratio);
    m_image->setPixmap(QPixmap::fromImage(image));
}

} // namespace brl
