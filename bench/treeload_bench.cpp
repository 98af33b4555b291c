// Opening a database and loading its tree at 1 000, 10 000 and 100 000 items, and the attach
// step alone beside the plain repeated-pass method. The data is generated here: a mix of
// folders and items several levels deep, with parents often after their children in Flags
// order.
#include "benchmain.h"
#include "core/interfacetexts.h"
#include "storage/datamodule.h"
#include "storage/session.h"
#include "tree/itemrecord.h"
#include "tree/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>

#include "benchdata.h"

using namespace kp;
using namespace kp::bench;

namespace {

void OpenAndLoadTree(benchmark::State &state, bool autosort)
{
    const QString path = databaseFor(int(state.range(0)));
    TDM dm;
    InterfaceTexts texts;
    TreeWorkspace ws(dm, texts);
    DatabaseSession session(dm, texts);
    ws.setSession(&session);
    ws.state().setAutosort(autosort);
    for (auto _ : state) {
        session.OpenDatabase(path);
        if (!session.DatabaseOpen())
            state.SkipWithError("open failed");
        state.PauseTiming();
        session.CloseDatabase();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OpenAndLoadTree_Autosort(benchmark::State &s) { OpenAndLoadTree(s, true); }
void BM_OpenAndLoadTree_ByPosition(benchmark::State &s) { OpenAndLoadTree(s, false); }
BENCHMARK(BM_OpenAndLoadTree_Autosort)->Arg(kp::bench::size(1000))->Arg(kp::bench::size(10000))->Arg(kp::bench::size(100000))->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_OpenAndLoadTree_ByPosition)->Arg(kp::bench::size(1000))->Arg(kp::bench::size(10000))->Arg(kp::bench::size(100000))->Unit(benchmark::kMillisecond)->Complexity();

// The attach step alone, on records in Flags order as the query gives them.
template <void (*Attach)(TItemList &, TreeNode *, TreeNode *)>
void AttachStep(benchmark::State &state)
{
    std::vector<Item> items = generate(int(state.range(0)));
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.flags < b.flags; });
    for (auto _ : state) {
        state.PauseTiming();
        TItemList list;
        for (const Item &it : items) {
            TItemRecord r;
            r.ID = it.id;
            r.OwnerID = it.owner;
            r.Mode = it.mode;
            list.append(r);
        }
        TItemRecord rootRec, binRec;
        TreeNode root, bin;
        root.record = &rootRec;
        bin.record = &binRec;
        state.ResumeTiming();
        Attach(list, &root, &bin);
        benchmark::DoNotOptimize(root.children.size());
        state.PauseTiming();
        // Freeing the nodes is not part of attaching.
        root.children.clear();
        bin.children.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(AttachStep<attachRecords>)->Name("BM_Attach_ByIdMap")->Arg(kp::bench::size(1000))->Arg(kp::bench::size(10000))->Arg(kp::bench::size(100000))->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(AttachStep<attachRecordsByPasses>)->Name("BM_Attach_RepeatedPasses")->Arg(kp::bench::size(1000))->Arg(kp::bench::size(3000))->Arg(kp::bench::size(10000))->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return kp::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
