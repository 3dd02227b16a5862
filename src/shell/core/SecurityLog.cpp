/*
 * Appends lines to Security.log in the logs folder, and quotes text a user typed so it fits in
 * such a line.
 */
#include "shell/core/SecurityLog.h"

#include "toolkit/core/AutoLog.h"
#include "toolkit/core/WorkingDirs.h"
#include "toolkit/core/Error.h"

namespace brl {

void LogSecurityEvent(const QString& text) {
    try {
        // An Error thrown while logging is dropped, so the caller's work goes on.
        TAutoLog(QStringLiteral("Security.log"), workingDirs().LogsDir).AppendLogLine(text);
    } catch (const Error&) {
    }
}

QString securityLogText(const QString& typed) {
    QString shown = typed;
    // Control characters, line and paragraph separators and double quotes become "?", so typed
    // text cannot split an entry or close its quotes early.
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph || c == QLatin1Char('"'))
            c = QLatin1Char('?');
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

} // namespace brl
