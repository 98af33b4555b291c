// A page registered for a kind of its own: the page switch, adding, renaming, deleting and the
// tree text reach its table and its window through the registry alone.
#include "treefixture.h"

#include "tree/pages.h"

#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

constexpr int Folder = mode::Folder;
constexpr int Note = mode::Note;
// The same number stands as the mode of the third row in SetUp, which is how that stored item
// finds this page.
constexpr auto Clips = PageKind(8);
// A number easy to recognise in imageIndex, so a match shows that the image came from the
// registered page.
constexpr int ClipImage = 777;

// What the page window was told, in order.
struct StandInView : PageView {
    // Tests compare the whole list, so order counts as well as content; they clear it between
    // steps to see one step alone.
    QStringList calls;
    void loadFromRow(const TItemRecord &r) override { calls << QStringLiteral("load ") + r.Title; }
    void showPage() override { calls << QStringLiteral("show"); }
    void hidePage() override { calls << QStringLiteral("hide"); }
    void setShortcutsActive(bool on) override { calls << QStringLiteral("shortcuts %1").arg(on); }
    void titleChanged(const QString &t) override { calls << QStringLiteral("title ") + t; }
};

// What the window around the tree was told of pages.
struct PageObserver {
    // The connections made in listen capture this object and have no context object to end them,
    // so it must live as long as the events it listens to.
    QStringList calls;
    void listen(TreeEvents &events)
    {
        QObject::connect(&events, &TreeEvents::pageMenusShown,
                         [this](PageKind k) { calls << QStringLiteral("menus %1").arg(int(k)); });
        QObject::connect(&events, &TreeEvents::pageChecked,
                         [this](PageKind k, bool on) { calls << QStringLiteral("checked %1 %2").arg(int(k)).arg(on); });
        QObject::connect(&events, &TreeEvents::insertKeyFollows,
                         [this](PageKind k) { calls << QStringLiteral("insert %1").arg(int(k)); });
    }
};

class StandInPage : public ::testing::Test {
protected:
    // Order matters: rows and detail rows are written first, then the page is registered and the
    // observer connected, and only then is the file opened, so that loading already knows the
    // kind.
    void SetUp() override
    {
        // A folder, a note, and a clip (Mode 8) in the folder, whose detail row is in a table
        // only this test knows.
        f.addRows({{1, 0, Folder, 1, 0, "F"}, {2, 0, Note, 0, 1, "n"}, {3, 1, 8, 0, 0, "old clip"}});
        // The extra table and rows go in through a separate connection, closed again before the
        // workspace opens the file.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(f.path));
        c.open();
        c.execute(QStringLiteral("create table Clips (ID counter, Body text(50), OwnerID integer)"));
        c.execute(QStringLiteral("insert into Clips (ID, Body, OwnerID) values (30, 'kept', 3)"));
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID) values (20, 2)"));
        // Links each item to its detail row: the note with ID 2 gets LinkID 20 and the clip with
        // ID 3 gets 30, the IDs inserted above. The folder, ID 1, has no detail row and is left
        // out.
        c.execute(QStringLiteral("update Items set LinkID = ID * 10 where ID > 1"));
        c.close();

        // The table function ignores the data module it is given and returns the test's own table,
        // so the workspace can reach Clips only through this entry.
        f.workspace.pages().add({.kind = Clips,
                                 .name = QStringLiteral("clip"),
                                 .table = [this](TDM &) -> engine::Table & { return clips; },
                                 .imageIndex = ClipImage,
                                 .toolbarShortcuts = true,
                                 .view = &view});
        observer.listen(f.workspace.events());
        f.workspace.state().setAutosort(false);
        f.open();
        // This table runs on the fixture's connection, so it is opened after the file.
        clips.open();
    }
    // Closing stores the current page through its table and window: close before they go.
    void TearDown() override { f.session.CloseDatabase(); }

    TreeNode *node(const QString &title)
    {
        TreeNode *found = nullptr;
        f.workspace.state().tree().forEach([&](TreeNode *n) {
            if (!found && n->record->Title == title)
                found = n;
        });
        return found;
    }
    // Asks the database with a query of its own, not through the clips table, so the result does
    // not depend on the row that table stands on. An empty Body leaves two spaces between the
    // numbers.
    QStringList clipRows()
    {
        QStringList out;
        engine::Query q(f.dm.Connection);
        q.setSql(QStringLiteral("SELECT ID, Body, OwnerID FROM Clips ORDER BY ID"));
        q.open();
        for (; !q.eof(); q.next())
            out << QStringLiteral("%1 %2 %3").arg(q.integer(0)).arg(q.text(1)).arg(q.integer(2));
        return out;
    }
    // Uses the workspace's registry, where the clip page was added, so a clip prints as [clip];
    // the fixture's own text() prints it as [item].
    QString text() const
    {
        return treeAsText(f.workspace.state().tree(), f.workspace.state().tree().current(), f.workspace.pages());
    }

    // The window and the observer outlive the workspace, which closes the file last.
    StandInView view;
    PageObserver observer;
    TreeFixture f;
    // Declared after the fixture and so destroyed before it, while the connection it refers to
    // still exists.
    engine::Table clips{f.dm.Connection, QStringLiteral("Clips")};
};

