#pragma once

#include "toolkit/MessageBoxes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace brl::test {

// Stands in for the message boxes while it lives: records every box (kind and text) and
// answers questions from a script, in order. An unscripted question fails the test.
class ScriptedMessageBoxes final : public MessageBoxes {
public:
    enum class Kind { Information, Warning, Error, YesNo, YesNoCancel };
    struct Shown {
        Kind kind;
        QString text;
        bool noPreselected = false; // a Yes/No question asked with No as the default
    };

    ScriptedMessageBoxes();

    // Queues the answer to the next question.
    void answer(Answer next) { m_answers.append(next); }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    // The texts of one kind of box.
    QStringList texts(Kind kind) const;
    void clear() { m_shown.clear(); }
    // Runs `look` as each box shows, before it is answered (to see the window behind it).
    void onShow(std::function<void(const Shown&)> look) { m_onShow = std::move(look); }
    int unansweredQuestions() const { return m_unanswered; }

    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    bool yesNo(const QString& text) override;
    bool yesNoDefaultNo(const QString& text) override;
    Answer yesNoCancel(const QString& text) override;

private:
    Answer next();
    void record(Shown shown);

    InstallMessageBoxes m_installed;
    QList<Answer> m_answers;
    QList<Shown> m_shown;
    int m_unanswered = 0;
    std::function<void(const Shown&)> m_onShow;
};

} // namespace brl::test
