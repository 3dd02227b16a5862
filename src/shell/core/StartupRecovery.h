#pragma once

#include "toolkit/core/WorkingDirs.h"

#include <QStringList>

namespace brl {

// Jobs that write both files and tables (a restore, a table rebuild) leave a record of what they
// are about to do before their first step. When such a job was cut off (a kill, a power cut),
// this finishes it or undoes it whole, before any table is opened. Each line of the result tells
// the clerk what was found and what became of it; empty when nothing was cut off.
[[nodiscard]] QStringList RecoverInterruptedWork(const WorkingDirs& dirs);

} // namespace brl
