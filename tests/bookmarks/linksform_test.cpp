// The bookmark page on a real database with the tree's workspace and a stand-in browser: which
// selection navigates, what typing stores, the status panel, the commands, a failed write, a
// stored address longer than its column.
#include "appfixture.h"
#include "bookmarks/offline.h"
#include "bookmarks/ui/browser.h"
#include "bookmarks/ui/linksform.h"
#include "contacts/desktop.h"
#include "core/scopedinstall.h"
#include "notes/notebody.h"
#include "notes/ui/noteeditorpanel.h"
#include "storage/datamodule.h"
#include "storage/query.h"
#include "testsupport.h"
#include "tree/passwords.h"
#include "tree/workspace.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kp;
using namespace kp::test;

namespace {

// Records what the page asks of its browser.
class FakeBrowser : public bookmarks::WebView {
public:
    // The widget has a Qt parent and is also deleted by this object, so the view has to go before
    // the parent widget does. Deleting the widget then takes it out of the parent's children, and
    // it is not deleted twice.
    explicit FakeBrowser(QWidget *parent) : m_widget(new QWidget(parent)) {}
    ~FakeBrowser() override { delete m_widget; }
    QWidget *widget() override { return m_widget; }
    // Kept where tests can reach them: calling a member of events plays the part of a browser that
    // reports something to the page.
    void setEvents(bookmarks::WebViewEvents e) override { events = std::move(e); }
    void navigate(const QString &address) override { calls << QStringLiteral("navigate ") + address; }
    void back() override { calls << QStringLiteral("back"); }
    void forward() override { calls << QStringLiteral("forward"); }
    void stop() override { calls << QStringLiteral("stop"); }
    // The offline flag is written into the record at the moment of the call, as 1 or 0, so a test
    // can tell whether the page changed the mode before the refresh or after it.
    void refresh() override { calls << QStringLiteral("refresh offline=%1").arg(offline); }
    void save() override { calls << QStringLiteral("save"); }
    void print() override { calls << QStringLiteral("print"); }
    // Leaves no entry in calls, so the lists of expected calls hold commands alone; tests read the
    // flag directly.
    void setOffline(bool o) override { offline = o; }
    bool isOffline() const override { return offline; }
    QUrl url() const override { return {}; }
    QString title() const override { return {}; }
    void pageText(std::function<void(const QString &)> done) override { done({}); }

