#include "shell/UnexpectedError.h"

#include "toolkit/core/AutoLog.h"
#include "toolkit/core/WorkingDirs.h"
#include "toolkit/core/Error.h"
#include "toolkit/MessageBoxes.h"
#include "store/LockWait.h"

namespace brl {

namespace {
QString quoted(const QString& message) { return QLatin1Char('"') + message + QLatin1Char('"'); }
} // namespace

QString unexpectedErrorText(const QString& message) {
    return quoted(message) + QLatin1String("\nError has occurred. If this continues, please\n"
                                           "contact Qel customer service at (800) 555-0143");
}

void HandleUnexpectedError(const QString& message) {
    QString text = unexpectedErrorText(message);
    try {
        const TAutoLog errorLog(QStringLiteral("Error.log"), workingDirs().LogsDir);
        errorLog.AppendLogLine(quoted(message));
    } catch (const std::exception& e) {
        // The clerk must still learn of the first error; say the log failed too.
        text += QLatin1String("\n\n(The error log could not be written: ") + errorText(e) +
                QLatin1Char(')');
    }
    messageBoxes().error(text);
}

void HandleTablesLocked(const QString& message) {
    try {
        const TAutoLog errorLog(QStringLiteral("Error.log"), workingDirs().LogsDir);
        errorLog.AppendLogLine(quoted(message));
    } catch (const std::exception&) {
        // The clerk is told below; a lock is no reason to mention the log.
    }
    messageBoxes().warning(QString::fromUtf8(TablesLockedText));
}

} // namespace brl
