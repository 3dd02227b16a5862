/*
 * Appends single lines to a text log, opening and closing the file on every call. The constructor
 * fills an empty name or folder from the program file and the working directories, and fullName
 * joins the two. Every append goes through AppendLogBytes, which first hands a file in the logs
 * folder to rollOverLog. A failure to open, write or flush is thrown as Error.
 */
#include "toolkit/core/AutoLog.h"

#include "toolkit/core/WorkingDirs.h"
#include "toolkit/core/Dates.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/LogFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brl {

TAutoLog::TAutoLog(QString logFileName, QString logFilePath, bool timeStamp)
    : LogFileName(std::move(logFileName)), LogFilePath(std::move(logFilePath)),
      TimeStamp(timeStamp) {
    if (LogFileName.isEmpty())
        LogFileName =
            QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".LOG";
    if (LogFilePath.isEmpty())
        LogFilePath = workingDirs().AppDir;
}

QString TAutoLog::fullName() const {
    QString folder = LogFilePath;
    // A folder that already ends in either slash is kept as it is; otherwise "/" is added, so
    // "/srv/app" and "X.LOG" give "/srv/app/X.LOG".
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + LogFileName;
}

namespace {
bool inLogsFolder(const QString& fileName) {
    const QString logs = workingDirs().LogsDir;
    // Both sides are made absolute and cleaned, so "logs/" and "./logs" compare equal; an empty
    // LogsDir never matches.
    return !logs.isEmpty() && QDir::cleanPath(QFileInfo(fileName).absolutePath()) ==
                                  QDir::cleanPath(QDir(logs).absolutePath());
}
} // namespace

void TAutoLog::AppendLogLine(const QString& text) const {
    AppendLogBytes(text.toLocal8Bit());
}

void TAutoLog::AppendLogBytes(const QByteArray& text) const {
    if (inLogsFolder(fullName()))
        rollOverLog(fullName());
    QFile file(fullName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2")
                        .arg(fullName(), file.errorString()));
    // The stamp comes from formatDateTime, so a line written at exactly midnight carries the date
    // alone.
    const QByteArray bytes =
        (TimeStamp ? (autoLogStamp(QDateTime::currentDateTime()) + QLatin1Char(' ')).toLocal8Bit()
                   : QByteArray()) +
        text + "\r\n";
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Error(QStringLiteral("I/O error writing \"%1\". %2")
                        .arg(fullName(), file.errorString()));
}

QString autoLogStamp(const QDateTime& moment) { return formatDateTime(moment); }

} // namespace brl
