#pragma once

#include <QElapsedTimer>

#include <ctime>
#include <functional>

namespace brl::bench {

// Processor time of the whole process so far, in milliseconds.
inline double cpuMsNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall-clock and processor time of one piece of work: on a busy machine the processor time
// shows the work itself, the wall clock adds the waits for the disk and for the processor.
struct Timing {
    double wall = 0, cpu = 0;
};

inline Timing msOf(const std::function<void()>& work) {
    QElapsedTimer timer;
    const double cpu = cpuMsNow();
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e6, cpuMsNow() - cpu};
}

} // namespace brl::bench
