#pragma once
// The benchmarks' main: the kind of application the measured code needs (QApplication for
// widgets, QGuiApplication for documents, QCoreApplication otherwise), drawing offscreen, and
// scripted prompts in place of dialogs.
#include "core/prompts.h"
#include "core/scriptedprompts.h"

#include <QtGlobal>
#include <benchmark/benchmark.h>

namespace kp::bench {

template <class Application>
int runBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    ScriptedPrompts prompts;
    Prompts::install(&prompts);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kp::bench