    QStringList calls;
    bool offline = false;
    bookmarks::WebViewEvents events;

private:
    QWidget *m_widget;
};

// Bookmarks "Qt" (item 1, row 701), "Empty" (item 2, row 702, no address), "Local" (item 4,
// row 704) and a note "Plan" (item 3).
class BookmarkPage : public ::testing::Test {
protected:
    // The order matters: the file is filled and closed first, then the factory and the connection
    // test are installed, then the page is made and registered, and the session opens the database
    // last, with everything in place to receive it.
    void SetUp() override
    {
        path = home.filePath(QStringLiteral("Links.mdb"));
        TDM().CreateDatabase(path);
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // Each link row names its item in OwnerID, and the item names the row in LinkID, so 701
        // and item 1 point at each other. The numbers differ widely so that the two kinds of ID
        // cannot be mixed up unnoticed.
        c.execute(QStringLiteral("insert into Links (ID, OwnerID, Link) values (701, 1, 'https://doc.qt.io/'), "
                                 "(702, 2, ''), (704, 4, '/tmp/page.html')"));
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (601, 3, ?)"), {QByteArray("note")});
        // Mode 4 marks the three bookmarks and Mode 1 the note, whose LinkID 601 refers to Notes
        // instead of Links.
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 4, 0, 0, 'Qt', '', 701), (2, 0, 4, 0, 1, 'Empty', '', 702), "
                                 "(3, 0, 1, 0, 2, 'Plan', '', 601), (4, 0, 4, 0, 3, 'Local', '', 704)"));
        c.close();
        // The page takes ownership of the view, and browser merely watches it. made counts the
        // calls, which is how a test sees that a second browser was not created. The lambda
        // captures this fixture, so it must not outlive the test.
        bookmarks::installWebViewFactory([this](QWidget *parent) {
            ++made;
            auto view = std::make_unique<FakeBrowser>(parent);
            browser = view.get();
            return view;
        });
        // The variable is read at each call, so a test can cut the connection or restore it
        // halfway by setting connected.
        bookmarks::installConnectionTest([this] { return connected; });
        page = std::make_unique<TLinksForm>();
        page->attach(dm, workspace);
        page->resize(800, 600);
        workspace.pages().setView(PageKind::Bookmarks, page.get());
        workspace.setSession(&session);
        session.OpenDatabase(path);
        ASSERT_TRUE(session.DatabaseOpen());
    }
    void TearDown() override
    {
        // setView was given a bare pointer, so the page is taken out of the workspace before it is
        // destroyed. The factory and the connection test refer to this fixture and are replaced
        // last, after the page that could call them.
        session.CloseDatabase();
        workspace.pages().setView(PageKind::Bookmarks, nullptr);
        page.reset();
        bookmarks::installWebViewFactory([](QWidget *) { return nullptr; }); // as every test starts
        bookmarks::installConnectionTest({});
    }
    void select(const QString &title)
    {
        // The first node with the title wins, and the walk still visits the rest. Selecting goes
        // through the workspace because there is no main window or tree view here.
        TreeNode *found = nullptr;
        workspace.state().tree().forEach([&](TreeNode *n) {
            if (!found && n->record->Title == title)
                found = n;
        });
        ASSERT_NE(found, nullptr) << title.toStdString();
        workspace.selectNode(found);
    }
    QVariant stored(int id, const QString &column)
    {
        // Reads the table and not the edit box, so text that is still pending does not show. The
        // row has to exist, as there is no test for an empty result.
        engine::Query q(dm.Connection);
        q.setSql(QStringLiteral("SELECT [%1] FROM Links WHERE ID = %2").arg(column).arg(id));
        q.open();
        return q.value(0);
    }
    void sql(const char *statement)
    {
        char *error = nullptr;
        ASSERT_EQ(sqlite3_exec(dm.Connection.handle(), statement, nullptr, nullptr, &error), SQLITE_OK)
            << statement << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    QStringList takeCalls()
    {
        // Returns the calls so far and empties the list, so each check sees what happened since
        // the last one. Tests also call it just to discard the navigation of a first selection.
        // Before a browser exists the list is empty.
        if (!browser)
            return {};
        return std::exchange(browser->calls, {});
    }

    // Members are destroyed in reverse order, so each ScopedInstall goes before the object it
    // installed, and workspace and session go before the dm they refer to.
    TempHome home;
    ActingPrompts prompts;
    ScopedInstall<Prompts> installedPrompts{&prompts};
    contacts::RecordingDesktop desktop;
    ScopedInstall<contacts::Desktop> installedDesktop{&desktop};
    QString path;
    TDM dm;
    InterfaceTexts texts;
    TreeWorkspace workspace{dm, texts};
    DatabaseSession session{dm, texts};
    std::unique_ptr<TLinksForm> page;
    // Belongs to the page: null until the first bookmark is shown, and no longer valid once the
    // page is gone.
    FakeBrowser *browser = nullptr;
    int made = 0;
    bool connected = true;
};

TEST_F(BookmarkPage, TheBrowserIsMadeTheFirstTimeABookmarkIsShownAndKeptAfter)
{
    // A note comes first, to show that neither opening the database nor selecting another kind of
    // item creates a browser.
    select(QStringLiteral("Plan"));
    EXPECT_EQ(made, 0);
    EXPECT_EQ(page->browser(), nullptr);
    select(QStringLiteral("Qt"));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("navigate https://doc.qt.io/")});
    select(QStringLiteral("Plan"));
    select(QStringLiteral("Local"));
    EXPECT_EQ(made, 1); // one browser, whose history spans every bookmark shown
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("navigate /tmp/page.html")});
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(BookmarkPage, SelectingNavigatesOnlyOnlineAndWithAnAddress)
{
    select(QStringLiteral("Qt"));
    takeCalls();
    // No address: the page shown before stays.
    select(QStringLiteral("Empty"));
    // Both checks are needed: a missing address must neither navigate nor count as a lost
    // connection.
    EXPECT_TRUE(takeCalls().isEmpty());
    EXPECT_FALSE(browser->offline);

    // No connection: offline, and not sent anywhere; a refresh with the connection back
    // switches offline mode off before reloading.
    connected = false;
    select(QStringLiteral("Local"));
    EXPECT_TRUE(takeCalls().isEmpty());
    EXPECT_TRUE(browser->offline);
    page->RefreshAction->trigger();
    // Without a connection the refresh still reaches the browser, but in offline mode.
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("refresh offline=1")});
    connected = true;
    page->RefreshAction->trigger();
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("refresh offline=0")});
    select(QStringLiteral("Qt"));
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("navigate https://doc.qt.io/")});
}

