#pragma once

#include "toolkit/core/Dates.h"
#include "toolkit/core/Memory.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace brl::bench {

// What the program sets at its start, before any thread: its benchmarks measure the same process.
inline void startAsTheProgramDoes() {
    settleLocalTimeZone();
    keepFreedMemoryForReuse();
}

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

// The best of several runs: the least wall-clock and the least processor time, each on its own.
inline Timing bestOf(const std::vector<Timing>& runs) {
    Timing best = runs.front();
    for (const Timing& t : runs) {
        best.wall = std::min(best.wall, t.wall);
        best.cpu = std::min(best.cpu, t.cpu);
    }
    return best;
}

// The line every benchmark prints for each path it measures beside plain SQLite, one form for
// all so that bench/best-of-three.sh can read it:
//   ratio <path>: wall 1.23 cpu 1.18 (ours 737 ms, cpu 700 ms; plain 600 ms, cpu 593 ms) goal 1.30
// A goal of 0 prints none.
inline void printRatio(const char* path, const Timing& ours, const Timing& plain, double goal = 0) {
    std::printf("ratio %s: wall %.2f cpu %.2f (ours %.1f ms, cpu %.1f ms; plain %.1f ms, cpu %.1f ms)",
                path, ours.wall / plain.wall, ours.cpu / plain.cpu, ours.wall, ours.cpu,
                plain.wall, plain.cpu);
    if (goal > 0)
        std::printf(" goal %.2f", goal);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace brl::bench
