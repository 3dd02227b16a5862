/*
 * Records each box the program shows, in order, with its kind and text, and answers questions from
 * a queue that answer() fills beforehand. Every box goes through record(), which stores it and
 * then runs the onShow callback, so the callback sees a question before next() takes its answer.
 */
#include "ScriptedMessageBoxes.h"

#include <QTest>

namespace brl::test {

ScriptedMessageBoxes::ScriptedMessageBoxes() : m_installed(*this) {}

QStringList ScriptedMessageBoxes::texts() const {
    QStringList all;
    for (const Shown& box : m_shown)
        all.append(box.text);
    return all;
}

QStringList ScriptedMessageBoxes::texts(Kind kind) const {
    QStringList some;
    for (const Shown& box : m_shown)
        if (box.kind == kind)
            some.append(box.text);
    return some;
}

void ScriptedMessageBoxes::record(Shown shown) {
    m_shown.append(shown);
    if (m_onShow)
        m_onShow(shown);
}

void ScriptedMessageBoxes::information(const QString& text) {
    record({Kind::Information, text});
}

// Warnings and errors are recorded like information boxes and take no answer from the queue.
void ScriptedMessageBoxes::warning(const QString& text) { record({Kind::Warning, text}); }

void ScriptedMessageBoxes::error(const QString& text) { record({Kind::Error, text}); }

bool ScriptedMessageBoxes::yesNo(const QString& text) {
    record({Kind::YesNo, text});
    return next() == Answer::Yes;
}

bool ScriptedMessageBoxes::yesNoDefaultNo(const QString& text) {
    record({Kind::YesNo, text, true});
    return next() == Answer::Yes;
}

Answer ScriptedMessageBoxes::yesNoCancel(const QString& text) {
    record({Kind::YesNoCancel, text});
    return next();
}

// A question beyond the script is counted, so a test can check that unansweredQuestions() is zero,
// and it gets Cancel.
Answer ScriptedMessageBoxes::next() {
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        qWarning("unscripted question answered Cancel");
        return Answer::Cancel;
    }
    return m_answers.takeFirst();
}

} // namespace brl::test
