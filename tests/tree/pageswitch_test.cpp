// Switching the page of the right side, without a main window: stand-in page windows and an
// observer record what they are told.
#include "treefixture.h"

#include "tree/pageswitch.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kp;
using namespace kp::test;

namespace {

// One list shared by both views and the observer, so a test can check the order of calls across
// them and not just what each was told.
struct Log {
    QStringList calls;
};

// Writes each call down as the page's name plus the command. onHide and onFlush let a test act in
// the middle of a switch; they run after the call is logged and are skipped while empty.
struct StandInView : PageView {
    StandInView(Log &log, const QString &name) : log(log), name(name) {}
    void showPage() override { log.calls << name + QStringLiteral(" show"); }
    void hidePage() override
    {
        log.calls << name + QStringLiteral(" hide");
        if (onHide)
            onHide();
    }
    // The flag is formatted as a number, so true reads "notes shortcuts 1" and false "notes
    // shortcuts 0".
    void setShortcutsActive(bool on) override { log.calls << name + QStringLiteral(" shortcuts %1").arg(on); }
    void flushToRow() override
    {
        log.calls << name + QStringLiteral(" flush");
        if (onFlush)
            onFlush();
    }
    Log &log;
    QString name;
    std::function<void()> onHide, onFlush;
};

struct Observer : TreeEvents {
    // The lambdas write this->log because the constructor parameter of the same name hides the
    // member.
    explicit Observer(Log &log) : log(log)
    {
        connect(this, &TreeEvents::pageMenusShown, [this](PageKind k) { this->log.calls << QStringLiteral("menus %1").arg(int(k)); });
        connect(this, &TreeEvents::pageChecked,
                [this](PageKind k, bool on) { this->log.calls << QStringLiteral("checked %1 %2").arg(int(k)).arg(on); });
    }
    Log &log;
};

class PageSwitching : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database is open before the session is handed over, since switchPage refuses a page
        // such as Notes without one. Bookmarks gets no view, which one case below relies on.
        f.addRows({{1, 0, mode::Note, 0, 0, "n"}});
        f.open();
        pages.pages().setView(PageKind::Notes, &notes);
        pages.pages().setView(PageKind::Contacts, &contacts);
        pages.setEvents(&observer);
        pages.setSession(&f.session);
    }

    // The order matters: the views and the observer keep a reference to log, and pages is built
    // from f.dm, so each comes after what it uses and is destroyed before it.
    Log log;
    StandInView notes{log, QStringLiteral("notes")};
    StandInView contacts{log, QStringLiteral("contacts")};
    Observer observer{log};
    TreeFixture f;
    PageSwitcher pages{f.dm};
};

TEST_F(PageSwitching, StoresThePageLeftThenEntersTheNext)
{
    ASSERT_TRUE(pages.switchPage(PageKind::None, PageKind::Notes));
    EXPECT_EQ(pages.kind(), PageKind::Notes);
    EXPECT_EQ(pages.table(), &f.dm.NotesTable);
    EXPECT_EQ(pages.view(), &notes);
    // The number is the PageKind as int, 1 for Notes. Coming from None, there is nothing to flush
    // or hide.
    EXPECT_EQ(log.calls, QStringList({"menus 1", "notes shortcuts 1", "checked 1 1"}));

    // What the note page holds reaches its row first, and the row is written.
    log.calls.clear();
    engine::Connection &c = f.dm.Connection;
    c.execute(QStringLiteral("insert into Notes (ID, OwnerID) values (7, 1)"));
    // Puts the table on row 7, the row that the flush below edits.
    ASSERT_TRUE(f.dm.NotesTable.locate(7));
    notes.onFlush = [&] {
        f.dm.NotesTable.edit();
        f.dm.NotesTable.setInteger(QStringLiteral("OwnerID"), 42);
    };
    ASSERT_TRUE(pages.switchPage(PageKind::Notes, PageKind::Contacts));
    // The flush left the table in edit state with 42 in its buffer, so the switch itself has to
    // post the row after flushing. The query then reads the database, not that buffer.
    EXPECT_FALSE(f.dm.NotesTable.isEditing());
    engine::Query q(c);
    q.setSql(QStringLiteral("SELECT OwnerID FROM Notes WHERE ID=7"));
    q.open();
    EXPECT_EQ(q.integer(0), 42);
    EXPECT_EQ(log.calls, QStringList({"notes flush", "notes shortcuts 0", "notes hide", "checked 1 0",
                                      "menus 2", "contacts shortcuts 1", "checked 2 1"}));
    EXPECT_EQ(pages.table(), &f.dm.ContactsTable);

    // No page: no table, no window, no view command.
    log.calls.clear();
    notes.onFlush = nullptr;
    ASSERT_TRUE(pages.switchPage(PageKind::Contacts, PageKind::None));
    EXPECT_EQ(pages.table(), nullptr);
    EXPECT_EQ(pages.view(), nullptr);
    // Leaving runs as before, but entering None adds just the menu call: no shortcuts to turn on
    // and no "checked 0 1".
    EXPECT_EQ(log.calls, QStringList({"contacts flush", "contacts shortcuts 0", "contacts hide",
                                      "checked 2 0", "menus 0"}));
}

TEST_F(PageSwitching, APageWithoutAWindowStillGetsItsTable)
{
    ASSERT_TRUE(pages.switchPage(PageKind::None, PageKind::Bookmarks));
    EXPECT_EQ(pages.table(), &f.dm.LinksTable);
    EXPECT_EQ(pages.view(), nullptr);
    EXPECT_EQ(log.calls, QStringList({"menus 4", "checked 4 1"}));
}

TEST_F(PageSwitching, RefusesTheSameKindASecondSwitchAndPagesWithoutADatabase)
{
    ASSERT_TRUE(pages.switchPage(PageKind::None, PageKind::Notes));
    log.calls.clear();
    EXPECT_FALSE(pages.switchPage(PageKind::Notes, PageKind::Notes));
    EXPECT_TRUE(log.calls.isEmpty());

    // A switch started while one runs (here by the window being hidden) is ignored.
    bool inner = true;
    // inner starts as true, so just a refusal of the nested call can turn it false. The outer
    // switch goes on and ends on Contacts.
    notes.onHide = [&] { inner = pages.switchPage(PageKind::Contacts, PageKind::Bookmarks); };
    ASSERT_TRUE(pages.switchPage(PageKind::Notes, PageKind::Contacts));
    EXPECT_FALSE(inner);
    EXPECT_EQ(pages.kind(), PageKind::Contacts);
    notes.onHide = nullptr;

    // With no database open only the empty page can be entered.
    f.session.CloseDatabase();
    // Cleared after closing, so that the empty list below speaks for the refused switch alone.
    log.calls.clear();
    EXPECT_FALSE(pages.switchPage(PageKind::Contacts, PageKind::Notes));
    EXPECT_TRUE(log.calls.isEmpty());
    EXPECT_TRUE(pages.switchPage(PageKind::Contacts, PageKind::None));
    EXPECT_EQ(pages.kind(), PageKind::None);
}

TEST_F(PageSwitching, ResetLeavesNoPageWithoutTellingAnyone)
{
    ASSERT_TRUE(pages.switchPage(PageKind::None, PageKind::Contacts));
    log.calls.clear();
    // Unlike a switch to None, which logs a flush, a hide and the menus, reset drops kind and
    // table without a call to the page being left.
    pages.reset();
    EXPECT_EQ(pages.kind(), PageKind::None);
    EXPECT_EQ(pages.table(), nullptr);
    EXPECT_TRUE(log.calls.isEmpty());
}

} // namespace
