// The tree's everyday commands on a large generated tree, each timed together with the view's
// update: a model over the tree and a shown tree view (offscreen) with the tree's expansion,
// laid out and painted again before the clock stops. "rows" is the program's way, the model
// told row by row; "reset" does the same command and then rebuilds the model and the view's
// expansion, selection and current node from the nodes, as every command did before.
#include "benchmain.h"
#include "benchdata.h"
#include "benchworkspace.h"

#include "tree/itemrecord.h"
#include "tree/ui/itemtreemodel.h"
#include "tree/ui/itemtreeview.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

using namespace kp;
using namespace kp::bench;

namespace {

struct Viewed {
    Opened file;
    ItemTreeModel model{file.ws.state().tree()};
    TItemTreeView view;
    TreeViewFollower rows; // stops following for the "reset" runs: the view hears nothing
    bool byReset;

    // With allOpen, every folder is opened first (Expand all), so the view shows every row.
    Viewed(const benchmark::State &state, bool autosort)
        : file(databaseFor(int(state.range(0))), autosort), byReset(state.range(1) != 0)
    {
        model.setWorkspace(&file.ws);
        view.setWorkspace(&file.ws, &model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setUniformRowHeights(true);
        view.setHeaderHidden(true);
        view.resize(300, 700);
        rows.setTreeView(&view);
        view.show();
        rows.treeAboutToChange(); // the view takes the loaded tree
        rows.treeChanged();
        rows.follow(file.ws.events());
        if (state.range(2) != 0)
            file.ws.expandAll();
        settle();
        if (byReset)
            rows.stopFollowing();
    }
    ~Viewed()
    {
        // Closed while the view is still there to hear of it.
        rows.follow(file.ws.events());
        file.session.CloseDatabase();
    }
    TreeWorkspace &ws() { return file.ws; }

    // Runs a command and brings the view up to date; its time in seconds. With `selects`, the
    // command chose a new current node, which the old way applied once more; `thenOldWay` is
    // what the command did to the view after the rebuild the old way (opening an editor).
    double time(const std::function<void()> &command, bool selects = false,
                const std::function<void()> &thenOldWay = {})
    {
        return seconds([&] {
            command();
            if (byReset) {
                rows.treeAboutToChange();
                rows.treeChanged();
                if (selects)
                    view.followNodes();
                if (thenOldWay)
                    thenOldWay();
            }
            settle();
        });
    }
    // The view's pending layout and painting.
    static void settle() { QCoreApplication::processEvents(); }

    // Children of the root: a note near the middle, and the open folder with most children.
    TreeNode *middleNote()
    {
        const auto &list = ws().state().rootNode()->children;
        for (size_t i = list.size() / 2; i < list.size(); ++i)
            if (!list[i]->record->isFolder())
                return list[i].get();
        return nullptr;
    }
    TreeNode *biggestOpenFolder()
    {
        TreeNode *best = nullptr;
        for (const auto &c : ws().state().rootNode()->children)
            if (c->record->isFolder() && c->expanded && (!best || c->children.size() > best->children.size()))
                best = c.get();
        return best;
    }
    // Rows the view shows when scrolled through: nodes whose ancestors are all open.
    int shownRows() const
    {
        int n = 0;
        file.ws.state().tree().forEach([&](const TreeNode *node) {
            bool shows = true;
            for (const TreeNode *p = node->parent; p && shows; p = p->parent)
                shows = p->expanded;
            n += shows;
        });
        return n;
    }
};

void report(benchmark::State &state, const Viewed &v)
{
    state.SetLabel(v.byReset ? "reset" : "rows");
    state.counters["shown"] = v.shownRows();
}

// A note among the root's thousands of children, sorted by title: renamed to the front and
// back again, so every rename moves its row across the list.
void BM_Rename(benchmark::State &state)
{
    Viewed v(state, true);
    TreeNode *note = v.middleNote();
    v.ws().selectNode(note);
    const QString titles[] = {QStringLiteral("A renamed item"), note->record->Title};
    int turn = 0;
    for (auto _ : state) {
        const QString title = titles[turn++ % 2];
        state.SetIterationTime(v.time([&] { v.ws().rename(note, title); }));
        if (note->record->Title != title)
            state.SkipWithError("not renamed");
    }
    report(state, v);
}

// The same note one place up, then down again, by position (no sorting).
void BM_MoveUpDown(benchmark::State &state)
{
    Viewed v(state, false);
    TreeNode *note = v.middleNote();
    v.ws().selectNode(note);
    int turn = 0;
    for (auto _ : state) {
        const bool up = turn++ % 2 == 0;
        const int before = note->indexInParent();
        state.SetIterationTime(v.time([&] { up ? v.ws().moveUp() : v.ws().moveDown(); }));
        if (note->indexInParent() != before + (up ? -1 : 1))
            state.SkipWithError("not moved");
    }
    report(state, v);
}

// A note dropped into the biggest open folder, then back onto the root.
void BM_DropIntoFolder(benchmark::State &state)
{
    Viewed v(state, false);
    TreeNode *note = v.middleNote();
    TreeNode *folder = v.biggestOpenFolder();
    int turn = 0;
    for (auto _ : state) {
        TreeNode *target = turn++ % 2 == 0 ? folder : v.ws().state().rootNode();
        state.PauseTiming();
        v.ws().selectNode(note); // where the drag starts
        Viewed::settle();
        state.ResumeTiming();
        state.SetIterationTime(v.time([&] { v.ws().drop({note}, target); }, true));
        if (note->parent != target)
            state.SkipWithError("not dropped");
    }
    report(state, v);
}

// A note added to the biggest open folder, with its title's editor opened.
void BM_AddNote(benchmark::State &state)
{
    Viewed v(state, true);
    TreeNode *folder = v.biggestOpenFolder();
    for (auto _ : state) {
        state.PauseTiming();
        v.ws().selectNode(folder);
        Viewed::settle();
        state.ResumeTiming();
        TreeNode *added = nullptr;
        state.SetIterationTime(v.time([&] { added = v.ws().addItem(PageKind::Notes); }, true,
                                      [&] { v.rows.startRename(added); }));
        if (!added || added->parent != folder)
            state.SkipWithError("not added");
        // The title is left as it is.
        state.PauseTiming();
        for (QLineEdit *editor : v.view.findChildren<QLineEdit *>())
            if (editor->isVisible())
                emit v.view.itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    report(state, v);
}

// The generated tree with its own expansion at 10 000 and 100 000 items, and at 100 000 with
// every folder open; each the program's way and the old way.
void sizes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"items", "reset", "allOpen"});
    for (const auto &[items, allOpen] : {std::pair{10000, 0}, {100000, 0}, {100000, 1}})
        for (int reset : {0, 1})
            b->Args({kp::bench::size(items, 500), reset, allOpen}); // fewer leave no folder to drop into
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kp::bench::iterations(10));
}

BENCHMARK(BM_Rename)->Apply(sizes);
BENCHMARK(BM_MoveUpDown)->Apply(sizes);
BENCHMARK(BM_DropIntoFolder)->Apply(sizes);
BENCHMARK(BM_AddNote)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    return kp::bench::runBenchmarks<QApplication>(argc, argv);
}
