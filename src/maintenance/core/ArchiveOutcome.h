#pragma once

#include "maintenance/core/ZipBackup.h"

#include <QList>
#include <QString>

namespace brl {

// What the end of a backup or restore tells: the lines of the backup/restore history, in
// order, and the text for whoever started it. A backup that left files out is never told as
// a success.
struct ArchiveOutcome {
    struct Line {
        bool stamped = false;
        QString text;
    };
    QList<Line> logLines;
    QString message;
    bool success = false;
};

// shownName: the archive as the clerk reads it (its full native path).
ArchiveOutcome describeArchiveOutcome(const ZipResult& result, bool backup, const QString& shownName);

} // namespace brl
