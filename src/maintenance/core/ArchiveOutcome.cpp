/*
 * Turns a ZipResult into history lines and a message, in three cases: success, some files skipped,
 * and failure. Every case starts with one unstamped line per skipped file. Notes are added to the
 * history and the message only in the first two cases. Only the first case sets success.
 */
#include "maintenance/core/ArchiveOutcome.h"

namespace brl {

ArchiveOutcome describeArchiveOutcome(const ZipResult& result, bool backup, const QString& shownName) {
    ArchiveOutcome outcome;
    for (const SkippedFile& skipped : result.skipped)
        outcome.logLines.append({false, skipped.logLine()});
    // Appends every note to a text, one per line, or returns the text unchanged when there are
    // none.
    const auto withNotes = [&result](const QString& text) {
        return result.notes.isEmpty() ? text : text + QLatin1Char('\n') + result.notes.join(QLatin1Char('\n'));
    };
    if (result) {
        const QString text = (backup ? QStringLiteral("Backup Completed Successfully to %1")
                                     : QStringLiteral("Restore Completed Successfully from %1"))
                                 .arg(shownName);
        outcome.logLines.append({true, text});
        for (const QString& note : result.notes)
            outcome.logLines.append({true, note});
        outcome.message = withNotes(text);
        outcome.success = true;
    } else if (result.status == ZipStatus::SomeSkipped) {
        const QString text =
            zipStatusMessage(result.status, (backup ? QStringLiteral("backing up to %1")
                                                    : QStringLiteral("restoring from %1"))
                                                .arg(shownName)) +
            QStringLiteral(" (Status = %1; the files are listed in the backup/restore log)")
                .arg(result.status);
        outcome.logLines.append({true, text});
        for (const QString& note : result.notes)
            outcome.logLines.append({true, note});
        outcome.message = withNotes(text);
    } else {
        // On failure the detail line comes before the stamped status line, and the notes are not
        // used.
        if (!result.detail.isEmpty())
            outcome.logLines.append({false, result.detail});
        const QString text = (backup ? QStringLiteral("Backup Failed (Status = %1)")
                                     : QStringLiteral("Restore Failed (Status = %1)"))
                                 .arg(result.status);
        outcome.logLines.append({true, text});
        // The reason too: what to fix (a table missing from the archive).
        outcome.message = result.detail.isEmpty() ? text : text + QLatin1String("\n\n") + result.detail;
    }
    return outcome;
}

} // namespace brl
