#pragma once

#include "toolkit/Report.h"
#include "toolkit/ReportPage.h"
#include "toolkit/core/Progress.h"

#include <QDateTime>
#include <QImage>

#include <memory>

class QPagedPaintDevice;
class QWidget;

namespace brl {

// A report ready to run: its definition and the way to read its rows. Every run (preview,
// each printed copy, a PDF) opens the rows afresh.
struct ReportJob {
    std::shared_ptr<const Report> report;
    RowOpener openRows;
    QDateTime printedAt; // invalid: the moment each run starts
};

// Lays the report out and paints it page by page on a printer or PDF writer whose painting
// origin is the paper's corner. Returns the number of pages of one copy. `progress` hears each
// page painted (the total unknown); answering false stops with Cancelled, a print run then
// aborted.
int paintReport(const ReportJob& job, QPagedPaintDevice& device, int copies = 1,
                const Progress& progress = {});

// Writes the report to a PDF file. Returns the number of pages; throws Error when the file
// cannot be written or the report cannot be laid out over its rows (a field it shows missing). Nothing is at `path` until the whole file is (an empty report, a cancel
// through `progress` or an error leave no file, and a file already there unchanged).
int writeReportPdf(const ReportJob& job, const QString& path, const Progress& progress = {});

// The page as an image at the given resolution (preview and tests).
QImage renderPage(const Page& page, double dpi);

// The printer and the file dialogs reports use. The running program prints on the print
// system and asks with Qt's dialogs; tests install a stand-in that records what was asked.
class ReportDevices {
public:
    virtual ~ReportDevices() = default;
    // Prints the copies on the default printer, or on the printer the clerk picks when
    // choosePrinter is set, through the long-work runner (Cancel stops it). False when the
    // clerk cancelled the choice or the printing. Throws Error when there is no printer to
    // print on.
    virtual bool print(const ReportJob& job, int copies, bool choosePrinter, QWidget* parent) = 0;
    // Whether the system has a printer to print on.
    virtual bool hasPrinter() const { return true; }
    // Asks where to save a file: the chosen path, or empty when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                 const QString& filter) = 0;
};

class QtReportDevices final : public ReportDevices {
public:
    bool print(const ReportJob& job, int copies, bool choosePrinter, QWidget* parent) override;
    bool hasPrinter() const override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                         const QString& filter) override;
};

// What a clerk is told when the system has no printer.
QString NoPrinterText();

// Prints the report as the installed devices do; on a system without a printer, the clerk is
// told so and may save the document as a PDF file instead (one copy). Both run through the
// long-work runner with Cancel. True only when the document was produced: printed, or the PDF
// file written with its pages. False when the clerk cancelled. Work that must follow a printed document (marking lists printed, keeping a
// return batch) waits for true.
bool printReport(const ReportJob& job, int copies, bool choosePrinter, QWidget* parent);

// The devices currently installed; the print system's until something else is installed.
ReportDevices& reportDevices();

// Installs a set of devices for its lifetime and puts the previous set back afterwards.
class InstallReportDevices {
public:
    explicit InstallReportDevices(ReportDevices& devices);
    ~InstallReportDevices();
    InstallReportDevices(const InstallReportDevices&) = delete;
    InstallReportDevices& operator=(const InstallReportDevices&) = delete;

private:
    ReportDevices* m_previous;
};

} // namespace brl
