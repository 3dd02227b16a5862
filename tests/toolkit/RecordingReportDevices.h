#pragma once

#include "toolkit/ReportLayout.h"
#include "toolkit/ReportOutput.h"

#include <QList>
#include <QStringList>

#include <vector>

namespace brl::test {

// Stands in for the printer and the file dialogs while it lives: every print is laid out
// (never painted) and recorded with its pages; file dialogs answer from a script, then
// "cancelled".
class RecordingReportDevices final : public ReportDevices {
public:
    struct Print {
        QString title;
        int copies = 0;
        bool choosePrinter = false;
        std::vector<Page> pages;
    };

    bool print(const ReportJob& job, int copies, bool choosePrinter, QWidget*) override {
        Print made{job.report->title, copies, choosePrinter, {}};
        const std::unique_ptr<RowSource> rows = job.openRows();
        layoutReport(*job.report, *rows, [&](Page&& page) { made.pages.push_back(std::move(page)); },
                     job.printedAt.isValid() ? job.printedAt : QDateTime::currentDateTime());
        prints.append(std::move(made));
        return true;
    }

    bool hasPrinter() const override { return printerInstalled; }

    QString saveFileName(QWidget*, const QString& caption, const QString& suggested,
                         const QString&) override {
        asked.append(caption + QStringLiteral(": ") + suggested);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }

    QList<Print> prints;
    bool printerInstalled = true; // false: a system without a printer
    QStringList saveAnswers;
    QStringList asked;

private:
    InstallReportDevices m_installed{*this};
};

} // namespace brl::test
