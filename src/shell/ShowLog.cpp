#include "shell/ShowLog.h"

#include "maintenance/Logview.h"
#include "toolkit/MessageBoxes.h"

#include <QFile>

namespace brl {

void ShowLog(LogKind kind, QWidget* parent) {
    if (kind == LogKind::Backups) {
        // The archive chooser belongs to backup and restore.
        messageBoxes().information(QStringLiteral("Not available yet"));
        return;
    }
    const QString fileName = logFileFor(kind);
    if (!QFile::exists(fileName)) {
        messageBoxes().information(QStringLiteral("No log information available"));
        return;
    }
    bool clear = false;
    {
        TLogViewerForm viewer(fileName, logTitle(kind), parent);
        clear = viewer.exec() == TLogViewerForm::ClearLog;
    }
    // The viewer has let go of the file by now. A file that cannot be deleted simply stays.
    if (clear)
        QFile::remove(fileName);
}

} // namespace brl
