#pragma once

#include <QString>

class QWidget;

namespace brl {

// Every "where to save" and "which file" question goes through this interface. The running
// program asks with Qt's dialogs; tests install a stand-in that answers as told, so no test
// ever waits on a real dialog.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen path, or empty when the clerk cancelled. The dialog itself asks before an
    // existing file is replaced.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                 const QString& filter) = 0;
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
};

// The dialogs currently installed; Qt's until something else is installed.
FileDialogs& fileDialogs();

// Installs a set of dialogs for its lifetime and puts the previous set back afterwards.
class InstallFileDialogs {
public:
    explicit InstallFileDialogs(FileDialogs& dialogs);
    ~InstallFileDialogs();
    InstallFileDialogs(const InstallFileDialogs&) = delete;
    InstallFileDialogs& operator=(const InstallFileDialogs&) = delete;

private:
    FileDialogs* m_previous;
};

} // namespace brl
