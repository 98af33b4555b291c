// The tree's heavy commands on a large database: deleting a folder of many items into the bin,
// emptying the bin of them, and switching the automatic sorting off and on. Each run works on
// a fresh copy of the generated file; only the command itself is timed.
#include "benchmain.h"
#include "benchdata.h"
#include "benchworkspace.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace kp;
using namespace kp::bench;

namespace {

TreeNode *big(Opened &o) { return o.topLevelItem(QStringLiteral("Big")); }

void BM_DeleteBigFolderIntoBin(benchmark::State &state)
{
    const QString source = databaseFor(int(state.range(0)), int(state.range(0) / 10));
    for (auto _ : state) {
        Opened o(source, true);
        o.ws.selectNode(big(o));
        state.SetIterationTime(seconds([&] { o.ws.deleteSelected(); }));
        if (big(o) || o.ws.state().binNode()->children.size() != 1)
            state.SkipWithError("the folder did not reach the bin");
    }
    state.SetComplexityN(state.range(0));
}

void BM_EmptyBinOfBigFolder(benchmark::State &state)
{
    const QString source = databaseFor(int(state.range(0)), int(state.range(0) / 10));
    for (auto _ : state) {
        Opened o(source, true);
        o.ws.selectNode(big(o));
        o.ws.deleteSelected();
        state.SetIterationTime(seconds([&] { o.ws.emptyRecycleBin(); }));
        if (o.ws.state().binNode()->hasChildren())
            state.SkipWithError("the bin is not empty");
    }
    state.SetComplexityN(state.range(0));
}

void BM_AutosortOffThenOn(benchmark::State &state)
{
    const QString source = databaseFor(int(state.range(0)), int(state.range(0) / 10));
    for (auto _ : state) {
        Opened o(source, true);
        state.SetIterationTime(seconds([&] {
            o.ws.setAutosort(false);
            o.ws.setAutosort(true);
        }));
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_DeleteBigFolderIntoBin)->Arg(kp::bench::size(25000))->Arg(kp::bench::size(50000))->Arg(kp::bench::size(100000))->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity()->Iterations(kp::bench::iterations(3));
BENCHMARK(BM_EmptyBinOfBigFolder)->Arg(kp::bench::size(25000))->Arg(kp::bench::size(50000))->Arg(kp::bench::size(100000))->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity()->Iterations(kp::bench::iterations(3));
BENCHMARK(BM_AutosortOffThenOn)->Arg(kp::bench::size(25000))->Arg(kp::bench::size(50000))->Arg(kp::bench::size(100000))->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity()->Iterations(kp::bench::iterations(3));

} // namespace

int main(int argc, char **argv)
{
    return kp::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