TEST_F(BookmarkPage, TypingDoesNotNavigateAndTheAddressIsStoredOnLeaving)
{
    select(QStringLiteral("Qt"));
    takeCalls();
    page->LinkDBEdit->setFocus();
    page->LinkDBEdit->selectAll();
    QTest::keyClicks(page->LinkDBEdit, QStringLiteral("https://example.org/"));
    // Return neither navigates nor stores: the box counts as pending, and the row keeps the old
    // address until the selection moves away.
    QTest::keyClick(page->LinkDBEdit, Qt::Key_Return);
    EXPECT_TRUE(takeCalls().isEmpty());
    EXPECT_TRUE(page->hasPendingEdits());
    EXPECT_EQ(stored(701, QStringLiteral("Link")).toString(), QStringLiteral("https://doc.qt.io/"));

    select(QStringLiteral("Plan"));
    EXPECT_EQ(stored(701, QStringLiteral("Link")).toString(), QStringLiteral("https://example.org/"));
    EXPECT_FALSE(page->hasPendingEdits());
    select(QStringLiteral("Qt"));
    // Coming back navigates to the new address, so the page uses the stored row and not the one it
    // first loaded.
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("navigate https://example.org/")});

    // The remark is a note body, stored when the page stops being the active one.
    page->DBMemo->DBRichViewEdit->setFocus();
    QTest::keyClicks(page->DBMemo->DBRichViewEdit, QStringLiteral("Reference"));
    page->FormDeactivate();
    QTextDocument back;
    // The column holds a note body and not plain text, so it is loaded into a document before the
    // words are compared.
    notebody::load(stored(701, QStringLiteral("Memo")).toByteArray(), back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("Reference"));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(BookmarkPage, TheBrowsersEventsDriveTheStatusPanelAndTheProgressBar)
{
    select(QStringLiteral("Qt"));
    // isVisible() is true only if every parent is shown too, so without this the checks on the
    // progress bar could not succeed.
    page->show();
    // A link followed inside the page is announced like any other navigation.
    browser->events.navigating(QUrl(QStringLiteral("https://doc.qt.io/qt-6/qwidget.html")));
    EXPECT_EQ(page->StatusPanel->text(), QStringLiteral("https://doc.qt.io/qt-6/qwidget.html"));
    EXPECT_TRUE(page->ProgressBar->isVisible());
    // The two numbers are taken over as they are, 30 as the value and 200 as the maximum, and not
    // turned into a percentage.
    browser->events.progressChanged(30, 200);
    EXPECT_EQ(page->ProgressBar->maximum(), 200);
    EXPECT_EQ(page->ProgressBar->value(), 30);
    browser->events.documentComplete(true);
    // The end of loading hides the bar but leaves the address in the status panel.
    EXPECT_FALSE(page->ProgressBar->isVisible());
    EXPECT_EQ(page->StatusPanel->text(), QStringLiteral("https://doc.qt.io/qt-6/qwidget.html"));
    // Navigating never changes the stored address.
    EXPECT_EQ(page->LinkDBEdit->text(), QStringLiteral("https://doc.qt.io/"));
    EXPECT_FALSE(page->hasPendingEdits());
}

