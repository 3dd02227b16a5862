#include "toolkit/ReportOutput.h"

#include "toolkit/core/Error.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/PdfDocument.h"
#include "toolkit/ReportLayout.h"
#include "toolkit/ReportPainter.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

#include <algorithm>

namespace brl {

namespace {

QPageLayout paperLayout(const Report& report) {
    const QPageSize size(report.page.paper, QPageSize::Millimeter);
    const auto orientation = report.page.paper.width() > report.page.paper.height()
                                 ? QPageLayout::Landscape
                                 : QPageLayout::Portrait;
    // The report places everything from the paper's corner itself: no device margins.
    return QPageLayout(size, orientation, QMarginsF(), QPageLayout::Millimeter);
}

QDateTime runMoment(const ReportJob& job) {
    return job.printedAt.isValid() ? job.printedAt : QDateTime::currentDateTime();
}

QtReportDevices qtDevices;
ReportDevices* installedDevices = &qtDevices;

} // namespace

int paintReport(const ReportJob& job, QPagedPaintDevice& device, int copies,
                const Progress& progress) {
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(QStringLiteral("The report could not be started on the printer."));
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    int pages = 0;
    qint64 painted = 0;
    bool first = true;
    try {
        for (int copy = 0; copy < std::max(1, copies); ++copy) {
            const std::unique_ptr<RowSource> rows = job.openRows();
            ReportLayout layout(*job.report, *rows, runMoment(job));
            int copyPages = 0;
            while (std::optional<Page> page = layout.nextPage()) {
                if (!first)
                    device.newPage();
                first = false;
                paintPage(painter, *page, dotsPerMm);
                ++copyPages;
                if (!progress(++painted, 0))
                    throw Cancelled();
            }
            pages = copyPages;
        }
    } catch (...) {
        // A print run stopped part-way is thrown away, never sent half-made to the printer.
        if (auto* printer = dynamic_cast<QPrinter*>(&device))
            printer->abort();
        throw;
    }
    painter.end();
    return pages;
}

int writeReportPdf(const ReportJob& job, const QString& path, const Progress& progress) {
    // Written under a name of its own and moved into place only when whole: a cancel or an
    // error leaves no file (the save file is discarded unless committed), and a file already
    // there stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
    // Our own writer rather than QPdfWriter: it embeds each font once, sets each repeated text
    // once, and streams the pages out as they come.
    const std::unique_ptr<RowSource> rows = job.openRows();
    ReportLayout layout(*job.report, *rows, runMoment(job));
    PdfDocument document(file, job.report->title);
    qint64 written = 0;
    while (std::optional<Page> page = layout.nextPage()) {
        document.addPage(*page);
        if (!progress(++written, 0))
            throw Cancelled();
    }
    if (document.pageCount() == 0) {
        // An empty report makes no pages: no file.
        file.cancelWriting();
        return 0;
    }
    document.finish();
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
    return document.pageCount();
}

QImage renderPage(const Page& page, double dpi) {
    const double dotsPerMm = dpi / 25.4;
    QImage image(qRound(page.paper.width() * dotsPerMm), qRound(page.paper.height() * dotsPerMm),
                 QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dotsPerMm * 1000);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, dotsPerMm);
    return image;
}

QString NoPrinterText() {
    return QStringLiteral("No printer is installed: choose one in the system's printer settings, "
                          "or save as PDF");
}

bool printReport(const ReportJob& job, int copies, bool choosePrinter, QWidget* parent) {
    ReportDevices& devices = reportDevices();
    if (devices.hasPrinter())
        return devices.print(job, copies, choosePrinter, parent);
    messageBoxes().information(NoPrinterText());
    QString path = devices.saveFileName(parent, QStringLiteral("Save as PDF"),
                                        job.report->title + QStringLiteral(".pdf"),
                                        QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    // An empty report writes no file, and a cancelled one leaves none: nothing was produced.
    int pages = 0;
    if (!runLongWork(parent, QStringLiteral("Saving %1").arg(job.report->title),
                     [&](const Progress& progress) { pages = writeReportPdf(job, path, progress); }))
        return false;
    return pages > 0 && QFileInfo(path).size() > 0;
}

bool QtReportDevices::hasPrinter() const { return !QPrinterInfo::availablePrinters().isEmpty(); }

bool QtReportDevices::print(const ReportJob& job, int copies, bool choosePrinter, QWidget* parent) {
    if (!hasPrinter())
        throw Error(NoPrinterText());
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(job.report->title);
    printer.setFullPage(true);
    printer.setPageLayout(paperLayout(*job.report));
    printer.setCopyCount(copies);
    if (choosePrinter) {
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // Printers that cannot make copies themselves get the pages once per copy.
    const int ownCopies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    return runLongWork(parent, QStringLiteral("Printing %1").arg(job.report->title),
                       [&](const Progress& progress) {
                           paintReport(job, printer, ownCopies, progress);
                       });
}

QString QtReportDevices::saveFileName(QWidget* parent, const QString& caption,
                                      const QString& suggested, const QString& filter) {
    return fileDialogs().saveFileName(parent, caption, suggested, filter);
}

ReportDevices& reportDevices() { return *installedDevices; }

InstallReportDevices::InstallReportDevices(ReportDevices& devices) : m_previous(installedDevices) {
    installedDevices = &devices;
}

InstallReportDevices::~InstallReportDevices() { installedDevices = m_previous; }

} // namespace brl
