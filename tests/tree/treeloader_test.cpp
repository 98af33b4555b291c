/*
 * Checks how rows of the Items table become a tree: which rows get a node, under which parent, in
 * what order, and which nodes end up open or selected. The database tests write rows into the
 * closed file, set options or texts, and then open the session, which builds the tree. They
 * compare the result as text or look into the records and nodes. The title test needs no database,
 * and the last test compares two attach functions on the same random records held in memory.
 */
#include "treefixture.h"

#include "tree/itemrecord.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {
constexpr int Folder = mode::Folder;
constexpr int Note = mode::Note;
constexpr int Contact = mode::Contact;
constexpr int Bookmark = mode::Bookmark;

// One table-driven case. In the expected text two spaces of indent stand for one level, + marks an
// open node, * the selected one and # a folder with a password.
struct LoadCase {
    const char *name;
    bool autosort;
    std::vector<Row> rows;
    const char *expected;
};

class TreeLoading : public ::testing::TestWithParam<LoadCase> {};

TEST_P(TreeLoading, BuildsTheExpectedTree)
{
    const LoadCase &c = GetParam();
    TreeFixture f;
    f.addRows(c.rows);
    // This must come before open, because opening loads the tree and the sort order is applied
    // there.
    f.workspace.state().setAutosort(c.autosort);
    f.open();
    ASSERT_TRUE(f.session.DatabaseOpen());
    EXPECT_EQ(f.text().toStdString(), std::string(c.expected));
}

// Each row gives ID, owner, mode, state, flags, title and an optional password. Owner 0 is the
// root and -1 the bin; state 1 opens a folder and 2 selects a node. Flags order siblings as
// unsigned numbers, so -5 becomes 4294967291 and comes after 0, 1 and 2. In the last case rows 3
// and 4 own each other, 5 owns itself, 42 does not exist and 7 is an old alarm row without a node,
// so only row 1 is reached from the root.
const LoadCase loadCases[] = {
    {"EmptyTableShowsRootAndBinCollapsedWithNothingSelected", true, {},
     "Diary [root]\nRecycle Bin [bin]\n"},
    {"OnlyOldAlarmRowsLookEmpty", true,
     {{1, 0, mode::OldAlarm, 3, 0, "alarm"}, {2, 0, mode::OldOrganizerFolder, 1, 1, "org"}},
     "Diary [root]\nRecycle Bin [bin]\n"},
    {"NothingMarkedSelectsTheRoot", true,
     {{1, 0, Note, 0, 0, "A note"}},
     "Diary [root] + *\n  A note [note]\nRecycle Bin [bin]\n"},
    {"ChildrenWhoseParentComesLaterInFlagsOrderAreAttached", false,
     {{5, 7, Note, 0, 0, "deep note"}, {7, 9, Folder, 1, 1, "inner"}, {9, 0, Folder, 1, 2, "outer"},
      {3, -1, Contact, 0, 3, "binned"}},
     "Diary [root] + *\n  outer [folder] +\n    inner [folder] +\n      deep note [note]\n"
     "Recycle Bin [bin]\n  binned [contact]\n"},
    {"TheLaterOfTwoSelectedRowsInFlagsOrderWins", false,
     {{1, 0, Note, 2, 0, "first"}, {2, 0, Note, 2, 1, "second"}},
     "Diary [root] +\n  first [note]\n  second [note] *\n"
     "Recycle Bin [bin]\n"},
    {"SelectionInsideAProtectedFolderFallsBackToItCollapsed", false,
     {{1, 0, Folder, 1, 0, "safe", "pw"}, {2, 1, Folder, 1, 0, "inner", "pw2"},
      {3, 2, Note, 2, 0, "secret"}},
     "Diary [root] +\n  safe [folder] # *\n    inner [folder] #\n      secret [note]\n"
     "Recycle Bin [bin]\n"},
    {"ProtectedFolderStoredExpandedStaysShut", false,
     {{1, 0, Folder, 1, 0, "safe", "pw"}, {2, 1, Note, 0, 0, "secret"}},
     "Diary [root] + *\n  safe [folder] #\n    secret [note]\nRecycle Bin [bin]\n"},
    {"WithoutAutosortSiblingsFollowFlagsAsUnsigned", false,
     {{1, 0, Note, 0, 2, "b"}, {2, 0, Note, 0, -5, "negative"}, {3, 0, Note, 0, 0, "z"},
      {4, 0, Note, 0, 1, "a"}},
     "Diary [root] + *\n  z [note]\n  a [note]\n  b [note]\n  negative [note]\n"
     "Recycle Bin [bin]\n"},
    {"WithAutosortSiblingsFollowTitlesCaseBreakingTies", true,
     {{1, 0, Note, 0, 0, "pear"}, {2, 0, Note, 0, 1, "Apple"}, {3, 0, Bookmark, 0, 2, "apple"},
      {4, 0, Folder, 0, 3, "banana"}, {5, 4, Note, 0, 0, "Zed"}, {6, 4, Note, 0, 1, "alpha"}},
     "Diary [root] + *\n  apple [bookmark]\n  Apple [note]\n  banana [folder]\n"
     "    alpha [note]\n    Zed [note]\n  pear [note]\nRecycle Bin [bin]\n"},
    {"RowsWhoseOwnersNeverLeadToTheRootAreLeftOut", false,
     {{1, 0, Note, 0, 0, "kept"}, {2, 42, Note, 0, 1, "orphan"}, {3, 4, Folder, 0, 2, "loop a"},
      {4, 3, Folder, 0, 3, "loop b"}, {5, 5, Note, 0, 4, "own parent"},
      {6, 7, Note, 0, 5, "under old alarm"}, {7, 0, mode::OldAlarm, 0, 6, "old"}},
     "Diary [root] + *\n  kept [note]\nRecycle Bin [bin]\n"},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TreeLoading, ::testing::ValuesIn(loadCases),
                         [](const auto &param) { return std::string(param.param.name); });

