// Typing survives a crash: the main window stores a page's pending edits after a pause in
// typing, without the page being left; the row is read back through a connection of its own,
// as another process would find the file after a kill.
#include "appfixture.h"
#include "app/ui/mainform.h"
#include "core/inifile.h"
#include "notes/notebody.h"
#include "notes/ui/notesform.h"
#include "storage/datamodule.h"
#include "testsupport.h"
#include "tree/autosave.h"
#include "tree/ui/itemtreemodel.h"
#include "tree/ui/itemtreeview.h"

#include <QAction>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace kp;
using namespace kp::test;

namespace {

// Lets the event loop run until cond holds; false when it did not within ms.
bool waitFor(const std::function<bool()> &cond, int ms = 10000)
{
    return QTest::qWaitFor(cond, ms);
}

// Counts the calls of the SQL function store_attempted() on that connection, so a trigger can
// tell the test that a write was tried even when the write is rolled back.
void countStoreAttempts(sqlite3 *db, int &count)
{
    const auto attempted = [](sqlite3_context *context, int, sqlite3_value **) {
        ++*static_cast<int *>(sqlite3_user_data(context));
        sqlite3_result_null(context);
    };
    ASSERT_EQ(sqlite3_create_function(db, "store_attempted", 0, SQLITE_UTF8, &count, attempted, nullptr, nullptr),
              SQLITE_OK);
}

class Autosave : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        path = createActiveDatabase(QStringLiteral("Diary.mdb"), "[General]\nAutosort=0\n");
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1001, 1, ?)"), {QByteArray("First")});
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, LinkID) "
                                 "values (1, 0, 1, 0, 0, 'Plan', 1001)"));
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1002, 2, ?)"), {QByteArray("Other")});
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, LinkID) "
                                 "values (2, 0, 1, 0, 1, 'Other', 1002)"));
        c.close();
    }

    void openNote(const QString &title)
    {
        showForm();
        TreeNode *found = nullptr;
        form->workspace().state().tree().forEach([&](TreeNode *n) {
            if (n->record->Title == title)
                found = n;
        });
        ASSERT_NE(found, nullptr);
        auto *model = static_cast<ItemTreeModel *>(form->treeView()->model());
        form->treeView()->selectionModel()->setCurrentIndex(model->indexOf(found), QItemSelectionModel::ClearAndSelect);
        page = form->findChild<TNotesForm *>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
    }

    // The note's text as the file holds it, read through a connection of its own.
    QString stored(int id = 1001) const
    {
        QTextDocument doc;
        notebody::load(storedValue(path, QStringLiteral("SELECT Memo FROM Notes WHERE ID = %1").arg(id)).toByteArray(), doc);
        return doc.toPlainText();
    }

    QString path;
    TNotesForm *page = nullptr;
};

TEST_F(Autosave, TheSettingGivesThePause)
{
    // Three seconds when the settings say nothing; the key's value otherwise.
    showForm();
    EXPECT_EQ(form->workspace().autosave().pause(), 3000);
    form.reset();
    writeSettings("[Options]\nShowTipsOnStartup=0\nAutosaveSeconds=7\n[Databases]\nDatabaseCount=1\n"
                  "Database0=Diary.mdb\nActiveDatabase=0\n");
    showForm();
    EXPECT_EQ(form->workspace().autosave().pause(), 7000);
    form.reset();
    writeSettings("[Options]\nShowTipsOnStartup=0\nAutosaveSeconds=-4\n[Databases]\nDatabaseCount=1\n"
                  "Database0=Diary.mdb\nActiveDatabase=0\n");
    showForm();
    EXPECT_EQ(form->workspace().autosave().pause(), 3000);
}

TEST_F(Autosave, TypingReachesTheFileAfterAPauseWithoutLeavingThePage)
{
    openNote(QStringLiteral("Plan"));
    form->workspace().autosave().setPause(150);
    page->DBRichViewEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(page->DBRichViewEdit, QStringLiteral(" typed before the crash"));
    EXPECT_TRUE(dm.NotesTable.isEditing());
    EXPECT_EQ(stored(), QStringLiteral("First")); // the pause has not passed yet

    ASSERT_TRUE(waitFor([&] { return stored() == QStringLiteral("First typed before the crash"); }));
    // Still on the note, nothing pending, the editor as it was.
    EXPECT_FALSE(dm.NotesTable.isEditing());
    EXPECT_EQ(form->workspace().pageKind(), PageKind::Notes);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(form->workspace().state().tree().current()->record->Title, QStringLiteral("Plan"));
    EXPECT_EQ(page->DBRichViewEdit->toPlainText(), QStringLiteral("First typed before the crash"));
    EXPECT_EQ(stored(1002), QStringLiteral("Other"));

    // More typing after that is stored again at the next pause.
    QTest::keyClicks(page->DBRichViewEdit, QStringLiteral("!"));
    ASSERT_TRUE(waitFor([&] { return stored() == QStringLiteral("First typed before the crash!"); }));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(Autosave, AFailedStoreIsReportedOnceAndTheTypingStaysPending)
{
    openNote(QStringLiteral("Plan"));
    form->workspace().autosave().setPause(100);
    int attempts = 0;
    countStoreAttempts(dm.Connection.handle(), attempts);
    dm.Connection.execute(QStringLiteral("create trigger fail before update on Notes "
                                         "begin select store_attempted(); select raise(abort, 'disk full'); end"));
    page->DBRichViewEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(page->DBRichViewEdit, QStringLiteral(" kept"));
    ASSERT_TRUE(waitFor([&] { return !prompts.messages.isEmpty(); }));
    EXPECT_TRUE(prompts.messages.first().text.contains(QStringLiteral("disk full")));
    EXPECT_EQ(prompts.messages.first().icon, MessageIcon::Error);

    // Later pauses fail too, silently; the typing stays in the editor and pending in the row.
    const int failedBefore = attempts;
    QTest::keyClicks(page->DBRichViewEdit, QStringLiteral(" more"));
    ASSERT_TRUE(waitFor([&] { return attempts > failedBefore; })) << "the next pause tried no write";
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(dm.NotesTable.isEditing());
    EXPECT_TRUE(form->workspace().autosave().failed());
    EXPECT_EQ(page->DBRichViewEdit->toPlainText(), QStringLiteral("First kept more"));
    EXPECT_EQ(stored(), QStringLiteral("First"));

    // Once the write goes through again, the next pause stores all of it.
    dm.Connection.execute(QStringLiteral("drop trigger fail"));
    QTest::keyClicks(page->DBRichViewEdit, QStringLiteral("."));
    ASSERT_TRUE(waitFor([&] { return stored() == QStringLiteral("First kept more."); }));
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_FALSE(form->workspace().autosave().failed());
}

TEST_F(Autosave, ATreeCommandStoresTheTypingFirstAsAWriteOfItsOwn)
{
    // The pause never passes here: the command itself stores, before it writes; when the
    // command then fails, the typing is in the file all the same.
    openNote(QStringLiteral("Plan"));
    form->workspace().autosave().setPause(0);
    page->DBRichViewEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(page->DBRichViewEdit, QStringLiteral(" before adding"));
    dm.Connection.execute(QStringLiteral("create trigger fail before insert on Items "
                                         "begin select raise(abort, 'no room'); end"));
    form->AddFolderAction->trigger();
    EXPECT_EQ(prompts.messages.size(), 1); // the add failed, and said so
    EXPECT_EQ(stored(), QStringLiteral("First before adding"));
    EXPECT_FALSE(dm.NotesTable.isEditing());
}

} // namespace
