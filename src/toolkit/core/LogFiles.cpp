/*
 * Keeps logs bounded by moving a full log aside as a single ".1" generation, and reads only the
 * end of a log for viewing.
 */
#include "toolkit/core/LogFiles.h"

#include <QFile>
#include <QFileInfo>

namespace brl {

QString olderLogGeneration(const QString& fileName) {
    return fileName + QLatin1String(".1");
}

void rollOverLog(const QString& fileName, qint64 limit) {
    const QFileInfo log(fileName);
    if (limit <= 0 || !log.isFile() || log.size() < limit)
        return;
    const QString older = olderLogGeneration(fileName);
    // If the old generation cannot be removed, the current log is not renamed and keeps growing.
    if (QFileInfo::exists(older) && !QFile::remove(older))
        return;
    QFile::rename(fileName, older);
}

LogTail readLogTail(const QString& fileName, qint64 maxBytes) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    LogTail tail;
    const qint64 size = file.size();
    if (size > maxBytes) {
        tail.skippedBytes = size - maxBytes;
        file.seek(tail.skippedBytes);
    }
    QByteArray bytes = file.read(maxBytes);
    if (tail.skippedBytes > 0) {
        // Start at a whole line; one enormous line is shown from where the read began.
        const qsizetype lineEnd = bytes.indexOf('\n');
        // Example: a 5 MB file read with a 1 MB limit skips 4 MB, then drops the cut first line
        // and adds its length to skippedBytes. With no newline, or one only as the last byte, the
        // bytes stay as read.
        if (lineEnd >= 0 && lineEnd + 1 < bytes.size()) {
            bytes.remove(0, lineEnd + 1);
            tail.skippedBytes += lineEnd + 1;
        }
    }
    tail.text = QString::fromLocal8Bit(bytes);
    return tail;
}

} // namespace brl