// An unlock counts only for the page kind it was made under. The page kind here is None, so the
// entry for Notes leaves the folder shut, while the entry for None lets its stored state 1 open it
// on the next load. The # stays, since unlocking does not remove the password.
TEST(TreeLoadingUnlocked, ProtectedFolderOpensAsStoredOnlyWhenUnlockedForThePageKind)
{
    TreeFixture f;
    f.addRows({{1, 0, Folder, 1, 0, "safe", "pw"}, {2, 1, Note, 0, 0, "secret"}});
    f.workspace.state().setAutosort(false);
    f.open();
    ASSERT_EQ(f.workspace.pageKind(), PageKind::None);
    f.workspace.state().unlock({PageKind::Notes, 1, 0}); // unlocked while the note page was shown
    f.workspace.loadTree();
    EXPECT_EQ(f.text(), QStringLiteral("Diary [root] + *\n  safe [folder] #\n    secret [note]\nRecycle Bin [bin]\n"));
    f.workspace.state().unlock({PageKind::None, 1, 0});
    f.workspace.loadTree();
    EXPECT_EQ(f.text(), QStringLiteral("Diary [root] + *\n  safe [folder] + #\n    secret [note]\nRecycle Bin [bin]\n"));
    // Opening the database again forgets what was unlocked.
    f.open();
    EXPECT_TRUE(f.workspace.state().unlocked().empty());
    EXPECT_EQ(f.text(), QStringLiteral("Diary [root] + *\n  safe [folder] #\n    secret [note]\nRecycle Bin [bin]\n"));
}

TEST(TreeLoadingRecords, FillsRecordsAndImages)
{
    TreeFixture f;
    f.addRows({{1, 0, 0x8002, 1, 0, "contacts folder"}, {2, 1, Contact, 0, 0, "Ann", "x"},
               {3, 0, 7, 0, 1, "strange kind"}});
    f.open();
    const TItemList &items = f.workspace.state().items();
    // The count covers table rows only; the root and the bin have nodes but no entry in the list.
    // It is asserted because the lines below index into the list.
    ASSERT_EQ(items.count(), 3);
    EXPECT_EQ(items[0].Node->imageIndex, image::Folder);
    EXPECT_EQ(items[1].Node->imageIndex, image::Contact);
    EXPECT_TRUE(items[1].HasPassword);
    EXPECT_FALSE(items[0].HasPassword);
    // A mode without an image of its own, here 7, still gets a node, with image 0.
    EXPECT_EQ(items[2].Node->imageIndex, 0);
    EXPECT_EQ(f.workspace.state().rootNode()->imageIndex, image::Database);
    EXPECT_EQ(f.workspace.state().binNode()->imageIndex, image::RecycleBin);
    EXPECT_EQ(f.workspace.state().binRecord().Flags, -1);
    // The same -1 that binned rows carry as their owner.
    EXPECT_EQ(f.workspace.state().binRecord().ID, -1);
}

