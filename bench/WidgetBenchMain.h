// The main of a benchmark that paints widgets: an offscreen QApplication
// around Google Benchmark's runner.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

// Expands to the whole main, so use it once per program and outside any namespace. The platform
// variable is set before QApplication is constructed, because the platform plugin is chosen there;
// a value already set is kept, which lets a run use a real display. QApplication also takes its
// own options out of argc and argv before the benchmark library reads the rest.
#define KVR_WIDGET_BENCHMARK_MAIN()                                                                                    \
    int main(int argc, char** argv) {                                                                                  \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                            \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        QApplication app(argc, argv);                                                                                  \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
