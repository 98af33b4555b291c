#pragma once
// The benchmarks' main: the kind of application the measured code needs (QApplication for
// widgets, QGuiApplication for documents, QCoreApplication otherwise), drawing offscreen, and
// scripted prompts in place of dialogs.
#include "app/ui/programpages.h"
#include "core/prompts.h"
#include "core/scriptedprompts.h"
#include "tree/pages.h"

#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace kp::bench {

// The test command runs every benchmark once at a tiny size (KP_BENCH_CHECK set), so that none
// stops building or running unnoticed; the figures of such a run mean nothing.
inline bool checkRun()
{
    static const bool on = qEnvironmentVariableIsSet("KP_BENCH_CHECK");
    return on;
}
// A benchmark's size: n, or a thousandth of it (at least `least`) in a check run.
inline int size(int n, int least = 2) { return checkRun() ? std::max(least, n / 1000) : n; }
// A benchmark's fixed number of iterations: one in a check run.
inline int iterations(int n) { return checkRun() ? 1 : n; }

// What a benchmark made that must go while the application still exists (widgets): run after
// the benchmarks, before the application ends.
inline std::vector<std::function<void()>> &beforeExit()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

template <class Application>
int runBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    // The program's kinds of page, as its main registers them.
    registerProgramPages(PageRegistry::standard());
    ScriptedPrompts prompts;
    Prompts::install(&prompts);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto &step : beforeExit())
        step();
    beforeExit().clear();
    return 0;
}

} // namespace kp::bench
