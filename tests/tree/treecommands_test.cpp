// The tree's state and commands composed directly, without the workspace or a window.
#include "treefixture.h"

#include "tree/pageswitch.h"
#include "tree/treecommands.h"
#include "tree/treestate.h"

#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {
constexpr int Folder = mode::Folder;

// A state and commands of their own over the fixture's open file.
struct Direct {
    // The fixture attaches its session only to its own workspace, so the state and the commands
    // built here each need it set before load or any command runs.
    explicit Direct(TreeFixture &f) : fixture(f)
    {
        state.setSession(&f.session);
        commands.setSession(&f.session);
    }
    // Searches the records by ID on every call, so a test gets the present node even after a
    // command has moved it. Null means that no record has the ID or that its record has no node.
    TreeNode *node(int id)
    {
        for (TItemRecord &r : state.items())
            if (r.ID == id)
                return r.Node;
        return nullptr;
    }
    QString text() const { return treeAsText(state.tree(), state.tree().current()); }
    // Reads from the table rather than from the tree's records, so a test sees what a command
    // wrote. It moves the table's current row to the given ID.
    QVariant column(int id, const char *name)
    {
        EXPECT_TRUE(fixture.dm.ItemsTable.locate(id));
        return fixture.dm.ItemsTable.value(QString::fromLatin1(name));
    }

    TreeFixture &fixture;
    // Members are initialized in the order they are declared: the initializers below read fixture,
    // and state and commands both take switcher, so these two must stay above them.
    PageSwitcher switcher{fixture.dm};
    TreeState state{fixture.dm, fixture.texts, switcher};
    TreeCommands commands{fixture.dm, fixture.texts, state, switcher};
};

TEST(TreeCommandsDirect, RenameWritesTheTitleAndTakesItsSortedPlace)
{
    TreeFixture f;
    f.addRows({{1, 0, Folder, 0, 0, "a"}, {2, 0, Folder, 0, 1, "c"}, {3, 0, Folder, 0, 2, "e"}});
    f.open();
    Direct d(f);
    d.state.load();
    // By title z goes after e, giving 1, 3, 2; by the stored Flags 0, 1, 2 the row would have
    // stayed in the middle.
    ASSERT_TRUE(d.commands.rename(d.node(2), QStringLiteral("z")));
    const auto &top = d.state.rootNode()->children;
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0]->record->ID, 1);
    EXPECT_EQ(top[1]->record->ID, 3);
    EXPECT_EQ(top[2]->record->ID, 2) << "renamed last by title";
    EXPECT_EQ(d.column(2, "Title").toString(), QStringLiteral("z"));
    EXPECT_FALSE(d.commands.rename(d.state.rootNode(), QStringLiteral("x"))) << "the root keeps its name";
}

TEST(TreeCommandsDirect, DropWritesTheOwnerAndTheSavedStateLoadsAgain)
{
    TreeFixture f;
    f.addRows({{1, 0, Folder, 0, 0, "a"}, {2, 0, Folder, 0, 1, "c"}, {3, 0, Folder, 0, 2, "e"}});
    f.open();
    Direct d(f);
    d.state.load();
    d.commands.drop({d.node(3)}, d.node(1));
    EXPECT_EQ(d.node(3)->parent, d.node(1));
    EXPECT_TRUE(d.node(1)->expanded) << "the target opens";
    EXPECT_EQ(d.column(3, "OwnerID").toInt(), 1);
    d.state.save();

    // A state of its own reads back what was saved: e under an open a, e selected.
    Direct again(f);
    // Both states share the fixture's database but no nodes, so equal texts show that the owner,
    // the open folder and the selection all went through the table.
    again.state.load();
    EXPECT_EQ(again.text(), d.text());
    ASSERT_NE(again.node(3), nullptr);
    EXPECT_EQ(again.node(3)->parent, again.node(1));
    EXPECT_TRUE(again.node(1)->expanded);
    EXPECT_EQ(again.state.tree().current(), again.node(3));
}

} // namespace
