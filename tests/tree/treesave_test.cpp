#include "treefixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kp;
using namespace kp::test;

namespace {
constexpr int Folder = mode::Folder;
constexpr int Note = mode::Note;

// Records which Items rows a save posts, and with what.
struct Writes {
    explicit Writes(TDM &dm)
    {
        dm.ItemsTable.afterPost.add([this](engine::Table &t) {
            rows.push_back({int(t.integer(QStringLiteral("ID"))), int(t.integer(QStringLiteral("State"))),
                            int(t.integer(QStringLiteral("Flags")))});
        });
    }
    struct W {
        int id, state, flags;
        bool operator==(const W &o) const { return id == o.id && state == o.state && flags == o.flags; }
    };
    std::vector<W> rows;
    // Rows of equal position load in no fixed order, so compare the writes by ID.
    std::vector<W> byId() const
    {
        std::vector<W> r = rows;
        std::sort(r.begin(), r.end(), [](const W &a, const W &b) { return a.id < b.id; });
        return r;
    }
};

std::ostream &operator<<(std::ostream &os, const Writes::W &w)
{
    return os << "{" << w.id << "," << w.state << "," << w.flags << "}";
}

TreeNode *nodeOf(TreeFixture &f, int id)
{
    for (TItemRecord &r : f.workspace.state().items())
        if (r.ID == id)
            return r.Node;
    return nullptr;
}

TEST(TreeSave, AnUnchangedTreeWritesNothing)
{
    for (bool autosort : {true, false}) {
        TreeFixture f;
        f.addRows({{1, 0, Folder, 1, 0, "f"}, {2, 1, Note, 2, 0, "n"}, {3, 0, Note, 0, 1, "m"}});
        f.workspace.state().setAutosort(autosort);
        f.open();
        Writes w(f.dm);
        f.workspace.saveTreeState();
        EXPECT_TRUE(w.rows.empty()) << "autosort " << autosort;
    }
}

TEST(TreeSave, WritesStateOfChangedNodesOnly)
{
    TreeFixture f;
    f.addRows({{1, 0, Folder, 1, 0, "f"}, {2, 1, Note, 2, 0, "n"}, {3, 0, Folder, 0, 1, "g"},
               {4, 3, Note, 0, 0, "x"}});
    f.workspace.state().setAutosort(false);
    f.open();
    Writes w(f.dm);
    // Collapse f, expand g, move the selection from n to x.
    nodeOf(f, 1)->expanded = false;
    nodeOf(f, 3)->expanded = true;
    nodeOf(f, 2)->selected = false;
    nodeOf(f, 4)->selected = true;
    f.workspace.saveTreeState();
    const std::vector<Writes::W> expected = {{1, 0, 0}, {2, 0, 0}, {3, 1, 1}, {4, 2, 0}};
    EXPECT_EQ(w.byId(), expected);

    // What was written is what loads again.
    f.open();
    EXPECT_EQ(f.text(), QStringLiteral("Diary [root] +\n  f [folder]\n    n [note]\n  g [folder] +\n    x [note] *\nRecycle Bin [bin]\n"));
}

TEST(TreeSave, EveryNodeOfAMultipleSelectionCountsAsSelected)
{
    TreeFixture f;
    f.addRows({{1, 0, Note, 2, 0, "a"}, {2, 0, Note, 0, 1, "b"}, {3, 0, Note, 0, 2, "c"}});
    f.workspace.state().setAutosort(false);
    f.open();
    Writes w(f.dm);
    nodeOf(f, 3)->selected = true;
    f.workspace.saveTreeState();
    const std::vector<Writes::W> expected = {{3, 2, 2}};
    EXPECT_EQ(w.byId(), expected);
}

TEST(TreeSave, WithoutAutosortPositionsAreRewrittenWhereTheyDiffer)
{
    TreeFixture f;
    // Gaps and a negative position: loading orders them, saving renumbers from 0.
    f.addRows({{1, 0, Note, 0, 0, "a"}, {2, 0, Note, 0, 5, "b"}, {3, 0, Note, 0, -3, "c"},
               {4, 0, Folder, 0, 1, "d"}, {5, 4, Note, 0, 9, "e"}});
    f.workspace.state().setAutosort(false);
    f.open();
    Writes w(f.dm);
    f.workspace.saveTreeState();
    // Order a(0) d(1) b(5) c(-3 as unsigned is largest); e alone under d.
    const std::vector<Writes::W> expected = {{2, 0, 2}, {3, 0, 3}, {5, 0, 0}};
    EXPECT_EQ(w.byId(), expected);
    w.rows.clear();
    f.workspace.saveTreeState();
    EXPECT_TRUE(w.rows.empty()) << "a second save finds nothing more to write";
}

TEST(TreeSave, WithAutosortPositionsAloneDoNotCauseWrites)
{
    TreeFixture f;
    f.addRows({{1, 0, Note, 0, 7, "b"}, {2, 0, Note, 0, 3, "a"}});
    f.workspace.state().setAutosort(true);
    f.open();
    Writes w(f.dm);
    f.workspace.saveTreeState();
    EXPECT_TRUE(w.rows.empty());
    // A state change writes the node's current position with it.
    nodeOf(f, 1)->selected = true;
    f.workspace.saveTreeState();
    const std::vector<Writes::W> expected = {{1, 2, 1}};
    EXPECT_EQ(w.byId(), expected);
}

TEST(TreeSave, ClosingTheDatabaseSavesAndNothingHappensWhenClosed)
{
    TreeFixture f;
    f.addRows({{1, 0, Folder, 0, 0, "f"}, {2, 1, Note, 0, 0, "n"}});
    f.open();
    nodeOf(f, 1)->expanded = true;
    f.session.CloseDatabase();
    EXPECT_FALSE(f.session.DatabaseOpen());
    EXPECT_EQ(f.text(), QString()) << "closing empties the tree";
    f.workspace.saveTreeState(); // no database: no effect, no error
    f.open();
    EXPECT_EQ(f.text(), QStringLiteral("Diary [root] + *\n  f [folder] +\n    n [note]\nRecycle Bin [bin]\n"));
}

// What the file holds of every row: "ID State Flags".
QStringList storedStates(TDM &dm)
{
    QStringList out;
    engine::Query q(dm.Connection);
    q.setSql(QStringLiteral("SELECT ID, State, Flags FROM Items ORDER BY ID"));
    q.open();
    for (; !q.eof(); q.next())
        out << QStringLiteral("%1 %2 %3").arg(q.integer(0)).arg(q.integer(1)).arg(q.integer(2));
    return out;
}

QStringList recordStates(const TreeFixture &f)
{
    QStringList out;
    for (const TItemRecord &r : f.workspace.state().items())
        out << QStringLiteral("%1 %2/%3 %4").arg(r.ID).arg(r.State).arg(r.LoadedState).arg(r.Flags);
    return out;
}

// A save that fails half way (a trigger stands in for a full disk) writes nothing, and the
// records keep what the file holds, so the next save writes every change, the moves included.
TEST(TreeSave, AFailedSaveWritesNothingAndTheNextOneWritesEverything)
{
    TreeFixture f;
    f.addRows({{1, 0, Note, 0, 0, "a"}, {2, 0, Note, 0, 1, "b"}, {3, 0, Folder, 0, 2, "c"},
               {4, 3, Note, 0, 0, "d"}});
    f.workspace.state().setAutosort(false);
    f.open();
    const QStringList fileBefore = storedStates(f.dm);
    const QStringList recordsBefore = recordStates(f);

    // Select and move a down (the positions of a and b change), and expand c.
    f.workspace.state().tree().setCurrent(nodeOf(f, 1));
    nodeOf(f, 1)->selected = true;
    f.workspace.moveDown();
    nodeOf(f, 3)->expanded = true;
    f.dm.Connection.execute(QStringLiteral("create trigger fail before update on Items when old.ID = 3 "
                                           "begin select raise(abort, 'disk full'); end"));
    EXPECT_THROW(f.workspace.saveTreeState(), engine::EngineError);
    EXPECT_EQ(storedStates(f.dm), fileBefore);
    EXPECT_EQ(recordStates(f), recordsBefore);
    EXPECT_FALSE(f.dm.ItemsTable.isEditing());
    f.dm.ItemsTable.first(); // a navigation finds nothing pending to write
    EXPECT_EQ(storedStates(f.dm), fileBefore);

    f.dm.Connection.execute(QStringLiteral("drop trigger fail"));
    f.workspace.saveTreeState();
    EXPECT_EQ(storedStates(f.dm), QStringList({"1 2 1", "2 0 0", "3 1 2", "4 0 0"}));
    f.open();
    EXPECT_EQ(f.text(), QStringLiteral("Diary [root] +\n  b [note]\n  a [note] *\n  c [folder] +\n    d [note]\n"
                                       "Recycle Bin [bin]\n"));
}

} // namespace
