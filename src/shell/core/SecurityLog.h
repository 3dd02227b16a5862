#pragma once

#include <QString>

namespace brl {

// Appends one stamped line to LogsDir + "Security.log": log-ons, failed attempts, uses of the
// support password. Callers pass what happened and to which id, never a password or a code.
// A log that cannot be written does not stop the clerk (it is not the place to lock them out).
void LogSecurityEvent(const QString& text);

// An id or purpose as it goes into the log: in quotes, control characters and quotes replaced,
// so a typed text cannot forge a line.
QString securityLogText(const QString& typed);

} // namespace brl
