/*
 * Size caps for host files, and two uses of them. One reads a host listing into sizes by name. The
 * other renames any local host file bigger than its cap, so that reading it cannot stop later
 * exchanges. The order file's cap is kept apart from the one for every other host file.
 */
#include "host/core/HostFileLimits.h"

#include "host/core/HostFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brl {

qint64 hostFileLimit(const QString& localName) {
    return localName == QLatin1String(HostOrderFile) ? MaxOrderFetchSize : MaxHostFileSize;
}

// Only lines of exactly three '|' fields whose second field is "f" and whose size parses as a
// non-negative number count; "X|f|120" gives X → 120, while "X|d|0" and "X|f|-1" are skipped.
QHash<QString, qint64> listedFileSizes(const QString& listing) {
    QHash<QString, qint64> sizes;
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('|'));
        if (fields.size() != 3 || fields[1] != QLatin1String("f"))
            continue;
        bool ok = false;
        const qint64 size = fields[2].toLongLong(&ok);
        if (ok && size >= 0)
            sizes.insert(fields[0], size);
    }
    return sizes;
}

QStringList SetAsideOversizedHostFiles(const QString& reportsDir, const QDate& today) {
    QStringList told;
    for (const char* name : {HostOrderFile, HostAddressFile, HostBatchFile, HostStatusUpdateFile,
                             HostDiscrepancyFile}) {
        const QString path = reportsDir + QLatin1String(name);
        const QFileInfo info(path);
        const qint64 limit = hostFileLimit(QLatin1String(name));
        // A missing file, or one at or under its cap, is left alone.
        if (!info.isFile() || info.size() <= limit)
            continue;
        const QString base = path + QStringLiteral(".rejected-") + today.toString(QStringLiteral("yyyyMMdd"));
        QString target = base;
        // Tries name.rejected-yyyyMMdd, then the same name with -2, -3 and so on up to -999; when
        // all of those are taken, target still exists here.
        for (int n = 2; QFileInfo::exists(target) && n < 1000; ++n)
            target = base + QLatin1Char('-') + QString::number(n);
        QFile file(path);
        // QFile::rename never replaces a file, and the exists check covers the case where every
        // number was taken; either failure leaves the file in place and asks the clerk to move it.
        if (QFileInfo::exists(target) || !file.rename(target)) {
            told << QStringLiteral("%1 is %2 bytes, more than the %3 read of it, and could not be "
                                   "set aside (%4): move it away by hand.")
                        .arg(QLatin1String(name))
                        .arg(info.size())
                        .arg(limit)
                        .arg(file.errorString());
            // A file that could not be moved does not stop the others from being checked.
            continue;
        }
        told << QStringLiteral("%1 is %2 bytes, more than the %3 read of it: it was set aside as %4 "
                               "and not used.")
                    .arg(QLatin1String(name))
                    .arg(info.size())
                    .arg(limit)
                    .arg(QFileInfo(target).fileName());
    }
    return told;
}

} // namespace brl
