#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QWidget>

namespace brl::test {

// Pictures of windows and pages for a look by eye. They are kept only when BRL_WINDOW_SHOTS
// names a folder; an ordinary test run writes nothing outside its own data folder.
inline QString shotsFolder() { return qEnvironmentVariable("BRL_WINDOW_SHOTS"); }

inline void keepShot(QWidget* window, const QString& name) {
    const QString folder = shotsFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Copies a file the test made (a rendered page, a PDF) into the pictures folder.
inline void keepFile(const QString& path, const QString& name) {
    const QString folder = shotsFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    const QString target = QDir(folder).filePath(name);
    QFile::remove(target);
    QFile::copy(path, target);
}

} // namespace brl::test
