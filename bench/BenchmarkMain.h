#pragma once

// The start every in-process benchmark program shares: the offscreen platform unless the caller chose
// one, Google Benchmark's own arguments, the application and a simulated beacon on loopback. measure
// sets up what the measures use, calls benchmark::RunSpecifiedBenchmarks() and returns the exit code.

#include "sim/SimulatorThread.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

inline int RunBenchmarkProgram(int argc, char *argv[], const char *program,
                               const std::function<int(TSimulatorThread &beacon)> &measure) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    QApplication application(argc, argv);

    TSimulatorThread beacon;
    if (!beacon.IsListening()) {
        std::fprintf(stderr, "%s: the simulated beacon cannot listen: %s\n", program,
                     qPrintable(beacon.ErrorText()));
        return 1;
    }
    const int code = measure(beacon);
    benchmark::Shutdown();
    return code;
}
