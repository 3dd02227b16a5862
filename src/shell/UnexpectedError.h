#pragma once

#include <QString>

namespace brl {

// The text shown for an error no window handled: the message in double quotes, then the
// support line.
QString unexpectedErrorText(const QString& message);

// Appends the quoted message to "Error.log" in the logs folder and shows it with the support
// line. When the log itself cannot be written the box still shows, with that failure added.
void HandleUnexpectedError(const QString& message);

// Work given up because another workstation held the tables: the engine's message goes to
// "Error.log", and the clerk is told plainly that it was a lock and nothing changed.
void HandleTablesLocked(const QString& message);

} // namespace brl
