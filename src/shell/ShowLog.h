#pragma once

#include "toolkit/core/Log.h"

class QWidget;

namespace brl {

// The "View Logs" items: a missing log answers "No log information available"; a present one
// opens in the log viewer, and "Clear Log" there, once the clerk confirms, deletes the file
// (its older generation stays).
void ShowLog(LogKind kind, QWidget* parent);

} // namespace brl
