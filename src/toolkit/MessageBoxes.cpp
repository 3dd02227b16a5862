#include "toolkit/MessageBoxes.h"

#include "toolkit/core/Error.h"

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

InstallMessageBoxes::InstallMessageBoxes(MessageBoxes& boxes) : m_previous(installedBoxes) {
    installedBoxes = &boxes;
}

InstallMessageBoxes::~InstallMessageBoxes() { installedBoxes = m_previous; }

QString errorText(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Error*>(&e))
        return own->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace brl
