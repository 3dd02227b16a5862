#pragma once

#include <QFile>
#include <QString>

namespace brl {

// The logs a clerk can view, by number.
enum class LogKind { Backups = 0, Restore = 1, Daily = 2, Error = 3 };

// The file behind a kind (empty for Backups, which lists archives instead) and its caption.
QString logFileFor(LogKind kind);
QString logTitle(LogKind kind);

// Keeps one log open across a longer operation (a backup or a restore).
class TLog {
public:
    // False at once when a log is already open. Opens the kind's file for appending (creating
    // it); when even that fails shows "Can't Create/Open Log File" and returns false.
    bool OpenLog(LogKind kind);
    void CloseLog();
    bool isOpen() const { return m_file.isOpen(); }

    // Both do nothing while no log is open.
    void WriteLogLine(const QString& text);
    void WriteStampedLine(const QString& text); // "mm/dd/yyyy hh:nn:ss: " + text

private:
    QFile m_file;
};

// "03/15/2005 14:07:09: "
QString logStamp(const QDateTime& moment);

} // namespace brl
