// The tree's model and view while the workspace's commands run: Qt's model tester watches
// every signal, the view must keep showing exactly the nodes (rows, expansion, selection,
// current node), and only rebuilding the whole tree may reset the model.
#include "treefixture.h"
#include "treeviewcheck.h"

#include "tree/ui/itemtreemodel.h"
#include "tree/ui/itemtreeview.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace kp;
using namespace kp::test;

namespace {

constexpr int Folder = mode::Folder;
constexpr int Note = mode::Note;

// A workspace over a file, with a model and a shown view over its tree kept in step by the
// same observer the main window uses.
struct Shown {
    // The order of these members matters: the model is built on the file's tree, so the file comes
    // first and is destroyed last, after the observer, view and model that refer to it.
    TreeFixture file;
    ItemTreeModel model{file.workspace.state().tree()};
    TItemTreeView view;
    TreeViewFollower observer;

    // The rows and the sorting are set, and the observer follows the workspace's events, before
    // the file is opened at the end. The load thus reaches the model and view by the same path as
    // later commands, with the view already shown.
    Shown(const std::vector<Row> &rows, bool autosort)
    {
        file.addRows(rows);
        file.workspace.state().setAutosort(autosort);
        model.setWorkspace(&file.workspace);
        view.setWorkspace(&file.workspace, &model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        observer.setTreeView(&view);
        observer.follow(file.workspace.events());
        view.resize(300, 200);
        view.show();
        file.open();
    }
    // The session saves through the observer and the view while closing: close before they go.
    ~Shown() { file.session.CloseDatabase(); }
    TreeWorkspace &ws() { return file.workspace; }
    // Finds the first node with this title in the order forEach visits them, or null when there is
    // none. Titles in the sample are unique, but a rename can make two alike.
    TreeNode *node(const char *title)
    {
        TreeNode *found = nullptr;
        ws().state().tree().forEach([&](TreeNode *n) {
            if (!found && n->record->Title == QLatin1String(title))
                found = n;
        });
        return found;
    }
    // "parent: child child ..." in the nodes' order.
    QString children(const char *title)
    {
        // A folder without children gives its title, a colon and a space, as in "Recycle Bin: ",
        // so the expected texts keep that trailing space.
        QStringList l;
        for (const auto &c : node(title)->children)
            l << c->record->Title;
        return QLatin1String(title) + QStringLiteral(": ") + l.join(QLatin1Char(' '));
    }
};

// Folders A (open: n1, n2, Sub (shut: x)), B (shut: b1), notes c and d, an empty open folder
// E at the top, one note in the bin.
const std::vector<Row> sample = {
    {1, 0, Folder, 1, 0, QStringLiteral("A")},   {2, 1, Note, 0, 0, QStringLiteral("n1")},
    {3, 1, Note, 0, 1, QStringLiteral("n2")},    {4, 1, Folder, 0, 2, QStringLiteral("Sub")},
    {5, 4, Note, 0, 0, QStringLiteral("x")},     {6, 0, Folder, 0, 1, QStringLiteral("B")},
    {7, 6, Note, 0, 0, QStringLiteral("b1")},    {8, 0, Note, 0, 2, QStringLiteral("c")},
    {9, 0, Note, 0, 3, QStringLiteral("d")},     {10, 0, Folder, 1, 4, QStringLiteral("E")},
    {11, -1, Note, 0, 0, QStringLiteral("old")},
};

// How often the model sent each signal. The cases fill it by position: {0, 0, 0, 1, 1} means one
// move and one data change, and {} means no signal at all.
struct Signals {
    int reset = 0, inserted = 0, removed = 0, moved = 0, changed = 0;
};

// One command, or a short run of them, on a fresh sample tree, with the signals it may cause and
// the order of one folder's children afterwards.
struct CommandCase {
    const char *name;
    bool autosort;
    std::function<void(Shown &)> run;
    Signals expected;
    const char *parent;   // whose children to look at afterwards
    const char *children; // what they must be
};

// With autosort the expected orders ignore letter case and mix folders with notes: after d becomes
// "Aa" the root reads A Aa B c E. A rename sends a move only when the place changes, so c renamed
// to "d" beside the other d gives one data change and no move.
const CommandCase commandCases[] = {
    {"rename in place", false,
     [](Shown &s) { s.ws().selectNode(s.node("c")); s.ws().rename(s.node("c"), QStringLiteral("cc")); },
     {0, 0, 0, 0, 1}, "Diary", "Diary: A B cc d E"},
    {"rename sorts it up", true,
     [](Shown &s) { s.ws().selectNode(s.node("d")); s.ws().rename(s.node("d"), QStringLiteral("Aa")); },
     {0, 0, 0, 1, 1}, "Diary", "Diary: A Aa B c E"},
    {"rename sorts it down past a shut folder", true,
     [](Shown &s) { s.ws().selectNode(s.node("n1")); s.ws().rename(s.node("n1"), QStringLiteral("zz")); },
     {0, 0, 0, 1, 1}, "A", "A: n2 Sub zz"},
    {"rename keeps its place among equal titles", true,
     [](Shown &s) { s.ws().selectNode(s.node("c")); s.ws().rename(s.node("c"), QStringLiteral("d")); },
     {0, 0, 0, 0, 1}, "Diary", "Diary: A B d d E"},
    {"rename beside an unnamed new item sorts both", true,
     [](Shown &s) {
         // The children go from n1 n2 Sub New to b n1 New Sub. That takes one insertion for New,
         // one data change for the title, and two moves: b up to the front and New ahead of Sub.
         s.ws().selectNode(s.node("A"));
         s.ws().addFolder(); // "New", last, as it stays when its rename is given up
         s.ws().rename(s.node("n2"), QStringLiteral("b"));
     },
     {0, 1, 0, 2, 1}, "A", "A: b n1 New Sub"},
    {"move up", false, [](Shown &s) { s.ws().selectNode(s.node("d")); s.ws().moveUp(); },
     {0, 0, 0, 1, 0}, "Diary", "Diary: A B d c E"},
    {"move an open folder down", false, [](Shown &s) { s.ws().selectNode(s.node("A")); s.ws().moveDown(); },
     {0, 0, 0, 1, 0}, "Diary", "Diary: B A c d E"},
    {"drop into a shut folder opens it", false,
     [](Shown &s) { s.ws().selectNode(s.node("c")); s.ws().drop({s.node("c")}, s.node("B")); },
     {0, 0, 0, 1, 0}, "B", "B: b1 c"},
    {"drop into a shut folder inside a shut one opens only it", false,
     [](Shown &s) {
         // Shutting a folder by hand takes both steps: the flag on the node, then the observer,
         // which passes it to the view. With only the flag set, view and nodes would disagree.
         s.node("A")->expanded = false;
         s.observer.expansionChanged(s.node("A"));
         s.ws().selectNode(s.node("c"));
         s.ws().drop({s.node("c")}, s.node("Sub"));
     },
     {0, 0, 0, 1, 0}, "Sub", "Sub: x c"},
    {"drop two into an open folder", false,
     [](Shown &s) { s.ws().selectNode(s.node("c")); s.ws().drop({s.node("c"), s.node("B")}, s.node("A")); },
     {0, 0, 0, 2, 0}, "A", "A: n1 n2 Sub c B"},
    {"drop into an empty folder", false,
     [](Shown &s) { s.ws().selectNode(s.node("Sub")); s.ws().drop({s.node("Sub")}, s.node("E")); },
     {0, 0, 0, 1, 0}, "E", "E: Sub"},
    {"drop onto its own parent puts it last", false,
     [](Shown &s) { s.ws().selectNode(s.node("n1")); s.ws().drop({s.node("n1")}, s.node("A")); },
     {0, 0, 0, 1, 0}, "A", "A: n2 Sub n1"},
    {"add a folder beside a note", false,
     [](Shown &s) { s.ws().selectNode(s.node("b1")); s.ws().addFolder(); },
     {0, 1, 0, 0, 0}, "B", "B: b1 New"},
    {"add a note into a shut folder opens it", false,
     [](Shown &s) { s.ws().selectNode(s.node("B")); s.ws().addItem(PageKind::Notes); },
     {0, 1, 0, 0, 0}, "B", "B: b1 New"},
    {"delete a folder and a note into the bin", false,
     [](Shown &s) {
         // selectNode picks A, and the flag set by hand adds c to the selection. Each goes to the
         // bin as a move of its own, and A takes its children along without further signals.
         s.ws().selectNode(s.node("A"));
         s.node("c")->selected = true;
         s.ws().deleteSelected();
     },
     {0, 0, 0, 2, 0}, "Recycle Bin", "Recycle Bin: old A c"},
    {"delete inside the bin for good", false,
     [](Shown &s) { s.ws().selectNode(s.node("old")); s.ws().deleteSelected(); },
     {0, 0, 1, 0, 0}, "Recycle Bin", "Recycle Bin: "},
    {"delete an open branch for good, its node current", false,
     [](Shown &s) {
         // The first deletion moves A into the bin; the second, with A selected again, takes it
         // out for good. The whole branch leaves as one removal, so the counts are one move and
         // one removal.
         s.ws().selectNode(s.node("A"));
         s.ws().deleteSelected();
         s.ws().selectNode(s.node("A"));
         s.ws().deleteSelected();
     },
     {0, 0, 1, 1, 0}, "Recycle Bin", "Recycle Bin: old"},
    {"empty the bin", false,
     [](Shown &s) {
         // B joins "old" in the bin by a move. Emptying then removes both neighbouring rows with a
         // single signal, hence one removal and not two.
         s.ws().selectNode(s.node("B"));
         s.ws().deleteSelected();
         s.ws().emptyRecycleBin();
     },
     {0, 0, 1, 1, 0}, "Recycle Bin", "Recycle Bin: "},
    {"collapse all", false, [](Shown &s) { s.ws().collapseAll(); }, {}, "Diary", "Diary: A B c d E"},
    {"expand all", false, [](Shown &s) { s.ws().expandAll(); }, {}, "Diary", "Diary: A B c d E"},
    {"sorting switched on rebuilds", false, [](Shown &s) { s.ws().setAutosort(true); },
     {1, 0, 0, 0, 0}, "A", "A: n1 n2 Sub"},
};

// Every case builds its own Shown, so no case depends on what an earlier one did to the tree.
TEST(ItemTreeModel, EachCommandChangesRowsAndTheViewStillShowsTheNodes)
{
    for (const CommandCase &c : commandCases) {
        SCOPED_TRACE(c.name);
        Shown s(sample, c.autosort);
        // View and nodes must agree before the command, or a later difference could not be blamed
        // on it. A failure here leaves the whole test, so the remaining cases do not run.
        ASSERT_EQ(viewDiffersFromNodes(s.view, s.ws()), QString());
        // The tester and the spies are attached after the file is loaded; otherwise the reset of
        // the load would be counted with the command's signals.
        WatchedModel watched(&s.model);
        QSignalSpy reset(&s.model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&s.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&s.model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&s.model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&s.model, &QAbstractItemModel::dataChanged);

        c.run(s);

        EXPECT_EQ(s.children(c.parent), QLatin1String(c.children));
        // These count signals, not rows: a signal that covers several rows counts once.
        EXPECT_EQ(reset.count(), c.expected.reset);
        EXPECT_EQ(inserted.count(), c.expected.inserted);
        EXPECT_EQ(removed.count(), c.expected.removed);
        EXPECT_EQ(moved.count(), c.expected.moved);
        EXPECT_EQ(changed.count(), c.expected.changed);
        // The helper returns an empty text when view and nodes agree, otherwise what differs; the
        // tree's text is added to the message.
        EXPECT_EQ(viewDiffersFromNodes(s.view, s.ws()), QString()) << s.file.text().toStdString();
        EXPECT_EQ(watched.complaints, QStringList());
    }
}

TEST(ItemTreeModel, TheViewKeepsTheExpansionOfWhatMovesAndOfWhereItGoes)
{
    Shown s(sample, false);
    WatchedModel watched(&s.model);
    // An open folder inside a shut one travels open; the emptied folder stays open.
    s.ws().expandAll();
    // expandAll has opened every folder, so B is shut again to get a shut target while Sub, the
    // folder being moved, stays open.
    s.node("B")->expanded = false;
    s.observer.expansionChanged(s.node("B"));
    s.ws().selectNode(s.node("Sub"));
    s.ws().drop({s.node("Sub")}, s.node("B"));
    EXPECT_TRUE(s.view.isExpanded(s.model.indexOf(s.node("Sub"))));
    EXPECT_TRUE(s.view.isExpanded(s.model.indexOf(s.node("B"))));
    EXPECT_EQ(viewDiffersFromNodes(s.view, s.ws()), QString());

    // Sub has already left A, so deleting n1 and n2 takes its last children. The node must stay
    // marked as expanded although it has no rows left to show.
    s.ws().selectNode(s.node("b1"));
    s.ws().moveDown();
    s.ws().selectNode(s.node("n1"));
    s.node("n2")->selected = true;
    s.ws().deleteSelected();
    EXPECT_EQ(s.children("A"), QStringLiteral("A: "));
    EXPECT_TRUE(s.node("A")->expanded);
    EXPECT_EQ(viewDiffersFromNodes(s.view, s.ws()), QString());
    // A later child shows in the open folder at once.
    s.ws().selectNode(s.node("A"));
    // A is still empty, so this is its first new child: the view has to show the row without
    // anyone opening the folder again.
    s.ws().addFolder();
    EXPECT_EQ(viewDiffersFromNodes(s.view, s.ws()), QString());
    EXPECT_TRUE(s.view.isExpanded(s.model.indexOf(s.node("A"))));
    EXPECT_EQ(watched.complaints, QStringList());
}

TEST(ItemTreeModel, AProtectedItemGetsNoEditorUntilItsPasswordIsTyped)
{
    // The seventh value of a row is its password; the second row has none.
    Shown s({{1, 0, Note, 0, 0, QStringLiteral("Locked"), QStringLiteral("pw")},
             {2, 0, Note, 0, 1, QStringLiteral("Plain")}},
            false);
    // Only visible line edits count, since findChildren also returns hidden ones.
    auto editorOpen = [&] {
        for (const QLineEdit *e : s.view.findChildren<QLineEdit *>())
            if (e->isVisible())
                return true;
        return false;
    };
    // The index can be kept for the whole test because no row is added, moved or removed here.
    const QModelIndex locked = s.model.indexOf(s.node("Locked"));
    // Three ways to an edit are tried in turn: a rename asked for through the observer, F2 on the
    // current row, and a direct setData. The last shows that the model itself refuses, whatever
    // the view does.
    s.observer.startRename(s.node("Locked"));
    EXPECT_FALSE(editorOpen());
    s.view.setCurrentIndex(locked);
    QTest::keyClick(&s.view, Qt::Key_F2);
    EXPECT_FALSE(editorOpen());
    EXPECT_FALSE(s.model.setData(locked, QStringLiteral("Changed"), Qt::EditRole));
    EXPECT_EQ(s.node("Locked")->record->Title, QStringLiteral("Locked"));

    // The 1 is the ID of the locked row. The row is still current from before, so the same F2 now
    // opens the editor.
    s.ws().state().unlock({s.ws().pageKind(), 1, 0});
    QTest::keyClick(&s.view, Qt::Key_F2);
    EXPECT_TRUE(editorOpen());
}

TEST(ItemTreeModel, LoadingAndClearingRebuildTheWholeModel)
{
    Shown s(sample, true);
    WatchedModel watched(&s.model);
    QSignalSpy reset(&s.model, &QAbstractItemModel::modelReset);
    s.file.session.CloseDatabase();
    // Closing sends exactly one reset and leaves no rows, not even the root and the bin.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(s.model.rowCount(), 0);
    s.file.open();
    // The spy's count runs on from the close, so this asks for at least one more reset from
    // opening and leaves the exact number free.
    EXPECT_GE(reset.count(), 2);
    // The two top rows are Diary and Recycle Bin; everything else lies beneath them.
    EXPECT_EQ(s.model.rowCount(), 2);
    EXPECT_EQ(viewDiffersFromNodes(s.view, s.ws()), QString());
    EXPECT_EQ(watched.complaints, QStringList());
}

} // namespace
