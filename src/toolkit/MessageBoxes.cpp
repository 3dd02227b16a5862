/*
 * Keeps one process-wide pointer to the boxes in use, starting at a silent set that shows nothing
 * and answers No or Cancel; each InstallMessageBoxes swaps it in and restores it.
 */
#include "toolkit/MessageBoxes.h"

namespace brl {

namespace {

class SilentMessageBoxes final : public MessageBoxes {
public:
    void information(const QString&) override {}
    void warning(const QString&) override {}
    void error(const QString&) override {}
    bool yesNo(const QString&) override { return false; }
    Answer yesNoCancel(const QString&) override { return Answer::Cancel; }
};

SilentMessageBoxes silentBoxes;
MessageBoxes* installedBoxes = &silentBoxes;

} // namespace

MessageBoxes& messageBoxes() { return *installedBoxes; }

// Installs nest, so they must end in reverse order of creation.
InstallMessageBoxes::InstallMessageBoxes(MessageBoxes& boxes) : m_previous(installedBoxes) {
    installedBoxes = &boxes;
}

InstallMessageBoxes::~InstallMessageBoxes() { installedBoxes = m_previous; }

} // namespace brl
