#pragma once

#include "toolkit/core/Outcome.h"

#include <QString>

namespace brl {

// True at once when the folder exists; otherwise makes it with any missing parents. The result
// says whether it exists now; when making it failed, its failure is "Unable to create directory
// <folder> <system text>" for the window to show.
[[nodiscard]] Outcome EnsureDirectory(const QString& folder);

// Deletes every file in the folder; files that cannot be deleted are skipped. An empty folder
// text does nothing.
void ClearDirectory(const QString& folder);

// The n-th field (from 1) of the text split at the delimiter; the last field runs to the end.
// n below 1, or fewer than n fields, gives empty text.
QString ExtractField(const QString& text, int n, QChar delimiter);

// Removes the report engine's temporary files ("QRP*.TMP") from the temporary folder and every
// file in the tables folder and its "Repair" folder whose name holds "_." (half-written copies,
// the repair window's table backups). Undeletable files stay.
void PurgeTemporaryFiles(const QString& tempDir, const QString& tablesDir);

// Flushes a file, or a folder's entries, to the disk; false when it cannot be opened or flushed.
bool SyncToDisk(const QString& path, bool directory);

} // namespace brl
