#pragma once

#include <QString>

namespace brl {

// Asks the desktop to "open" a file with its usual program, or to "print" it on the default
// printer. The file goes as one argument, never through a shell. Nothing is reported back.
void ShellRun(const QString& verb, const QString& file, const QString& parameters = {},
              const QString& folder = {});

} // namespace brl
