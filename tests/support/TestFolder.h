#pragma once

#include "toolkit/core/WorkingDirs.h"

#include <QTemporaryDir>

namespace brl::test {

// A fresh program folder for one test: the data folder, the shared data folder and the
// per-user settings all live under one temporary folder, removed afterwards. The program-wide
// folders point there while it lives.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    QString path(const QString& relative = {}) const;
    const WorkingDirs& dirs() const { return workingDirs(); }

    // Writes a small file (making its folder), for fixtures.
    void writeFile(const QString& relative, const QByteArray& content) const;
    QByteArray readFile(const QString& relative) const;

private:
    QTemporaryDir m_root;
    QByteArray m_oldAppDir, m_oldConfig, m_oldData;
};

} // namespace brl::test
