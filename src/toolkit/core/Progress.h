#pragma once

#include <QString>
#include <QtGlobal>

#include <concepts>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace brl {

// How a long routine reports how far it is: called with the steps done and the steps in all
// (total 0 while unknown). Answering false asks the routine to stop; a routine that stops this
// way leaves nothing half-done (its transaction is rolled back, its temporary files removed)
// and throws Cancelled.
//
// The empty progress (Progress{}, what a caller that does not watch passes) answers "go on":
// a routine calls its progress without asking whether anyone listens.
class Progress {
public:
    Progress() = default;
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, Progress>) &&
                std::is_invocable_r_v<bool, F&, qint64, qint64>
    Progress(F listener) : m_listener(std::move(listener)) {}

    bool operator()(qint64 done, qint64 total) const {
        return !m_listener || m_listener(done, total);
    }
    // Whether anyone listens (a routine may spare itself counting for nobody).
    explicit operator bool() const { return static_cast<bool>(m_listener); }

private:
    std::function<bool(qint64, qint64)> m_listener;
};

// The progress of a caller that does not watch: the same as Progress{}.
inline Progress noProgress() { return {}; }

// Thrown by a routine stopped through its progress callback: not an error to report (the
// long-work runner and the unexpected-error handler let it pass quietly).
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

} // namespace brl
