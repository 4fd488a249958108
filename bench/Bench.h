#pragma once

#include <cstdio>
#include <ctime>

// Runs `f` `runs` times and prints the mean time of one run: processor time
// of this thread (what the code costs, even on a busy machine) and wall time.
template <typename F>
double bench_mean_ms(const char *what, int runs, F &&f) {
    auto now = [](clockid_t clock) {
        timespec ts;
        clock_gettime(clock, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    const double cpu0 = now(CLOCK_THREAD_CPUTIME_ID);
    const double wall0 = now(CLOCK_MONOTONIC);
    for (int k = 0; k < runs; ++k) f();
    const double cpu = (now(CLOCK_THREAD_CPUTIME_ID) - cpu0) / runs;
    const double wall = (now(CLOCK_MONOTONIC) - wall0) / runs;
    std::printf("%-40s %9.3f ms cpu %9.3f ms wall\n", what, cpu, wall);
    return cpu;
}

// The benchmark groups; each prints its own lines.
void bench_analysis();
