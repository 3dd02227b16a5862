/*
 * Provides the default FileDialogs implementation on Qt's QFileDialog, held in a file-scope
 * object. fileDialogs() returns whatever set the installed pointer refers to. InstallFileDialogs
 * swaps in another set and restores the previous one when it is destroyed, so nested installs
 * unwind in reverse order. Both questions go through runFileBox, which widens the box, runs it
 * modally and returns the first selected path.
 */
#include "toolkit/FileDialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace brl {

namespace {

// Qt's own file box opens narrow, cutting its Size, Type and Date columns: it opens wide enough
// for them, the name column taking what is left.
QString runFileBox(QFileDialog& dialog) {
    // The box is never made smaller than it already is; it only grows to at least 860 by 480.
    dialog.resize(std::max(dialog.width(), 860), std::max(dialog.height(), 480));
    // When no child view has this name, the column layout is left as Qt made it.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // A cancelled box, or one that selected nothing, returns an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

class QtFileDialogs final : public FileDialogs {
public:
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                         const QString& filter) override {
        QFileDialog dialog(parent, caption, suggested, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        return runFileBox(dialog);
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override {
        QFileDialog dialog(parent, caption, folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // ExistingFile limits the answer to one file that already exists.
        dialog.setFileMode(QFileDialog::ExistingFile);
        return runFileBox(dialog);
    }
};

QtFileDialogs qtDialogs;
FileDialogs* installedDialogs = &qtDialogs;

} // namespace

FileDialogs& fileDialogs() { return *installedDialogs; }

// The displaced set is kept so that the destructor can put it back.
InstallFileDialogs::InstallFileDialogs(FileDialogs& dialogs) : m_previous(installedDialogs) {
    installedDialogs = &dialogs;
}

InstallFileDialogs::~InstallFileDialogs() { installedDialogs = m_previous; }

} // namespace brl
