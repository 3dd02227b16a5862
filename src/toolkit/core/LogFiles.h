#pragma once

#include <QString>

namespace brl {

// A log keeps to about this size: once it has reached it, the next write first moves it aside
// as its older generation and starts a fresh file, so a log never fills the disk and the
// viewer never meets more than one generation's worth.
inline constexpr qint64 LogRollOverSize = 4 * 1024 * 1024;

// How much of a log the viewer reads: its last part, from the first whole line on.
inline constexpr qint64 LogViewTailSize = 1024 * 1024;

// The older generation of a log: "Error.log" -> "Error.log.1".
QString olderLogGeneration(const QString& fileName);

// When the file has reached the limit it becomes its older generation, replacing the one
// before. A file that cannot be moved is left to grow: no line is ever lost to a roll-over.
void rollOverLog(const QString& fileName, qint64 limit = LogRollOverSize);

// The last part of a log, read without loading the whole file.
struct LogTail {
    QString text;
    qint64 skippedBytes = 0; // bytes before the part read (0: the whole file is in text)
};

// Reads at most maxBytes from the end of the file, starting after the first line break in
// them so no line shows cut; a file that cannot be read gives empty text.
LogTail readLogTail(const QString& fileName, qint64 maxBytes = LogViewTailSize);

} // namespace brl
