#include "toolkit/ReportOutput.h"

#include "toolkit/core/Error.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ReportLayout.h"
#include "toolkit/ReportPainter.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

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

int paintReport(const ReportJob& job, QPagedPaintDevice& device, int copies) {
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(QStringLiteral("The report could not be started on the printer."));
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    int pages = 0;
    bool first = true;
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
        }
        pages = copyPages;
    }
    painter.end();
    return pages;
}

int writeReportPdf(const ReportJob& job, const QString& path) {
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("Cannot write the file %1: %2").arg(path, probe.errorString()));
    }
    QPdfWriter writer(path);
    writer.setTitle(job.report->title);
    writer.setCreator(QStringLiteral("BR Ri-Zevu Razoza"));
    writer.setResolution(600);
    writer.setPageLayout(paperLayout(*job.report));
    const int pages = paintReport(job, writer);
    if (pages == 0) {
        // An empty report makes no pages; leave no half-made file behind.
        QFile::remove(path);
    }
    return pages;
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
    const BusyCursor busy;
    // An empty report writes no file: nothing was produced.
    return writeReportPdf(job, path) > 0 && QFileInfo(path).size() > 0;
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
    paintReport(job, printer, ownCopies);
    return true;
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
