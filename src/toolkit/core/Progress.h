#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

namespace brl {

// How a long routine reports how far it is: called with the steps done and the steps in all
// (total 0 while unknown). Answering false asks the routine to stop; a routine that stops this
// way leaves nothing half-done (its transaction is rolled back, its temporary files removed)
// and throws Cancelled.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// A progress that never stops the work, for callers that do not watch.
inline Progress noProgress() {
    return [](qint64, qint64) { return true; };
}

// Thrown by a routine stopped through its progress callback: not an error to report (the
// long-work runner and the unexpected-error handler let it pass quietly).
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

} // namespace brl