TEST_F(StandInPage, LoadingShowsItsItemsWithItsImageAndName)
{
    EXPECT_EQ(node(QStringLiteral("old clip"))->imageIndex, ClipImage);
    EXPECT_EQ(text(), QStringLiteral("Diary [root] + *\n  F [folder] +\n    old clip [clip]\n  n [note]\n"
                                     "Recycle Bin [bin]\n"));
    // The program's own registry does not know the kind.
    EXPECT_EQ(f.text(), QStringLiteral("Diary [root] + *\n  F [folder] +\n    old clip [item]\n  n [note]\n"
                                       "Recycle Bin [bin]\n"));
}

TEST_F(StandInPage, SelectingSwitchesToItsTableAndWindowAndAwayAgain)
{
    f.workspace.selectNode(node(QStringLiteral("old clip")));
    EXPECT_EQ(f.workspace.pageKind(), Clips);
    EXPECT_EQ(f.workspace.pageTable(), &clips);
    // 30 is the LinkID of the selected item, so the table was moved to the right row and not
    // merely opened.
    EXPECT_EQ(clips.integer(QStringLiteral("ID")), 30) << "the table stands on the item's detail row";
    // The window is filled before it is shown. No page was open before, so the observer hears of
    // no page being unchecked.
    EXPECT_EQ(view.calls, QStringList({"shortcuts 1", "load old clip", "show"}));
    EXPECT_EQ(observer.calls, QStringList({"menus 8", "checked 8 1"}));

    view.calls.clear();
    observer.calls.clear();
    // Renaming the current item tells its window the new title only; nothing is loaded or shown
    // again.
    ASSERT_TRUE(f.workspace.rename(node(QStringLiteral("old clip")), QStringLiteral("renamed")));
    EXPECT_EQ(view.calls, QStringList({"title renamed"}));

    view.calls.clear();
    f.workspace.selectNode(node(QStringLiteral("n")));
    EXPECT_EQ(f.workspace.pageKind(), PageKind::Notes);
    EXPECT_EQ(f.workspace.pageTable(), &f.dm.NotesTable);
    // The page being left gives up its shortcuts before it is hidden, and is unchecked before the
    // menus and the check mark pass to Notes, whose number is 1.
    EXPECT_EQ(view.calls, QStringList({"shortcuts 0", "hide"}));
    EXPECT_EQ(observer.calls, QStringList({"checked 8 0", "menus 1", "checked 1 1"}));
}

TEST_F(StandInPage, AddingWritesItsDetailRowAndDeletingForGoodRemovesIt)
{
    f.workspace.selectNode(node(QStringLiteral("F")));
    // F is selected, so the new clip goes into it and gets its ID, 1, as owner.
    TreeNode *added = f.workspace.addItem(Clips);
    ASSERT_NE(added, nullptr);
    const TItemRecord &r = *added->record;
    EXPECT_EQ(r.Mode, 8);
    EXPECT_EQ(r.OwnerID, 1);
    EXPECT_EQ(added->imageIndex, ClipImage);
    // The new detail row has the ID stored as the item's LinkID, an empty Body and the item's ID
    // as OwnerID, so item and row point at each other.
    EXPECT_EQ(clipRows(), QStringList({"30 kept 3", QStringLiteral("%1  %2").arg(r.LinkID).arg(r.ID)}));
    EXPECT_EQ(f.workspace.state().tree().current(), added);
    EXPECT_EQ(f.workspace.pageTable(), &clips);
    // Only this entry is looked for, as adding also reports menus and check marks.
    EXPECT_TRUE(observer.calls.contains(QStringLiteral("insert 8")));
    EXPECT_EQ(view.calls.last(), QStringLiteral("show"));

    // Into the bin, then out of the file with its detail row; the other clip stays.
    f.workspace.deleteSelected();
    // The first deletion only moves the node, so the pointer still holds and can be selected
    // again. After the second one neither it nor the record reference is used.
    EXPECT_EQ(added->parent, f.workspace.state().binNode());
    f.workspace.selectNode(added);
    f.workspace.deleteSelected();
    EXPECT_EQ(clipRows(), QStringList({"30 kept 3"}));
    EXPECT_EQ(text(), QStringLiteral("Diary [root] +\n  F [folder] +\n    old clip [clip]\n  n [note]\n"
                                     "Recycle Bin [bin]\n"));
}

TEST_F(StandInPage, AKindWithoutAPageAddsNothing)
{
    // No page is registered for kind 5. The null result and the unchanged count together show that
    // the attempt leaves no half-made item behind.
    f.workspace.selectNode(node(QStringLiteral("F")));
    const int before = f.workspace.state().items().count();
    EXPECT_EQ(f.workspace.addItem(PageKind(5)), nullptr);
    EXPECT_EQ(f.workspace.state().items().count(), before);
}

} // namespace
