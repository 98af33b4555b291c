// Whoever writes through the program keeps the search index in step, in the same transaction:
// the tree's commands, the note page, and a write that fails leaves the index as it was.
#include "appfixture.h"
#include "indexcheck.h"
#include "notes/ui/notesform.h"
#include "search/search.h"
#include "storage/datamodule.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace kp;
using namespace kp::test;

namespace {

class SearchWriters : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        path = createActiveDatabase(QStringLiteral("Writers.mdb"), "[General]\nAutosort=0\n");
        // Written by hand: the index is out of step until the program opens the file.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // Each note names its item in OwnerID and each item its note in LinkID, so the two inserts
        // must agree: 11 with 1, 12 with 2, 13 with 3. Item 3 has OwnerID -1 and so lies in the
        // recycle bin.
        c.execute(QStringLiteral("insert into Notes (ID, [Memo], OwnerID) values (11, ?, 1), (12, ?, 2), (13, ?, 3)"),
                  {QByteArray("plain words"), QByteArray("doomed words"), QByteArray("binned words")});
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, Flags, Title, LinkID) values "
                                 "(1, 0, 1, 0, 'Plain', 11), (2, 0, 1, 1, 'Doomed', 12), (3, -1, 1, 0, 'Binned', 13)"));
        c.close();
    }

    QStringList found(const QString &text)
    {
        QStringList titles;
        for (const search::Result &r : search::find(dm, text))
            titles << r.ownerTitle + QLatin1Char('.') + r.columnName();
        return titles;
    }
    TreeNode *node(const QString &title)
    {
        TreeNode *found = nullptr;
        // The walk goes on after a match, so the test of found keeps the first node with the
        // title. The result is null when no node has it.
        form->workspace().state().tree().forEach([&](TreeNode *n) {
            if (!found && n->record->Title == title)
                found = n;
        });
        return found;
    }

    QString path;
};

TEST_F(SearchWriters, EveryCommandKeepsTheIndexInStep)
{
    showForm();
    ASSERT_TRUE(search::index::isCurrent(dm.Connection)) << "rebuilt on opening";
    EXPECT_EQ(found(QStringLiteral("words")), QStringList({"Plain.Memo", "Doomed.Memo", "Binned.Memo"}));

    struct Case {
        const char *what;
        std::function<void()> run;
        const char *search;
        QStringList found;
    };
    // The cases build on each other: "Annual" exists only after the rename, and "Doomed" is
    // deleted twice, first into the bin and then, selected there, for good. The lambdas look their
    // items up when they run, not when the table is made.
    const Case cases[] = {
        {"a rename", [&] { ASSERT_TRUE(form->workspace().rename(node(QStringLiteral("Plain")), QStringLiteral("Annual"))); },
         "annual", {"Annual.Title"}},
        {"typing in the note page, stored on leaving it",
         [&] {
             selectItem(QStringLiteral("Annual"));
             auto *page = form->findChild<TNotesForm *>(QStringLiteral("NotesForm"));
             ASSERT_NE(page, nullptr);
             page->DBRichViewEdit->moveCursor(QTextCursor::End);
             QTest::keyClicks(page->DBRichViewEdit, QStringLiteral(" Zebra"));
             // Leaving the item stores what was typed; without this the note's row, and so the
             // index, would lack "Zebra".
             selectItem(QStringLiteral("Doomed"));
         },
         "ZEBRA", {"Annual.Memo"}},
        {"adding a note",
         [&] {
             selectItem(QStringLiteral("Doomed"));
             form->addItemAction(PageKind::Notes)->trigger();
         },
         "new", {"New.Title"}},
        {"deleting into the bin",
         [&] {
             selectItem(QStringLiteral("Doomed"));
             form->DeleteAction->trigger();
         },
         "doomed", {"Doomed.Title", "Doomed.Memo"}},
        {"deleting for good",
         [&] {
             selectItem(QStringLiteral("Doomed"));
             form->DeleteAction->trigger();
         },
         "doomed", {}},
        {"emptying the bin",
         [&] {
             // Of the notes with "words" in them only "Binned" is still in the bin; afterwards the
             // renamed note alone is found.
             selectItem(QStringLiteral("Recycle Bin"));
             form->EmptyRecycleBinAction->trigger();
         },
         "words", {"Annual.Memo"}},
    };
    for (const Case &c : cases) {
        c.run();
        EXPECT_TRUE(search::index::isCurrent(dm.Connection)) << c.what;
        EXPECT_EQ(indexRows(dm.Connection), rebuiltRows(dm.Connection)) << c.what;
        EXPECT_EQ(found(QString::fromLatin1(c.search)), c.found) << c.what;
    }
}

TEST_F(SearchWriters, AWriteThatFailsLeavesTheIndexAsItWas)
{
    struct Case {
        const char *what;
        const char *table;
        std::function<void()> run;
    };
    // The rename passes its failure on as an Error, which is caught here. The table named is the
    // one whose updates are made to fail: for the new note that is the last write, when the rows
    // inserted before it, and their index entries, have to be undone.
    const Case cases[] = {
        {"a rename", "Items",
         [&] {
             try {
                 form->workspace().rename(node(QStringLiteral("Plain")), QStringLiteral("Annual"));
             } catch (const Error &) {
             }
         }},
        {"adding a note (its detail row's owner written last)", "Notes",
         [&] {
             selectItem(QStringLiteral("Plain"));
             form->addItemAction(PageKind::Notes)->trigger();
         }},
    };
    // At the row the write itself fails; at COMMIT the rows and their index entries are already
    // written, and only rolling back can take them out again.
    for (const FailAt at : {FailAt::Row, FailAt::Commit}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(at == FailAt::Row ? "failing at the row" : "failing at COMMIT");
            showForm();
            // Taken after showForm(), because opening the file rebuilds the index that the rows
            // written by hand left out of step.
            const QStringList before = indexRows(dm.Connection);
            failUpdatesOf(QString::fromLatin1(c.table), at);
            c.run();
            stopFailing(at);
            EXPECT_EQ(indexRows(dm.Connection), before) << c.what;
            EXPECT_TRUE(search::index::isCurrent(dm.Connection)) << c.what;
            EXPECT_EQ(found(QStringLiteral("annual")), QStringList()) << c.what;
            EXPECT_EQ(found(QStringLiteral("new")), QStringList()) << c.what;
            prompts.messages.clear();
            // The next round opens the file anew, so nothing a failed command left in the form
            // carries over.
            form.reset();
        }
    }
}

} // namespace
