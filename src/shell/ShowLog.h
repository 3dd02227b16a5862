#pragma once

#include "shell/Log.h"

class QWidget;

namespace brl {

// The "View Logs" items: a missing log answers "No log information available"; a present one
// opens in the log viewer, and "Clear Log" there deletes the file.
void ShowLog(LogKind kind, QWidget* parent);

} // namespace brl
