// Opening a database and loading its tree at 1 000, 10 000 and 100 000 items, and the attach
// step alone beside the plain repeated-pass method. The data is generated here: a mix of
// folders and items several levels deep, with parents often after their children in Flags
// order.
#include "core/interfacetexts.h"
#include "core/prompts.h"
#include "core/scriptedprompts.h"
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

using namespace kp;

namespace {

struct Item {
    int id, owner, mode, flags;
};

// Folders make up about a tenth; each new item goes under a random earlier folder, so the tree
// is several levels deep. IDs are handed out shuffled, so a parent's row is often later.
std::vector<Item> generate(int n)
{
    QRandomGenerator rng(4242);
    std::vector<int> ids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ids[size_t(i)] = i + 1;
    for (int i = n - 1; i > 0; --i)
        std::swap(ids[size_t(i)], ids[size_t(rng.bounded(i + 1))]);
    std::vector<Item> items;
    std::vector<int> folders;
    std::map<int, int> childCount;
    for (int i = 0; i < n; ++i) {
        const bool folder = i < 5 || rng.bounded(10) == 0;
        const int owner = folders.empty() || rng.bounded(20) == 0
            ? 0
            : folders[size_t(rng.bounded(int(folders.size())))];
        const int kinds[] = {mode::Note, mode::Contact, mode::Bookmark};
        const int folderKinds[] = {0, 1, 2, 4};
        const int m = folder ? mode::Folder + folderKinds[rng.bounded(4)] : kinds[rng.bounded(3)];
        items.push_back({ids[size_t(i)], owner, m, childCount[owner]++});
        if (folder)
            folders.push_back(ids[size_t(i)]);
    }
    return items;
}

QString databaseFor(int n)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    if (const auto it = made.find(n); it != made.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("bench%1.mdb").arg(n));
    TDM().CreateDatabase(path);
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open();
    sqlite3_exec(c.handle(), "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(c.handle(),
                       "INSERT INTO Items (ID, OwnerID, Mode, State, Flags, Title, LinkID, "
                       "CreationDate, ModificationDate, Comment) VALUES (?, ?, ?, ?, ?, ?, ?, 46000.5, "
                       "46000.5, ?)",
                       -1, &st, nullptr);
    const QByteArray comment(200, 'c'); // some blob weight that loading must not read
    for (const Item &it : generate(n)) {
        const QByteArray title = QStringLiteral("Item number %1").arg(it.id).toUtf8();
        sqlite3_bind_int(st, 1, it.id);
        sqlite3_bind_int(st, 2, it.owner);
        sqlite3_bind_int(st, 3, it.mode);
        sqlite3_bind_int(st, 4, mode::isFolder(it.mode) && it.id % 3 == 0 ? 1 : 0);
        sqlite3_bind_int(st, 5, it.flags);
        sqlite3_bind_text(st, 6, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 7, mode::isFolder(it.mode) ? 0 : it.id);
        sqlite3_bind_blob(st, 8, comment.constData(), int(comment.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(c.handle(), "COMMIT", nullptr, nullptr, nullptr);
    c.close();
    made[n] = path;
    return path;
}

void OpenAndLoadTree(benchmark::State &state, bool autosort)
{
    const QString path = databaseFor(int(state.range(0)));
    TDM dm;
    InterfaceTexts texts;
    TreeWorkspace ws(dm, texts);
    DatabaseSession session(dm, ws, texts);
    ws.setSession(&session);
    ws.autosort = autosort;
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
BENCHMARK(BM_OpenAndLoadTree_Autosort)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_OpenAndLoadTree_ByPosition)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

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
BENCHMARK(AttachStep<attachRecords>)->Name("BM_Attach_ByIdMap")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(AttachStep<attachRecordsByPasses>)->Name("BM_Attach_RepeatedPasses")->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ScriptedPrompts prompts;
    Prompts::install(&prompts);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
