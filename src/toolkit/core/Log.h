#pragma once

#include "toolkit/core/Outcome.h"

#include <QFile>
#include <QString>

namespace brl {

// The logs a clerk can view, by number.
enum class LogKind { Backups = 0, Restore = 1, Daily = 2, Error = 3 };

// The file behind a kind (empty for Backups, which lists archives instead) and its caption.
QString logFileFor(LogKind kind);
QString logTitle(LogKind kind);

// What the window tells the clerk when a log cannot be opened (an information box).
inline constexpr auto CantOpenLogText = "Can't Create/Open Log File";

// Keeps one log open across a longer operation (a backup or a restore).
class TLog {
public:
    // Fails at once, with no failure text, when a log is already open. Otherwise rolls the
    // kind's file over when it has grown too big and opens it for appending (creating it); when
    // even that fails the failure is CantOpenLogText for the window to show.
    Outcome OpenLog(LogKind kind);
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
