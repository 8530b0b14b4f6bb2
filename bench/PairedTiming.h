#pragma once

// Timing ours against its floor in turns, so both meet the same load from other programs. Header only:
// the benchmarks that use it link Google Benchmark themselves.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

inline double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct TTimes {
    double Wall = 0;
    double Cpu = 0;
};

// Runs the work count times; false as soon as one run fails.
template <class Work>
bool Timed(Work &work, int count, TTimes &total) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    bool done = true;
    for (int run = 0; run < count && done; ++run)
        done = work();
    total.Cpu += ThreadCpuSeconds() - cpuStart;
    total.Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return done;
}

// Runs ours and the floor in turns, a block of runs of one and then a block of the other, so both meet
// the same load from other programs; a block rather than single runs, so that what one leaves behind
// (a cold cache after painting a window) is not billed to the other. Each returns whether it did its work.
template <class Ours, class Floor>
void Paired(benchmark::State &state, Ours ours, Floor floor, int block,
            const char *failure = "an exchange, a window, a visit or a dialog failed") {
    TTimes oursTotal;
    TTimes floorTotal;
    bool oursFirst = true;
    for (auto _ : state) {
        const bool done = oursFirst ? Timed(ours, block, oursTotal) && Timed(floor, block, floorTotal)
                                    : Timed(floor, block, floorTotal) && Timed(ours, block, oursTotal);
        if (!done) {
            state.SkipWithError(failure);
            return;
        }
        oursFirst = !oursFirst;
    }
    const double runs = double(state.iterations()) * block;
    state.counters["ours_us"] = 1e6 * oursTotal.Wall / runs;
    state.counters["floor_us"] = 1e6 * floorTotal.Wall / runs;
    state.counters["ours_cpu_us"] = 1e6 * oursTotal.Cpu / runs;
    state.counters["floor_cpu_us"] = 1e6 * floorTotal.Cpu / runs;
    state.counters["ratio"] = oursTotal.Wall / floorTotal.Wall;
}
