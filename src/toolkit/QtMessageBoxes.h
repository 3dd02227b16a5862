#pragma once

#include "toolkit/MessageBoxes.h"

namespace brl {

// The message boxes a clerk sees: modal, over the active window, captioned with the
// application title.
class QtMessageBoxes final : public MessageBoxes {
public:
    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    bool yesNo(const QString& text) override;
    bool yesNoDefaultNo(const QString& text) override;
    Answer yesNoCancel(const QString& text) override;
};

} // namespace brl
