#pragma once

#include <QString>

namespace brl {

enum class Answer { Yes, No, Cancel };

// Every refusal, warning and question of the program goes through this interface, with the
// exact texts of the windows. The running program installs boxes on screen; tests install a
// scripted stand-in that records each text and answers as told.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
    // true for Yes
    virtual bool yesNo(const QString& text) = 0;
    // A question whose safe answer is No, which is then the default button. Stand-ins answer
    // it as yesNo.
    virtual bool yesNoDefaultNo(const QString& text) { return yesNo(text); }
    virtual Answer yesNoCancel(const QString& text) = 0;
};

// The boxes currently installed. Before anything is installed, a silent set answers No/Cancel,
// so logic run without a screen never blocks.
MessageBoxes& messageBoxes();

// Installs a set of boxes for its lifetime and puts the previous set back afterwards.
class InstallMessageBoxes {
public:
    explicit InstallMessageBoxes(MessageBoxes& boxes);
    ~InstallMessageBoxes();
    InstallMessageBoxes(const InstallMessageBoxes&) = delete;
    InstallMessageBoxes& operator=(const InstallMessageBoxes&) = delete;

private:
    MessageBoxes* m_previous;
};

} // namespace brl
