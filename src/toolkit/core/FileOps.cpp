/*
 * Small file-system helpers: making and emptying folders, deleting leftover temporary and backup
 * files, picking one delimited field out of a line, and flushing a file or folder to disk. Each
 * stands alone. Most failures are skipped quietly, and only EnsureDirectory returns text for the
 * caller to show.
 */
#include "toolkit/core/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <fcntl.h>
#include <unistd.h>
#include <system_error>

namespace brl {

Outcome EnsureDirectory(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return Outcome::success();
    std::error_code failure;
    // The error code keeps create_directories from throwing. Its message is used only when the
    // folder still is not there afterwards.
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), failure);
    // "Already exists" is no failure when the folder is there (made meanwhile); a plain file
    // in its place is, and is told like any other.
    if (QFileInfo(folder).isDir())
        return Outcome::success();
    return Outcome::failed(QStringLiteral("Unable to create directory ") + folder +
                           QLatin1Char(' ') + QString::fromStdString(failure.message()));
}

void ClearDirectory(const QString& folder) {
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    // Only plain files are removed, hidden and system ones included; subfolders and their contents
    // stay.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

QString ExtractField(const QString& text, int n, QChar delimiter) {
    if (n < 1)
        return {};
    qsizetype start = 0;
    // Each pass steps past one delimiter. For "a,b,c" and n 2, the first pass finds the comma at
    // 1, so start becomes 2; the end search then finds 3, giving "b". An empty field and a missing
    // field both give empty text.
    for (int field = 1; field < n; ++field) {
        const qsizetype next = text.indexOf(delimiter, start);
        if (next < 0)
            return {};
        start = next + 1;
    }
    const qsizetype end = text.indexOf(delimiter, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

void PurgeTemporaryFiles(const QString& tempDir, const QString& tablesDir) {
    const QDir temp(tempDir);
    for (const QFileInfo& file : temp.entryInfoList(QDir::Files)) {
        const QString name = file.fileName();
        if (name.startsWith(QLatin1String("QRP"), Qt::CaseInsensitive) &&
            name.endsWith(QLatin1String(".TMP"), Qt::CaseInsensitive))
            QFile::remove(file.absoluteFilePath());
    }
    // The repair window's table backups ("_repair_.DB") live in the tables' repair folder.
    for (const QString& folder : {tablesDir, QDir(tablesDir).filePath(QStringLiteral("Repair"))}) {
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            if (file.fileName().contains(QLatin1String("_.")))
                QFile::remove(file.absoluteFilePath());
        }
    }
}

bool SyncToDisk(const QString& path, bool directory) {
    // O_DIRECTORY makes the open fail unless the path is a folder. fsync on a folder flushes its
    // entries, such as a newly renamed file's name.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace brl
