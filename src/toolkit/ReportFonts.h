#pragma once

#include "toolkit/Report.h"

#include <QFont>

namespace brl {

// The Qt font for a report font. The reports name the workstation's families ("Arial",
// "Courier New", "Times New Roman"); where those are not installed, their metric-compatible
// Liberation twins stand in, so texts keep the widths the layouts were made for.
QFont qtFont(const ReportFont& font);
QString installedFamily(const QString& family);

} // namespace brl
