#include "shell/ShowLog.h"

#include "maintenance/Logview.h"
#include "maintenance/ZipLog.h"
#include "toolkit/core/WorkingDirs.h"
#include "toolkit/MessageBoxes.h"

#include <QFile>

namespace brl {

void ShowLog(LogKind kind, QWidget* parent) {
    if (kind == LogKind::Backups) {
        ShowBackupArchives(workingDirs().ArchiveDir, parent);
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
