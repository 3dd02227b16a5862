#include "toolkit/FileDialogs.h"

#include <QFileDialog>

namespace brl {

namespace {

class QtFileDialogs final : public FileDialogs {
public:
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                         const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    }
};

QtFileDialogs qtDialogs;
FileDialogs* installedDialogs = &qtDialogs;

} // namespace

FileDialogs& fileDialogs() { return *installedDialogs; }

InstallFileDialogs::InstallFileDialogs(FileDialogs& dialogs) : m_previous(installedDialogs) {
    installedDialogs = &dialogs;
}

InstallFileDialogs::~InstallFileDialogs() { installedDialogs = m_previous; }

} // namespace brl
