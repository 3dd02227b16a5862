#pragma once

#include "toolkit/ReportOutput.h"

#include <QString>

class QWidget;

namespace brl {

// A text file as the printer gets it: one printed line per line of the file, in Courier 12 pt,
// trailing blanks removed, tabs set every 8 columns. The file is read afresh at each run;
// throws Error when it cannot be read.
ReportJob textFileJob(const QString& path);

// Prints a text file on the default printer (through the installed report devices).
void PrintTextFile(const QString& path, QWidget* parent = nullptr);

// Reports > Qel Host: asks for a host report file ("screports.*") in `reportsDir` and prints it;
// nothing when the clerk cancels.
void PrintHostReport(const QString& reportsDir, QWidget* parent = nullptr);

} // namespace brl