// Only the last path component counts, and only an ending with its dot is cut: "mdb" stays whole,
// ".mdb" leaves an empty title, and "archive.mdb.bak" keeps its inner ".mdb".
TEST(TreeLoadingRootTitle, CutsAFinalMdbInAnyCase)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/home/u/Diary.mdb", "Diary"}, {"/home/u/WORK.MDB", "WORK"}, {"/x/a.Mdb", "a"},
        {"/x/mdb", "mdb"}, {"/x/.mdb", ""}, {"/x/notes.db", "notes.db"},
        {"/x/archive.mdb.bak", "archive.mdb.bak"}, {"sample.mdb", "sample"},
    };
    for (const auto &[path, title] : cases)
        EXPECT_EQ(TreeState::rootTitle(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;
}

TEST(TreeLoadingBin, TakesItsTitleFromTheInterfaceTexts)
{
    TreeFixture f;
    // Set before opening, since the bin's record takes its title when the tree is loaded.
    f.texts.setText(QStringLiteral("RecycleBinString"), QStringLiteral("Papierkorb"));
    f.open();
    EXPECT_EQ(f.workspace.state().binRecord().Title, QStringLiteral("Papierkorb"));
}

// The one-pass attach must give exactly what repeated passes give, on random forests with
// parents after children, missing owners and cycles.
TEST(TreeAttach, MatchesRepeatedPassesOnRandomForests)
{
    // The fixed seed gives the same forests on every run, so the round and record in a failure
    // message are enough to find the case again.
    QRandomGenerator rng(20261215);
    for (int round = 0; round < 40; ++round) {
        const int n = 1 + int(rng.bounded(120));
        TItemList a, b;
        for (int i = 0; i < n; ++i) {
            TItemRecord r;
            r.ID = 1 + int(rng.bounded(n + 10)); // duplicates on purpose: the first one owns
            const int pick = int(rng.bounded(10));
            // About one record in ten goes to the root and one in ten to the bin. The others draw
            // an owner from 1 to n + 15 while IDs end at n + 10, so the top five owners never
            // exist. With n = 1, owners 12 to 16 are missing.
            r.OwnerID = pick == 0 ? 0 : pick == 1 ? -1 : 1 + int(rng.bounded(n + 15));
            // The index is unique even where IDs repeat, so the title can identify a parent below.
            r.Title = QString::number(i);
            a.append(r);
            b.append(r);
        }
        TItemRecord ra, ba, rb, bb;
        TreeNode rootA, binA, rootB, binB;
        rootA.record = &ra; binA.record = &ba; rootB.record = &rb; binB.record = &bb;
        attachRecords(a, &rootA, &binA);
        attachRecordsByPasses(b, &rootB, &binB);
        for (int i = 0; i < n; ++i) {
            // A null node means the record was left out, and both ways must leave out the same
            // ones.
            ASSERT_EQ(a[i].Node != nullptr, b[i].Node != nullptr) << "round " << round << " record " << i;
            if (!a[i].Node)
                continue;
            const TreeNode *pa = a[i].Node->parent;
            const TreeNode *pb = b[i].Node->parent;
            // The two trees have separate nodes, so parents are compared by name instead of by
            // pointer. The root and the bin get words of their own because their records are given
            // no title here.
            const QString parentA = pa == &rootA ? QStringLiteral("root") : pa == &binA ? QStringLiteral("bin") : pa->record->Title;
            const QString parentB = pb == &rootB ? QStringLiteral("root") : pb == &binB ? QStringLiteral("bin") : pb->record->Title;
            ASSERT_EQ(parentA, parentB) << "round " << round << " record " << i;
        }
    }
}

} // namespace