TEST_F(BookmarkPage, EachCommandReachesTheBrowserOnlyWhileThePageIsShown)
{
    struct Case {
        // A pointer to member lets one table serve both loops below, first with the page shown and
        // then with it hidden.
        QAction *TLinksForm::*action;
        QString call;
    };
    const Case cases[] = {{&TLinksForm::BackAction, QStringLiteral("back")},
                          {&TLinksForm::ForwardAction, QStringLiteral("forward")},
                          {&TLinksForm::StopAction, QStringLiteral("stop")},
                          {&TLinksForm::RefreshAction, QStringLiteral("refresh offline=0")},
                          {&TLinksForm::IESaveAction, QStringLiteral("save")},
                          {&TLinksForm::IEPrintAction, QStringLiteral("print")},
                          {&TLinksForm::HomeAction, QStringLiteral("navigate https://doc.qt.io/")}};
    // Home is expected to navigate to the stored address of the bookmark shown, so its entry in
    // the table depends on this selection.
    select(QStringLiteral("Qt"));
    takeCalls();
    for (const Case &c : cases) {
        (page.get()->*c.action)->trigger();
        EXPECT_EQ(takeCalls(), QStringList{c.call}) << c.call.toStdString();
    }
    // Kept out of the table because it hands the address to the desktop, which records it in
    // desktop.opened, and not to the browser.
    page->ShellAction->trigger();
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("https://doc.qt.io/"))});

    // Hidden (a note is shown): every command does nothing, even when reached anyway.
    select(QStringLiteral("Plan"));
    for (const Case &c : cases) {
        EXPECT_FALSE((page.get()->*c.action)->isEnabled());
        (page.get()->*c.action)->trigger();
    }
    page->ShellAction->trigger();
    EXPECT_TRUE(takeCalls().isEmpty());
    // Still the one address from before, so the hidden page added nothing.
    EXPECT_EQ(desktop.opened.size(), 1);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(BookmarkPage, NoCommandReachesOrChangesALockedBookmark)
{
    // Locks the item Qt by storing a verifier made from a password. No answer is scripted for the
    // prompt, so the item stays locked when it is selected.
    dm.Connection.execute(QStringLiteral("update Items set [Password] = ? where ID = 1"),
                          {passwords::makeVerifier(QStringLiteral("pw"))});
    // An open bookmark is shown first, so that a browser and a loaded address exist which a
    // command could wrongly act on.
    select(QStringLiteral("Local"));
    takeCalls();
    select(QStringLiteral("Qt")); // no password typed
    ASSERT_TRUE(page->isHidden());
    // Puts ID, address and remark of each link row into one string, so a change to any bookmark is
    // noticed and not just one to the locked item.
    const auto rows = [this] {
        engine::Query q(dm.Connection);
        q.setSql(QStringLiteral("SELECT ID, Link, Memo FROM Links ORDER BY ID"));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.value(0).toString() + q.value(1).toString() + q.value(2).toString();
        return out;
    };
    const QStringList before = rows();
    // Going through all child actions, those of the remark editor included, means that a command
    // added later is covered without a change here.
    for (QAction *a : page->findChildren<QAction *>()) {
        SCOPED_TRACE(a->objectName().toStdString());
        // Unnamed actions, such as separators, and those that open a submenu carry out no command
        // of their own.
        if (a->objectName().isEmpty() || a->menu())
            continue;
        EXPECT_FALSE(a->isEnabled());
        a->trigger();
    }
    // The text is put into the hidden controls directly, and then both ways of storing are tried,
    // leaving the page and storePage(). Neither may write while the item is locked.
    page->LinkDBEdit->setText(QStringLiteral("https://typed.example/"));
    QTest::keyClicks(page->DBMemo->DBRichViewEdit, QStringLiteral("typed"));
    page->FormDeactivate();
    workspace.storePage();
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(takeCalls().isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(BookmarkPage, ShortcutsBelongToThePageOnlyWhileItIsCurrent)
{
    select(QStringLiteral("Qt"));
    // The page does not claim its keys by being visible; its owner has to switch them on and off.
    page->setShortcutsActive(true);
    EXPECT_EQ(page->RefreshAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(page->BackAction->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left));
    // The remark's own keys (Ctrl+R aligns right there) work only inside the remark.
    EXPECT_TRUE(page->DBMemo->action(QStringLiteral("rvActionAlignRight"))->shortcut().isEmpty());
    page->setShortcutsActive(false);
    EXPECT_TRUE(page->RefreshAction->shortcut().isEmpty());
}

TEST_F(BookmarkPage, AFailedWriteKeepsTheAddressPendingAndOnScreen)
{
    // The two points of failure differ: at the row the UPDATE itself is refused, while at COMMIT
    // it has already succeeded and has to be taken back. The page must end in the same state after
    // both.
    for (const bool atCommit : {false, true}) {
        SCOPED_TRACE(atCommit ? "at COMMIT" : "at the row");
        select(QStringLiteral("Qt"));
        // Each round needs its own address. The first one ends with one.example stored, so typing
        // it again would not be a change to write.
        const QString address = atCommit ? QStringLiteral("https://two.example/") : QStringLiteral("https://one.example/");
        page->LinkDBEdit->setText(address);
        if (atCommit) {
            sql("PRAGMA foreign_keys = ON");
            sql("CREATE TABLE GuardParent (ID INTEGER PRIMARY KEY)");
            sql("CREATE TABLE Guard (X INTEGER REFERENCES GuardParent(ID) DEFERRABLE INITIALLY DEFERRED)");
            // The value 1 has no match in the empty GuardParent, and the deferred key is checked
            // no earlier than at COMMIT, so the update passes and the transaction fails.
            sql("CREATE TRIGGER fail AFTER UPDATE ON Links BEGIN INSERT INTO Guard VALUES (1); END");
        } else {
            sql("CREATE TRIGGER fail BEFORE UPDATE ON Links BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        }
        const QString before = stored(701, QStringLiteral("Link")).toString();
        page->FormDeactivate();
        // One message for each failed write. The list is cleared at the end of the round so that
        // this count holds for the second one too.
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages.first().text.contains(atCommit ? QStringLiteral("FOREIGN KEY")
                                                                    : QStringLiteral("disk full")));
        EXPECT_EQ(stored(701, QStringLiteral("Link")).toString(), before);
        EXPECT_EQ(page->LinkDBEdit->text(), address);
        EXPECT_TRUE(page->hasPendingEdits());

        // The trigger goes first because it writes to Guard, and Guard goes before GuardParent
        // because it refers to it.
        sql("DROP TRIGGER fail");
        if (atCommit) {
            sql("DROP TABLE Guard");
            sql("DROP TABLE GuardParent");
        }
        // Nothing is typed again: the second attempt stores the text that stayed pending, so a
        // user loses no input once the cause is gone.
        page->FormDeactivate();
        EXPECT_EQ(stored(701, QStringLiteral("Link")).toString(), address);
        EXPECT_FALSE(page->hasPendingEdits());
        prompts.messages.clear();
    }
}

TEST_F(BookmarkPage, AStoredAddressLongerThanItsColumnIsShownWholeAndNeverCut)
{
    // 20 + 400 = 420 characters, well beyond the 255 of the box.
    const QString longAddress = QStringLiteral("https://example.org/") + QString(400, QLatin1Char('x'));
    sql("PRAGMA ignore_check_constraints = ON"); // as a file changed by another program may be
    sql(QStringLiteral("UPDATE Links SET Link = '%1' WHERE ID = 702").arg(longAddress).toUtf8().constData());
    sql("PRAGMA ignore_check_constraints = OFF");
    select(QStringLiteral("Empty"));
    page->show();
    EXPECT_EQ(page->LinkDBEdit->text(), longAddress);
    // Read-only, since an edit could not be stored at this length. The label tells the user why.
    EXPECT_TRUE(page->LinkDBEdit->isReadOnly());
    EXPECT_TRUE(page->LongAddressLabel->isVisible());
    page->DBMemo->DBRichViewEdit->setPlainText(QStringLiteral("typed"));
    select(QStringLiteral("Plan"));
    EXPECT_EQ(stored(702, QStringLiteral("Link")).toString(), longAddress);
    // The remark is not stored either, so a row with such an address is left as it was found.
    EXPECT_TRUE(stored(702, QStringLiteral("Memo")).isNull());

    select(QStringLiteral("Qt"));
    EXPECT_FALSE(page->LinkDBEdit->isReadOnly());
    EXPECT_FALSE(page->LongAddressLabel->isVisible());
    // A QLineEdit cuts text that exceeds its maxLength, so the limit has to give way for the long
    // address and be back for the next bookmark.
    EXPECT_EQ(page->LinkDBEdit->maxLength(), 255);
}

TEST_F(BookmarkPage, ASearchMatchIsSelectedInItsBox)
{
    select(QStringLiteral("Qt"));
    EXPECT_TRUE(page->showMatch(QStringLiteral("Link"), 8, 3, QStringLiteral("doc")));
    EXPECT_EQ(page->LinkDBEdit->selectedText(), QStringLiteral("doc"));
    // OwnerID has no box on this page, so the match is refused instead of being shown in the wrong
    // place.
    EXPECT_FALSE(page->showMatch(QStringLiteral("OwnerID"), 0, 1, QStringLiteral("1")));
}

TEST(Offline, OnlyLocalAddressesStayOnTheMachine)
{
    const std::pair<const char *, bool> cases[] = {
        {"https://example.org/", true},  {"http://127.0.0.1/", true},  {"ws://example.org/", true},
        {"ftp://example.org/", true},    {"//example.org/x", true},     {"file:///tmp/a.html", false},
        {"data:text/html,hi", false},    {"about:blank", false},        {"blob:file:///x", false},
        {"qrc:/page.html", false},       {"FILE:///tmp/a.html", false}, {"unknown-scheme:x", true},
    };
    for (const auto &[url, leaves] : cases)
        EXPECT_EQ(bookmarks::leavesMachine(QUrl(QString::fromLatin1(url))), leaves) << url;
}

TEST(Offline, AddressesAreReadAsTheBrowserTakesThem)
{
    // A path becomes a file URL with its blank kept, a bare host name gets http, and blanks around
    // an address are dropped.
    EXPECT_EQ(bookmarks::addressUrl(QStringLiteral("/tmp/a b.html")), QUrl::fromLocalFile(QStringLiteral("/tmp/a b.html")));
    EXPECT_EQ(bookmarks::addressUrl(QStringLiteral("example.org")), QUrl(QStringLiteral("http://example.org")));
    EXPECT_EQ(bookmarks::addressUrl(QStringLiteral(" https://example.org/x ")), QUrl(QStringLiteral("https://example.org/x")));
}

} // namespace
