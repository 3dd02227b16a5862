/*
 * Maps each log kind to its file and caption, and keeps one log file open for appending
 * time-stamped lines.
 */
#include "toolkit/core/Log.h"

#include "toolkit/core/WorkingDirs.h"
#include "toolkit/core/LogFiles.h"

#include <QDateTime>

namespace brl {

QString logFileFor(LogKind kind) {
    switch (kind) {
    case LogKind::Backups:
        return {};
    case LogKind::Restore:
        // The file name is appended straight to LogsDir, with no separator added.
        return workingDirs().LogsDir + QLatin1String("Restore.Log");
    case LogKind::Daily:
        return workingDirs().LogsDir + QLatin1String("OvrNight.Log");
    case LogKind::Error:
        return workingDirs().LogsDir + QLatin1String("Error.log");
    }
    return {};
}

QString logTitle(LogKind kind) {
    switch (kind) {
    case LogKind::Backups:
        return QStringLiteral("Backups.Zip");
    case LogKind::Restore:
        return QStringLiteral("Restore Log");
    case LogKind::Daily:
        return QStringLiteral("Daily Log");
    case LogKind::Error:
        return QStringLiteral("Error Log");
    }
    return {};
}

Outcome TLog::OpenLog(LogKind kind) {
    // A log that is already open is left open and untouched.
    if (m_file.isOpen())
        return Outcome::failed();
    m_file.setFileName(logFileFor(kind));
    // Rolling over before opening moves an oversized log aside, so writing starts in a fresh file.
    // For Backups the empty name makes the open fail.
    rollOverLog(m_file.fileName());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return Outcome::failed(QLatin1String(CantOpenLogText));
    return Outcome::success();
}

void TLog::CloseLog() { m_file.close(); }

void TLog::WriteLogLine(const QString& text) {
    if (!m_file.isOpen())
        return;
    m_file.write((text + QLatin1String("\r\n")).toLocal8Bit());
    // Each line is flushed as it is written, so it reaches the file even if CloseLog is never
    // called.
    m_file.flush();
}

void TLog::WriteStampedLine(const QString& text) {
    WriteLogLine(logStamp(QDateTime::currentDateTime()) + text);
}

QString logStamp(const QDateTime& moment) {
    return moment.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")) + QLatin1String(": ");
}

} // namespace brl
