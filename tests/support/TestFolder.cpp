/*
 * Points the program's app folder and the XDG config and data folders into one temporary folder
 * for one test. The constructor saves the old environment values before overwriting them, and the
 * destructor puts them back. The constructor must set the variables before InitWorkingDirs is
 * called, and it turns QStandardPaths test mode off. Fixtures are written and read by paths
 * relative to the temporary root.
 */
#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

namespace brl::test {

TestFolder::TestFolder()
    : m_oldAppDir(qgetenv(AppDirVariable)), m_oldConfig(qgetenv("XDG_CONFIG_HOME")),
      m_oldData(qgetenv("XDG_DATA_HOME")) {
    QVERIFY2(m_root.isValid(), "no temporary folder");
    QDir(m_root.path()).mkpath(QStringLiteral("app"));
    qputenv(AppDirVariable, path(QStringLiteral("app")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", path(QStringLiteral("shared")).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(false);
    if (!InitWorkingDirs())
        qFatal("cannot make the test program folder");
}

TestFolder::~TestFolder() {
    qputenv(AppDirVariable, m_oldAppDir);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_DATA_HOME", m_oldData);
}

QString TestFolder::path(const QString& relative) const {
    return relative.isEmpty() ? m_root.path() : m_root.filePath(relative);
}

void TestFolder::writeFile(const QString& relative, const QByteArray& content) const {
    const QString name = path(relative);
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile file(name);
    // A short write also counts as a failure, so a half-written fixture always stops the run.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write a fixture file");
}

QByteArray TestFolder::readFile(const QString& relative) const {
    QFile file(path(relative));
    // A missing or unreadable file gives an empty array, just as an empty file does.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace brl::test
