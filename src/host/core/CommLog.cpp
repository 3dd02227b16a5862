/*
 * Writes masked lines to the communication log through TAutoLog, one writer at a time for each
 * TCommLog object. It also names the log's file in the working LogsDir.
 */
#include "host/core/CommLog.h"

#include "toolkit/core/AutoLog.h"
#include "toolkit/core/WorkingDirs.h"

#include <QFileInfo>

namespace brl {

TCommLog::TCommLog(QString fileName) : m_fileName(std::move(fileName)) {}

void TCommLog::write(const QString& text, const QString& secret) const {
    // The mutex belongs to this object: two TCommLog objects on the same file do not exclude each
    // other.
    const std::lock_guard lock(m_mutex);
    const QFileInfo file(m_fileName);
    try {
        TAutoLog(file.fileName(), file.absolutePath(), true).AppendLogLine(logSafeText(text, secret));
    } catch (const std::exception&) {
        // A full disk or a locked log must not fail the transfer it describes.
    }
}

QString logSafeText(const QString& text, const QString& secret) {
    QString safe = text;
    if (!secret.isEmpty())
        safe.replace(secret, QStringLiteral("****"));
    for (QChar& c : safe) {
        // Line and paragraph separators are not Other_Control, so they are named here; left in,
        // either could start a forged line in the log.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char('?');
    }
    return safe;
}

QString commLogFile() { return workingDirs().LogsDir + QLatin1String("DComm.log"); }

} // namespace brl
