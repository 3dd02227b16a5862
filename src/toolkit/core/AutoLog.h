#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace brl {

// Appends one line per call and closes the file at once. Writes the error log, the status
// update's exception log and the shipments file.
class TAutoLog {
public:
    // An empty name means the program file's name with ".LOG"; an empty folder means AppDir.
    explicit TAutoLog(QString logFileName = {}, QString logFilePath = {}, bool timeStamp = true);

    QString LogFileName;
    QString LogFilePath;
    bool TimeStamp;

    // Appends text as one line ending in CR LF, after "mm/dd/yyyy h:mm:ss AP " when TimeStamp
    // is set. Creates the file when missing; an input/output failure throws Error. A file in
    // the logs folder rolls over first when it has grown too big (LogRollOverSize); files
    // elsewhere, such as the shipments file, are records and never do.
    void AppendLogLine(const QString& text) const;
    // The same with the line's bytes written as they are (a host's record as received).
    void AppendLogBytes(const QByteArray& text) const;

    QString fullName() const;
};

// "03/15/2005 2:07:09 PM" (no time at exactly midnight).
QString autoLogStamp(const QDateTime& moment);

} // namespace brl
