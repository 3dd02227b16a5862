#pragma once

#include <QString>

namespace brl {

// What a routine that reports instead of throwing gives back: whether it did its work and, when
// it failed in a way the clerk must hear of, the text for the window to show. Core routines
// never show anything themselves.
struct Outcome {
    bool ok = false;
    QString failure; // empty when there is nothing to tell

    explicit operator bool() const { return ok; }

    static Outcome success() { return {true, {}}; }
    static Outcome failed(QString text = {}) { return {false, std::move(text)}; }
};

} // namespace brl
