// The tree's commands driven through the main window, as a user would, with the scripted
// prompts answering; results checked in the file and in the tree.
#include "appfixture.h"
#include "app/ui/mainform.h"
#include "core/ui/guard.h"
#include "core/paths.h"
#include "core/scriptedprompts.h"
#include "storage/datamodule.h"
#include "testsupport.h"
#include "treeviewcheck.h"
#include "tree/passwords.h"
#include "tree/treetext.h"
#include "tree/ui/itemtreemodel.h"
#include "tree/ui/itemtreeview.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kp;
using namespace kp::test;

namespace {

// The local names shorten the row tables below. In the expected rows a folder prints as 32768, a
// note as 1 and a contact as 2, because rows() writes the Mode column as a plain number.
constexpr int Folder = mode::Folder;
constexpr int Note = mode::Note;
constexpr int Contact = mode::Contact;

// One Items row as a test wants it in the file. An owner of 0 puts it at the top level, -1 in the
// bin, and another number under the item with that ID. A state of 1 makes a folder start expanded,
// and flags is its position among its siblings while sorting is off.
struct Item {
    int id, owner, mode, state, flags;
    const char *title;
    // Left empty, the item opens without a prompt. Otherwise it is either a value from
    // makeVerifier or the plain text an older file holds, and it goes into the column exactly as
    // given.
    QString password = {};
    // When false, the item still gets a LinkID, but one that leads to no detail row, which is how
    // the damaged record is made.
    bool withDetail = true;
};

class TreeEditing : public AppTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the file is created. Only the file is made here, not
        // the window, so that a test can still fill it. Autosort=0 makes the tree follow Flags,
        // which the tests that expect an unsorted order rely on.
        AppTest::SetUp();
        path = createActiveDatabase(QStringLiteral("Tree.mdb"), "[General]\nAutosort=0\n");
    }

    // Rows go into the closed file; items get a detail row of their kind unless told not to.
    void addItems(const std::vector<Item> &items)
    {
        // A connection of its own, opened and closed within this call, so the rows are complete in
        // the file before start() brings up the window. Call it before start().
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        for (const Item &it : items) {
            int link = 0;
            // Folders, and kinds not named here, have no detail table: the null pointer skips both
            // branches below and leaves LinkID 0.
            const char *table = it.mode == Note ? "Notes" : it.mode == Contact ? "Contacts"
                              : it.mode == mode::Bookmark ? "Links" : nullptr;
            if (table && it.withDetail) {
                // Detail IDs are derived from the item's ID so that tests can spell them out. Note
                // 2 gets the Notes row 1002 with OwnerID 2, which rows() later prints as
                // "Notes:1002 2", and its Items row gets LinkID 1002.
                link = 1000 + it.id;
                c.execute(QStringLiteral("insert into %1 (ID, OwnerID) values (?, ?)").arg(QLatin1String(table)),
                          {link, it.id});
            } else if (table) {
                // The items used here have small IDs, so their detail rows lie just above 1000 and
                // 9999 matches none of them.
                link = 9999;
            }
            c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {it.id, it.owner, it.mode, it.state, it.flags, QString::fromUtf8(it.title),
                       it.password, link});
        }
        c.close();
    }

    // The window reads the file when it is shown, so rows belong in the file before this call.
    void start() { showForm(); }

    TreeWorkspace &ws() { return form->workspace(); }
    // The text has one line per node, indented by level, with the kind in brackets, "+" after an
    // expanded node and "*" after the current one.
    QString tree() { return treeAsText(ws().state().tree(), ws().state().tree().current()); }

    // Looks a node up by title and gives the first match in the tree's own order, or null when
    // there is none. Titles therefore have to be unique within a test. The pointer is looked up
    // again after commands that may remove nodes.
    TreeNode *node(const QString &title)
    {
        TreeNode *found = nullptr;
        ws().state().tree().forEach([&](TreeNode *n) {
            if (!found && n->record->Title == title)
                found = n;
        });
        return found;
    }
    // Clicks a node in the view.
    void click(const QString &title, QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect)
    {
        TreeNode *n = node(title);
        // A failed ASSERT leaves only this helper, not the test that called it; the failure is
        // recorded and the test goes on with the old selection.
        ASSERT_NE(n, nullptr) << title.toStdString();
        auto *model = static_cast<ItemTreeModel *>(form->treeView()->model());
        // Goes through the view's selection model, so whatever listens to the view reacts as it
        // does to a real click. With the default flags the node replaces the selection; with
        // Select it joins the nodes already selected. Either way it becomes the current one.
        form->treeView()->selectionModel()->setCurrentIndex(model->indexOf(n), how);
    }
    QStringList listTexts()
    {
        // A folder's list starts with "..", so an empty folder gives one entry. An item whose
        // password was refused gives none at all.
        QStringList l;
        for (int i = 0; i < form->listView()->count(); ++i)
            l << form->listView()->item(i)->text();
        return l;
    }
    // "ID owner mode title" of every Items row, and the detail rows' "table:ID owner".
    QStringList rows()
    {
        QStringList out;
        // Reads through the program's own connection, so it is used after start(). Ordering by ID
        // makes the result independent of the tree's order, and State, Flags and LinkID are left
        // out, so a mere change of position or expansion does not show.
        engine::Query q(dm.Connection);
        q.setSql(QStringLiteral("SELECT ID, OwnerID, Mode, Title FROM Items ORDER BY ID"));
        q.open();
        for (; !q.eof(); q.next())
            out << QStringLiteral("%1 %2 %3 %4").arg(q.integer(0)).arg(q.integer(1)).arg(q.integer(2)).arg(q.text(3));
        // Detail rows follow the Items rows, table by table. The colon in their text is what
        // fileRows() picks them out by, so titles in those tests must not contain one.
        for (const char *t : {"Notes", "Contacts", "Links"}) {
            engine::Query d(dm.Connection);
            d.setSql(QStringLiteral("SELECT ID, OwnerID FROM %1 ORDER BY ID").arg(QLatin1String(t)));
            d.open();
            for (; !d.eof(); d.next())
                out << QStringLiteral("%1:%2 %3").arg(QLatin1String(t)).arg(d.integer(0)).arg(d.integer(1));
        }
        return out;
    }

    QString path;
};

TEST_F(TreeEditing, TheRootListsItsChildrenAndOffersOnlyAdding)
{
    addItems({{1, 0, Folder, 0, 0, "Work"}, {2, 0, Note, 0, 1, "Memo"}});
    start();
    click(QStringLiteral("Tree"));
    EXPECT_EQ(listTexts(), QStringList({"..", "Work", "Memo"}));
    EXPECT_TRUE(form->addItemAction(PageKind::Notes)->isEnabled());
    EXPECT_TRUE(form->AddFolderAction->isEnabled());
    // The root is no item of the file, so there is nothing to delete or rename, yet it can take
    // new children.
    EXPECT_FALSE(form->DeleteAction->isEnabled());
    EXPECT_FALSE(form->RenameAction->isEnabled());
    EXPECT_FALSE(form->EmptyRecycleBinAction->isVisible());

    // ".." on a folder's list leads to its parent.
    click(QStringLiteral("Work"));
    EXPECT_EQ(listTexts(), QStringList({".."}));
    // Sends the list's signal directly instead of aiming a mouse at the row; row 0 is the ".."
    // entry.
    emit form->listView()->itemDoubleClicked(form->listView()->item(0));
    EXPECT_EQ(ws().state().tree().current(), ws().state().rootNode());
    EXPECT_EQ(listTexts(), QStringList({"..", "Work", "Memo"}));
}

TEST_F(TreeEditing, TheBinOffersEmptyingOnlyWhenItHoldsSomething)
{
    addItems({{1, 0, Note, 0, 0, "Memo"}});
    start();
    click(QStringLiteral("Recycle Bin"));
    EXPECT_TRUE(form->EmptyRecycleBinAction->isVisible());
    EXPECT_FALSE(form->EmptyRecycleBinAction->isEnabled());
    // Adding is off on the bin itself. With an item inside the bin selected it is on, as the test
    // on adding shows.
    EXPECT_FALSE(form->addItemAction(PageKind::Notes)->isEnabled());

    click(QStringLiteral("Memo"));
    // The note is at the top level, so deleting it only moves it to the bin, which gives the bin
    // something to empty.
    form->DeleteAction->trigger();
    click(QStringLiteral("Recycle Bin"));
    EXPECT_TRUE(form->EmptyRecycleBinAction->isEnabled());
    EXPECT_EQ(listTexts(), QStringList({"..", "Memo"}));
}

TEST_F(TreeEditing, LeavingAPageStoresItsPendingEditFirst)
{
    addItems({{1, 0, Contact, 0, 0, "Ann"}, {2, 0, Note, 0, 1, "Memo"}});
    start();
    click(QStringLiteral("Ann"));
    ASSERT_EQ(ws().pageKind(), PageKind::Contacts);
    // The page works on the shared contacts table itself, so an edit begun on that table here is
    // the page's own pending edit.
    ASSERT_EQ(ws().pageTable(), &dm.ContactsTable);
    dm.ContactsTable.edit(); // as the card's fields do while the user types
    dm.ContactsTable.setText(QStringLiteral("FirstName"), QStringLiteral("Annabel"));
    // Nothing posts the edit explicitly. Selecting another item has to store it before the page
    // changes, or the typed name would be lost.
    click(QStringLiteral("Memo"));
    EXPECT_EQ(ws().pageKind(), PageKind::Notes);
    EXPECT_FALSE(dm.ContactsTable.isEditing());
    // Contact 1 has the detail row 1001. Finding the row again before reading shows that the name
    // was stored in that row and not merely left in an edit buffer.
    ASSERT_TRUE(dm.ContactsTable.locate(1001));
    EXPECT_EQ(dm.ContactsTable.text(QStringLiteral("FirstName")), QStringLiteral("Annabel"));
    EXPECT_TRUE(form->findChild<QMenu *>(QStringLiteral("EditMenu"))->menuAction()->isVisible()) << "the note page's menus show with it";
}

TEST_F(TreeEditing, EachPageBringsItsWindowCommandsAndMenus)
{
    addItems({{1, 0, Note, 0, 0, "Memo"}, {2, 0, Contact, 0, 1, "Ann"}, {3, 0, mode::Bookmark, 0, 2, "Site"},
              {4, 0, Folder, 0, 3, "F"}});
    start();
    // Separators have no part in the comparison, so moving one does not break the test, while the
    // order of the commands does count.
    auto names = [](const QList<QAction *> &actions) {
        QStringList out;
        for (QAction *a : actions)
            if (!a->isSeparator())
                out << a->objectName();
        return out;
    };
    const QStringList adding = {"AddFolderAction", "AddNoteAction", "AddContactAction", "AddBookmarkAction"};
    // Only the first six commands of the menu and the first four of the popup are fixed here;
    // entries added after them leave the test passing.
    EXPECT_EQ(names(form->TreeMenu->actions()).mid(0, 6), adding + QStringList({"DeleteAction", "RenameAction"}));
    EXPECT_EQ(names(form->TreePopupMenu->actions()).mid(0, 4), adding);
    EXPECT_EQ(names(form->ViewMenu->actions()), QStringList({"NotebookAction", "ContactBookAction", "BookmarkManagerAction"}));
    EXPECT_FALSE(form->ViewMenu->menuAction()->isVisible());

    // Selecting an item shows its page's window over the list, checks its view command and
    // shows its menus; a folder shows none of them.
    struct Step {
        // A null window or viewAction means that none is expected. For the folder step the
        // comparisons below then turn false for each window and each view command.
        const char *click, *window, *viewAction;
        bool noteMenus;
    };
    // The steps run one after another in the same window, so each also proves that the page of the
    // step before was hidden and its view command unchecked.
    for (const Step &step : {Step{"Memo", "NotesForm", "NotebookAction", true},
                             Step{"Ann", "ContactsForm", "ContactBookAction", false},
                             Step{"Site", "LinksForm", "BookmarkManagerAction", false},
                             Step{"F", nullptr, nullptr, false}}) {
        SCOPED_TRACE(step.click);
        click(QString::fromLatin1(step.click));
        for (const char *window : {"NotesForm", "ContactsForm", "LinksForm"}) {
            QWidget *w = form->findChild<QWidget *>(QLatin1String(window));
            ASSERT_NE(w, nullptr) << window;
            // The null check comes first because qstrcmp with a null window would not express
            // "none visible" as plainly; for "Memo" only NotesForm gives true.
            EXPECT_EQ(w->isVisible(), step.window && qstrcmp(window, step.window) == 0) << window;
        }
        for (QAction *a : form->ViewMenu->actions())
            EXPECT_EQ(a->isChecked(), step.viewAction && a->objectName() == QLatin1String(step.viewAction))
                << a->objectName().toStdString();
        EXPECT_EQ(form->findChild<QMenu *>(QStringLiteral("EditMenu"))->menuAction()->isVisible(), step.noteMenus);
        EXPECT_EQ(form->findChild<QMenu *>(QStringLiteral("TableMenu"))->menuAction()->isVisible(), step.noteMenus);
    }
}

TEST_F(TreeEditing, AnItemWithoutItsDetailRowSaysBadRecordAndStaysEditable)
{
    // The first note has LinkID 9999 and no Notes row; the second is sound and serves as the
    // comparison.
    addItems({{1, 0, Note, 0, 0, "Lost", {}, false}, {2, 0, Note, 0, 1, "Fine"}});
    start();
    click(QStringLiteral("Fine"));
    // Checked after the sound note, so the single message counted below can only come from
    // selecting the broken one.
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(ws().pageKind(), PageKind::Notes);
    click(QStringLiteral("Lost"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Bad record!"));
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
    // The item has to stay deletable and renamable, since that is how a user gets rid of a broken
    // record.
    EXPECT_TRUE(form->DeleteAction->isEnabled());
    EXPECT_TRUE(form->RenameAction->isEnabled());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Lost - Korvel Pad"));
}

TEST_F(TreeEditing, PasswordsGuardItemsAndTheUnlockedListRemembers)
{
    // The folder is stored with a verifier and the note "Diary" with its plain password, so both
    // forms the column can hold are covered.
    const QString verifier = passwords::makeVerifier(QStringLiteral("s3cret"));
    addItems({{1, 0, Folder, 0, 0, "Safe", verifier}, {2, 1, Note, 0, 0, "Inside"},
              {3, 0, Note, 0, 1, "Diary", QStringLiteral("plain")}, {4, 0, Note, 0, 2, "Open"}});
    start();

    // Nothing typed: refused without a word; the commands go away and the list empties.
    click(QStringLiteral("Diary"));
    // The prompt did appear and was answered with nothing. That counts as a refusal but not as a
    // wrong password, hence no message.
    EXPECT_EQ(prompts.passwordPrompts, 1);
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_FALSE(form->addItemAction(PageKind::Notes)->isEnabled());
    EXPECT_FALSE(form->DeleteAction->isEnabled());
    EXPECT_EQ(form->listView()->count(), 0);

    // A wrong text: "Access denied".
    prompts.typePassword(QStringLiteral("Plain"));
    // Diary is already the current row, and making the same row current again signals no change.
    // Going to another item first is what makes the next click ask again.
    click(QStringLiteral("Open"));
    click(QStringLiteral("Diary"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Access denied"));
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Warning"));

    // An older file's plain password still opens the item; once open it is not asked again.
    prompts.typePassword(QStringLiteral("plain"));
    click(QStringLiteral("Open"));
    click(QStringLiteral("Diary"));
    EXPECT_TRUE(form->DeleteAction->isEnabled());
    // Remembered as the base for the counts below, so that they do not depend on how often the
    // refused attempts asked.
    const int asked = prompts.passwordPrompts;
    click(QStringLiteral("Open"));
    click(QStringLiteral("Diary"));
    EXPECT_EQ(prompts.passwordPrompts, asked);

    // A protected folder: its password once, then its note and the folder again ask nothing.
    prompts.typePassword(QStringLiteral("s3cret"));
    click(QStringLiteral("Safe"));
    EXPECT_EQ(listTexts(), QStringList({"..", "Inside"}));
    ws().expandAll();
    click(QStringLiteral("Inside"));
    click(QStringLiteral("Safe"));
    // Three clicks on the folder and its note cost one prompt in all. The message count is still
    // 1, the "Access denied" from before, so the verifier was accepted the first time.
    EXPECT_EQ(prompts.passwordPrompts, asked + 1);
    EXPECT_EQ(prompts.messages.size(), 1);
}

TEST_F(TreeEditing, RenamingIsRefusedWhereItMustBeAndWrittenWhereAllowed)
{
    addItems({{1, 0, Note, 0, 0, "Locked", QStringLiteral("pw")}, {2, 0, Note, 0, 1, "Plain"}});
    start();
    EXPECT_FALSE(ws().canRename(ws().state().rootNode()));
    EXPECT_FALSE(ws().canRename(ws().state().binNode()));
    // The password has not been typed yet, so rename() gives false and leaves the title alone. A
    // refusal is a return value here, unlike the title that is too long, which throws.
    EXPECT_FALSE(ws().rename(node(QStringLiteral("Locked")), QStringLiteral("Changed")));

    auto *model = form->treeView()->model();
    const QModelIndex plain = static_cast<ItemTreeModel *>(model)->indexOf(node(QStringLiteral("Plain")));
    click(QStringLiteral("Plain"));
    // setData with EditRole is the way the in-place editor hands over a title, so this covers the
    // view's route, while the direct calls to rename() cover the workspace's.
    EXPECT_TRUE(model->setData(plain, QStringLiteral("Renamed"), Qt::EditRole));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Renamed - Korvel Pad"));
    EXPECT_TRUE(rows().contains(QStringLiteral("2 0 1 Renamed")));

    // Once its password is typed the locked note can be renamed (for this page kind).
    prompts.typePassword(QStringLiteral("pw"));
    click(QStringLiteral("Locked"));
    EXPECT_TRUE(ws().rename(node(QStringLiteral("Locked")), QStringLiteral("Opened")));
    EXPECT_TRUE(rows().contains(QStringLiteral("1 0 1 Opened")));

    // A title longer than its column is refused in words of its own; nothing changes.
    EXPECT_THROW(ws().rename(node(QStringLiteral("Opened")), QString(300, QLatin1Char('x'))), Error);
    EXPECT_TRUE(rows().contains(QStringLiteral("1 0 1 Opened")));
    EXPECT_NE(node(QStringLiteral("Opened")), nullptr);
}

TEST_F(TreeEditing, AddingPlacesItemsAndWritesDetailItemDetail)
{
    addItems({{1, 0, Folder, 1, 0, "F"}, {2, 1, Note, 0, 0, "N"}, {3, -1, Note, 0, 0, "Binned"}});
    start();

    // The rows are written detail (owner 0), Items, detail again (owner set).
    QStringList writes;
    // The handlers write into a local list through references. The item needs the detail's ID for
    // LinkID and the detail needs the item's ID for OwnerID, so neither row can be completed in
    // one go and the detail is written twice.
    const auto notesPosted = dm.NotesTable.afterPost.add([&](engine::Table &t) {
        writes << QStringLiteral("Notes owner %1").arg(t.integer(QStringLiteral("OwnerID")));
    });
    const auto itemsPosted = dm.ItemsTable.afterPost.add([&](engine::Table &t) {
        writes << QStringLiteral("Items link %1").arg(t.integer(QStringLiteral("LinkID")) > 0 ? "set" : "0");
    });
    click(QStringLiteral("Tree"));
    form->addItemAction(PageKind::Notes)->trigger();
    ASSERT_EQ(writes.size(), 3);
    EXPECT_EQ(writes[0], QStringLiteral("Notes owner 0"));
    EXPECT_EQ(writes[1], QStringLiteral("Items link set"));
    // The third write carries the ID the new item received, which is not known beforehand; that it
    // is no longer 0 is enough.
    EXPECT_TRUE(writes[2].startsWith(QStringLiteral("Notes owner ")) && writes[2] != QStringLiteral("Notes owner 0"));
    // The handlers are taken off before the next commands, so the adds further down record
    // nothing.
    dm.NotesTable.afterPost.remove(notesPosted);
    dm.ItemsTable.afterPost.remove(itemsPosted);
    // A new item becomes the current node, so its record is reached through the tree. The
    // reference is read only before the next command runs.
    const TItemRecord &added = *ws().state().tree().current()->record;
    EXPECT_EQ(added.Title, QStringLiteral("New"));
    EXPECT_EQ(added.OwnerID, 0);
    EXPECT_EQ(added.Flags, 1) << "last at the top level, after F";
    EXPECT_EQ(ws().state().tree().current()->parent, ws().state().rootNode());

    // With a note inside F selected, a folder goes under F and records the note page.
    click(QStringLiteral("N"));
    form->AddFolderAction->trigger();
    const TItemRecord &folder = *ws().state().tree().current()->record;
    // The folder value 0x8000 combined with the note value 1: a new folder keeps the kind of page
    // that was open when it was made.
    EXPECT_EQ(folder.Mode, 0x8001);
    // The selected note cannot hold children, so the folder goes to the note's parent F, whose ID
    // is 1.
    EXPECT_EQ(folder.OwnerID, 1);

    // Inside the bin, new items go into the bin.
    click(QStringLiteral("Binned"));
    form->addItemAction(PageKind::Notes)->trigger();
    // The bin has no row of its own; belonging to it is expressed by the owner -1.
    EXPECT_EQ(ws().state().tree().current()->record->OwnerID, -1);
    EXPECT_EQ(ws().state().tree().current()->parent, ws().state().binNode());

    // A contact: its hook fills Birthday and clears BirthdayFlag; Insert follows it.
    click(QStringLiteral("F"));
    form->addItemAction(PageKind::Contacts)->trigger();
    // Insert moves to the kind added last and is taken from the others, so a single command owns
    // the key at a time.
    EXPECT_EQ(form->addItemAction(PageKind::Contacts)->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_TRUE(form->addItemAction(PageKind::Notes)->shortcut().isEmpty());
    const int linkId = ws().state().tree().current()->record->LinkID;
    ASSERT_TRUE(dm.ContactsTable.locate(linkId));
    EXPECT_FALSE(dm.ContactsTable.boolean(QStringLiteral("BirthdayFlag")));
    EXPECT_GT(dm.ContactsTable.dateTime(QStringLiteral("Birthday")), 40000.0);
    // The link runs both ways: the item's LinkID leads to the contact, and the contact's OwnerID
    // leads back to the item.
    EXPECT_EQ(dm.ContactsTable.integer(QStringLiteral("OwnerID")), ws().state().tree().current()->record->ID);
    form->addItemAction(PageKind::Notes)->trigger();
    EXPECT_EQ(form->addItemAction(PageKind::Notes)->shortcut(), QKeySequence(Qt::Key_Insert));
}

TEST_F(TreeEditing, DeletingMovesIntoTheBinThenRemovesForGoodAndNothingElse)
{
    addItems({{1, 0, Folder, 1, 0, "F"}, {2, 1, Note, 0, 0, "a"}, {3, 1, Folder, 0, 1, "G"},
              {4, 3, Contact, 0, 0, "b"}, {5, 0, Note, 0, 1, "keep"}, {6, 0, Note, 0, 2, "after"}});
    start();
    // Taken before the first deletion, so F still has its original owner 0 in it.
    const QStringList before = rows();

    click(QStringLiteral("F"));
    form->DeleteAction->trigger();
    EXPECT_EQ(ws().state().tree().current(), node(QStringLiteral("keep"))) << "the next sibling is selected";
    // Only the top of the branch gets a new owner. Its descendants go along because they still
    // hang below it, which needs no further writes.
    EXPECT_TRUE(rows().contains(QStringLiteral("1 -1 32768 F")));
    EXPECT_TRUE(rows().contains(QStringLiteral("3 1 32768 G"))) << "children keep their owner";
    EXPECT_EQ(tree(), QStringLiteral("Tree [root] +\n  keep [note] *\n  after [note]\n"
                                     "Recycle Bin [bin]\n  F [folder] +\n    a [note]\n    G [folder]\n      b [contact]\n"));

    // Inside the bin: the branch goes for good, with its detail rows, and nothing else.
    click(QStringLiteral("F"));
    form->DeleteAction->trigger();
    // The expected rows are the old ones less the branch, written with the owners they had at the
    // time of the snapshot: "1 0 32768 F", not the -1 it has by now. Folders contribute no detail
    // row, so only 1002 and 1004 go from the detail tables.
    QStringList expected = before;
    for (const QString &gone : {QStringLiteral("1 0 32768 F"), QStringLiteral("2 1 1 a"), QStringLiteral("3 1 32768 G"),
                                QStringLiteral("4 3 2 b"), QStringLiteral("Notes:1002 2"), QStringLiteral("Contacts:1004 4")})
        expected.removeAll(gone);
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(node(QStringLiteral("a")), nullptr);
    // The nodes are gone but the list still counts all six records, so its size does not tell how
    // many items the file has.
    EXPECT_EQ(ws().state().items().count(), 6) << "records stay in the list";
}

TEST_F(TreeEditing, DeletingSeveralSiblingsSelectsTheOneBelowTheLowest)
{
    addItems({{1, 0, Note, 0, 0, "one"}, {2, 0, Note, 0, 1, "two"}, {3, 0, Note, 0, 2, "three"},
              {4, 0, Note, 0, 3, "four"}});
    start();
    click(QStringLiteral("one"));
    // Select adds to the selection, so after three clicks all three siblings are selected and the
    // last one is current.
    click(QStringLiteral("two"), QItemSelectionModel::Select);
    click(QStringLiteral("three"), QItemSelectionModel::Select);
    form->DeleteAction->trigger();
    // The lowest deleted sibling is "three", so the choice falls on "four", the first one below it
    // that stays.
    EXPECT_EQ(ws().state().tree().current(), node(QStringLiteral("four")));
    for (const char *t : {"one", "two", "three"})
        EXPECT_EQ(node(QString::fromLatin1(t))->parent, ws().state().binNode()) << t;
}

TEST_F(TreeEditing, AFolderAndItsChildSelectedTogetherBothGoToTheBin)
{
    addItems({{1, 0, Folder, 1, 0, "F"}, {2, 1, Note, 0, 0, "child"}, {3, 0, Note, 0, 1, "x"}});
    start();
    click(QStringLiteral("F"));
    click(QStringLiteral("child"), QItemSelectionModel::Select);
    // F takes its child along. If the child were then handled on its own, it would already be
    // inside the bin, where deleting removes for good. The child must therefore be covered by its
    // selected parent and keep owner 1.
    form->DeleteAction->trigger();
    EXPECT_TRUE(rows().contains(QStringLiteral("2 1 1 child"))) << "the child was not deleted for good";
    EXPECT_EQ(node(QStringLiteral("child"))->parent, node(QStringLiteral("F")));
}

TEST_F(TreeEditing, EmptyingTheBinRemovesEveryRowOfEveryItemInIt)
{
    // "deep" is three levels down (owner 2, then 1, then -1), so emptying has to follow the owners
    // and not just take the rows with owner -1. The orphan's owner 99 does not exist; it is not in
    // the bin and must survive.
    addItems({{1, -1, Folder, 0, 0, "old"}, {2, 1, Folder, 0, 0, "older"}, {3, 2, Note, 0, 0, "deep"},
              {4, -1, Contact, 0, 1, "gone"}, {5, 0, Note, 0, 0, "stays"}, {6, 99, Note, 0, 0, "orphan"}});
    start();
    click(QStringLiteral("Recycle Bin"));
    form->EmptyRecycleBinAction->trigger();
    // Of the detail rows, 1003 and 1004 went with their items. The orphan keeps both its rows.
    EXPECT_EQ(rows(), QStringList({"5 0 1 stays", "6 99 1 orphan", "Notes:1005 5", "Notes:1006 6"}));
    EXPECT_EQ(ws().state().tree().current(), ws().state().binNode());
    EXPECT_EQ(listTexts(), QStringList({".."}));
    EXPECT_FALSE(form->EmptyRecycleBinAction->isEnabled());
}

// One question to canDrop with the answer expected; name appears in the failure text.
struct DropCase {
    const char *name;
    std::vector<const char *> dragged; // the first is the one clicked
    // Null stands for a drop that hits no node.
    const char *target;
    bool shift;
    bool accepted;
};

TEST_F(TreeEditing, DropsFollowTheRefusalRules)
{
    addItems({{1, 0, Folder, 1, 0, "A"}, {2, 1, Note, 0, 0, "n1"}, {3, 1, Folder, 1, 1, "A1"},
              {4, 3, Note, 0, 0, "n2"}, {5, 0, Folder, 0, 1, "B"}, {6, -1, Note, 0, 0, "binned"}});
    start();
    // A node already under the target is refused unless Shift is held. A folder cannot go below
    // itself, since the branch would lose its connection to the root. With several nodes dragged,
    // one of them being the target is enough to refuse them all. Notes take no children, and the
    // root cannot be moved.
    const DropCase cases[] = {
        {"onto its own parent", {"n1"}, "A", false, false},
        {"onto its own parent with Shift", {"n1"}, "A", true, true},
        {"folder onto its own subfolder", {"A"}, "A1", false, false},
        {"onto a note", {"n1"}, "n2", false, false},
        {"onto itself", {"A1"}, "A1", false, false},
        {"onto the root", {"n2"}, "Tree", false, true},
        {"onto the bin", {"n1"}, "Recycle Bin", false, true},
        {"out of the bin into a folder", {"binned"}, "B", false, true},
        {"two siblings onto the second", {"A", "B"}, "B", false, false},
        {"the root", {"Tree"}, "B", false, false},
        {"nothing onto", {"n1"}, nullptr, false, false},
    };
    for (const DropCase &c : cases) {
        std::vector<TreeNode *> dragged;
        for (const char *d : c.dragged)
            dragged.push_back(node(QString::fromLatin1(d)));
        // Makes the first dragged node current, as pressing the mouse on it would, without
        // involving the view.
        ws().state().tree().setCurrent(dragged.front());
        TreeNode *target = c.target ? node(QString::fromLatin1(c.target)) : nullptr;
        EXPECT_EQ(ws().canDrop(dragged, target, c.shift), c.accepted) << c.name;
    }

    // A drop writes the new owner at once and selects the last node moved.
    click(QStringLiteral("n2"));
    // The cases above only asked; from here on drops are carried out. Note 4 moves from folder A1
    // to the top level, so its owner turns from 3 to 0.
    ws().drop({node(QStringLiteral("n2"))}, ws().state().rootNode());
    EXPECT_TRUE(rows().contains(QStringLiteral("4 0 1 n2")));
    click(QStringLiteral("binned"));
    ws().drop({node(QStringLiteral("binned"))}, node(QStringLiteral("B")));
    EXPECT_TRUE(rows().contains(QStringLiteral("6 5 1 binned")));
    EXPECT_EQ(ws().state().tree().current(), node(QStringLiteral("binned")));
    // B was collapsed at the start; it has to open so that the node just dropped into it can be
    // seen as current.
    EXPECT_TRUE(node(QStringLiteral("B"))->expanded);
}

TEST_F(TreeEditing, MovesAndSortingReachTheFileThroughTheStateSave)
{
    addItems({{1, 0, Note, 0, 0, "c"}, {2, 0, Note, 0, 1, "a"}, {3, 0, Note, 0, 2, "b"}});
    start();
    click(QStringLiteral("c"));
    EXPECT_TRUE(form->MoveDownAction->isEnabled());
    form->MoveUpAction->trigger(); // the first stays first
    form->MoveDownAction->trigger();
    // Starting from c, a, b, the move up does nothing and the move down swaps c with a, giving a,
    // c, b.
    EXPECT_EQ(tree(), QStringLiteral("Tree [root] +\n  a [note]\n  c [note] *\n  b [note]\nRecycle Bin [bin]\n"));
    click(QStringLiteral("b"));
    form->MoveDownAction->trigger(); // the last stays last

    // Sorting on: by title, the top level too; the move commands go away.
    form->AutosortAction->setChecked(true);
    // The bin comes before the root because the two top nodes are sorted by title as well. The
    // manual moves cannot apply to a sorted tree and are disabled.
    EXPECT_EQ(tree(), QStringLiteral("Recycle Bin [bin]\nTree [root] +\n  a [note]\n  b [note] *\n  c [note]\n"));
    EXPECT_FALSE(form->MoveUpAction->isEnabled());
    // Off again: only items whose state changed take their sorted place; the rest return.
    form->AutosortAction->setChecked(false);
    // The order c, a, b is that of the Flags given at the start (0, 1, 2), not the a, c, b reached
    // by the moves above.
    EXPECT_EQ(tree(), QStringLiteral("Tree [root] +\n  c [note]\n  a [note]\n  b [note] *\nRecycle Bin [bin]\n"));

    // A move survives closing and reopening.
    EXPECT_TRUE(form->MoveUpAction->isEnabled());
    click(QStringLiteral("a"));
    form->MoveUpAction->trigger();
    // Opening the same file again closes the open one first, and the order and the selected item
    // have to be stored on that way. The order read back is a, c, b with a selected.
    form->session().OpenDatabase(QStringLiteral("Tree.mdb"));
    EXPECT_EQ(tree(), QStringLiteral("Tree [root] +\n  a [note] *\n  c [note]\n  b [note]\nRecycle Bin [bin]\n"));
}

TEST_F(TreeEditing, ExpandAllKeepsProtectedFoldersShutAndCollapseAllShowsTheRoot)
{
    addItems({{1, 0, Folder, 0, 0, "open"}, {2, 1, Note, 0, 0, "x"}, {3, 0, Folder, 0, 1, "locked", QStringLiteral("pw")},
              {4, 3, Note, 0, 0, "y"}});
    start();
    form->ExpandAllAction->trigger();
    EXPECT_TRUE(node(QStringLiteral("open"))->expanded);
    // Opening a protected folder would show its children's titles without its password, so the
    // command passes it over.
    EXPECT_FALSE(node(QStringLiteral("locked"))->expanded);
    // Expanding it in the view is refused too.
    auto *model = static_cast<ItemTreeModel *>(form->treeView()->model());
    // Asks the view directly, as a click on the folder's arrow would, so the refusal cannot depend
    // on the command alone.
    form->treeView()->expand(model->indexOf(node(QStringLiteral("locked"))));
    EXPECT_FALSE(form->treeView()->isExpanded(model->indexOf(node(QStringLiteral("locked")))));

    form->CollapseAllAction->trigger();
    EXPECT_FALSE(node(QStringLiteral("open"))->expanded);
    // The root stays open, otherwise collapsing would hide the top-level items too. The selection
    // moves to it because the former current node may now be hidden.
    EXPECT_TRUE(ws().state().rootNode()->expanded);
    EXPECT_EQ(ws().state().tree().current(), ws().state().rootNode());
    EXPECT_EQ(listTexts(), QStringList({"..", "open", "locked"}));
}

// ---------------------------------------------------------------------------------------------
// A command whose write fails (a trigger stands in for a full or locked disk) changes nothing:
// not the file, not the records, not the tree or its view, and nothing of it stays pending for
// a later navigation to write. The error reaches the user once.

struct FailureCase {
    const char *name;
    // The trigger has to be named "fail", since the test drops it by that name, and has to raise
    // "disk full", since the test looks for those words at the end of the message.
    const char *trigger;                              // makes the command's write fail
    // The parameter type names the class defined further down. Setup has to run without a message,
    // and what it changes belongs to the state the command must leave untouched.
    std::function<void(class TreeCommandFailure &)> setup; // before the snapshot
    std::function<void(class TreeCommandFailure &)> run;   // the command, as the user runs it
};

// The using declarations make the fixture's protected helpers public, because the cases are free
// functions and lambdas outside the class. window() and model() give them the rest they need.
class TreeCommandFailure : public TreeEditing, public ::testing::WithParamInterface<FailureCase> {
public:
    using TreeEditing::click;
    using TreeEditing::node;
    using TreeEditing::ws;
    TMainForm &window() { return *form; }
    ItemTreeModel &model() { return *static_cast<ItemTreeModel *>(form->treeView()->model()); }

protected:
    // Every column the tree's commands write, and the detail rows.
    QStringList fileRows()
    {
        // Adds LinkID, State and Flags to what rows() shows, so a half-done move or a changed
        // position is noticed too.
        QStringList out;
        engine::Query q(dm.Connection);
        q.setSql(QStringLiteral("SELECT ID, OwnerID, LinkID, Mode, State, Flags, Title FROM Items ORDER BY ID"));
        q.open();
        for (; !q.eof(); q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(q.integer(0)).arg(q.integer(1)).arg(q.integer(2))
                       .arg(q.integer(3)).arg(q.integer(4)).arg(q.integer(5)).arg(q.text(6));
        // Keeps only the detail lines of rows(), which are the ones with a colon; the Items rows
        // are already there in fuller form.
        return out + rows().filter(QStringLiteral(":"));
    }
    QStringList records()
    {
        // LoadedState is printed beside State because the pair decides what a later save writes.
        // The last field is the title of the node the record points to, or "-", which reveals a
        // record left without its node or tied to the wrong one. %10 is a single two-digit marker
        // for QString.
        QStringList out;
        for (const TItemRecord &r : ws().state().items())
            out << QStringLiteral("%1 %2 %3 %4/%5 %6 %7 %8 %9 %10")
                       .arg(r.ID).arg(r.OwnerID).arg(r.LinkID).arg(r.State).arg(r.LoadedState).arg(r.Flags)
                       .arg(r.Mode).arg(r.Title).arg(r.HasPassword).arg(r.Node ? r.Node->record->Title : QStringLiteral("-"));
        return out;
    }
    // What the view shows: titles by level, expansion, selection and the current row.
    QString viewText(const QModelIndex &parent = {}, int level = 0)
    {
        // Walks the model depth first and includes the rows below collapsed nodes, so a row
        // wrongly added or lost is found even where the user would not see it.
        QString out;
        QTreeView *view = form->treeView();
        for (int row = 0; row < model().rowCount(parent); ++row) {
            const QModelIndex i = model().index(row, 0, parent);
            out += QString(level * 2, QLatin1Char(' ')) + i.data().toString();
            if (view->isExpanded(i))
                out += QStringLiteral(" +");
            if (view->selectionModel()->isSelected(i))
                out += QStringLiteral(" sel");
            if (view->currentIndex() == i)
                out += QStringLiteral(" cur");
            out += QLatin1Char('\n') + viewText(i, level + 1);
        }
        return out;
    }
    // The window around the tree: the page, the commands' state, the Insert key's owner.
    QString windowState()
    {
        // Each command contributes its enabled, visible and checked states and its shortcut, so a
        // failed add that had already passed on the Insert key would show here.
        QString out = QStringLiteral("page %1 %2 | %3 |").arg(int(ws().pageKind()))
                          .arg(ws().pageTable() ? ws().pageTable()->tableName() : QStringLiteral("-"))
                          .arg(form->windowTitle());
        for (QAction *a : {form->AddFolderAction, form->addItemAction(PageKind::Notes), form->addItemAction(PageKind::Contacts),
                           form->addItemAction(PageKind::Bookmarks), form->DeleteAction, form->RenameAction,
                           form->MoveUpAction, form->EmptyRecycleBinAction, form->AutosortAction})
            out += QStringLiteral(" %1:%2%3%4%5").arg(a->objectName()).arg(a->isEnabled()).arg(a->isVisible())
                       .arg(a->isChecked()).arg(a->shortcut().toString());
        return out + QStringLiteral(" | ") + listTexts().join(QLatin1Char(','));
    }
    // Runs through the event loop, as a menu command does: an error that escapes it is shown
    // to the user by the application.
    void runAsUser(const std::function<void()> &command)
    {
        // The command is queued and run by processEvents before this function returns, so
        // references captured by the caller are still valid when it runs.
        QMetaObject::invokeMethod(form.get(), command, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }
    bool anyTableEditing()
    {
        // A table left in edit or insert mode would post its buffer at the next navigation, which
        // is the kind of late write the test rules out.
        for (engine::Table *t : {&dm.ItemsTable, &dm.NotesTable, &dm.ContactsTable, &dm.LinksTable})
            if (t->isEditing())
                return true;
        return false;
    }
};

TEST_P(TreeCommandFailure, ChangesNothingAndLeavesNothingPending)
{
    const FailureCase &c = GetParam();
    // Every command has something to work on: an open folder with a note, two top-level items to
    // move together, and a filled folder in the bin. Ann must keep ID 4, because two of the
    // triggers fail on just that row.
    addItems({{1, 0, Folder, 1, 0, "F"}, {2, 1, Note, 0, 0, "a"}, {3, 0, Note, 0, 1, "Memo"},
              {4, 0, Contact, 0, 2, "Ann"}, {5, -1, Folder, 0, 0, "Old"}, {6, 5, Note, 0, 0, "old note"}});
    start();
    // Runs before the snapshots, so the selection it makes counts as part of the state to be kept.
    c.setup(*this);
    ASSERT_TRUE(prompts.messages.isEmpty());
    const QStringList fileBefore = fileRows();
    const QStringList recordsBefore = records();
    const QString treeBefore = tree();
    const QString viewBefore = viewText();
    const QString windowBefore = windowState();
    // Kept apart from fileBefore for the check after reopening. It leaves out State and Flags, so
    // only owners, kinds, titles and detail rows are compared once the file has been closed
    // normally.
    const QStringList linksBefore = rows();

    // The trigger comes after setup and the snapshots, so only the command meets it. In SQLite
    // raise(abort) undoes the failing statement alone; statements before it in the same
    // transaction stand until the command rolls them back.
    dm.Connection.execute(QString::fromLatin1(c.trigger));
    runAsUser([&] { c.run(*this); });

    ASSERT_EQ(prompts.messages.size(), 1) << "reported once";
    // Only the end is compared, since the text may have other words before the reason.
    EXPECT_TRUE(prompts.messages[0].text.endsWith(QStringLiteral("disk full"))) << prompts.messages[0].text.toStdString();
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(fileRows(), fileBefore);
    EXPECT_EQ(records(), recordsBefore);
    EXPECT_EQ(tree(), treeBefore);
    EXPECT_EQ(viewText(), viewBefore);
    EXPECT_EQ(windowState(), windowBefore);
    EXPECT_FALSE(anyTableEditing());

    // With the disk well again, moving on and closing write nothing of the failed change.
    dm.Connection.execute(QStringLiteral("drop trigger fail"));
    // Selecting another item and closing the file are the two moments when pending changes get
    // written. If the failed command had left something behind, it would reach the file here, and
    // now nothing would stop it.
    click(QStringLiteral("a"));
    form->session().CloseDatabase();
    form->session().OpenDatabase(QStringLiteral("Tree.mdb"));
    EXPECT_EQ(rows(), linksBefore);
    // Still the one message from the failed command: moving on, closing and reopening raised no
    // further error.
    EXPECT_EQ(prompts.messages.size(), 1);
}

void selectMemo(TreeCommandFailure &t) { t.click(QStringLiteral("Memo")); }

// Each case breaks a different step. With "old.ID = 4" the move of Memo (ID 3) succeeds and Ann's
// fails, so the first has to be undone too. When a note's detail row cannot be linked, both
// inserts have already gone through and only the closing update fails, so two new rows have to
// disappear.
const FailureCase failureCases[] = {
    {"MovingIntoTheBin", "create trigger fail before update on Items begin select raise(abort, 'disk full'); end",
     selectMemo, [](TreeCommandFailure &t) { t.window().DeleteAction->trigger(); }},
    {"MovingTwoIntoTheBinTheSecondFailing",
     "create trigger fail before update on Items when old.ID = 4 begin select raise(abort, 'disk full'); end",
     [](TreeCommandFailure &t) {
         t.click(QStringLiteral("Memo"));
         t.click(QStringLiteral("Ann"), QItemSelectionModel::Select);
     },
     [](TreeCommandFailure &t) { t.window().DeleteAction->trigger(); }},
    {"DeletingForGoodWhenADetailRowFails",
     "create trigger fail before delete on Notes begin select raise(abort, 'disk full'); end",
     [](TreeCommandFailure &t) { t.click(QStringLiteral("Old")); },
     [](TreeCommandFailure &t) { t.window().DeleteAction->trigger(); }},
    {"EmptyingTheBin", "create trigger fail before delete on Notes begin select raise(abort, 'disk full'); end",
     [](TreeCommandFailure &t) { t.click(QStringLiteral("Recycle Bin")); },
     [](TreeCommandFailure &t) { t.window().EmptyRecycleBinAction->trigger(); }},
    {"DroppingTwoTheSecondFailing",
     "create trigger fail before update on Items when old.ID = 4 begin select raise(abort, 'disk full'); end",
     selectMemo,
     [](TreeCommandFailure &t) {
         // As the view's drop handler runs it.
         guarded(t.window().treeView(), [&] {
             // Memo comes first so that its write succeeds before Ann's is refused.
             t.ws().drop({t.node(QStringLiteral("Memo")), t.node(QStringLiteral("Ann"))}, t.node(QStringLiteral("F")));
         });
     }},
    {"AddingAFolder", "create trigger fail before insert on Items begin select raise(abort, 'disk full'); end",
     [](TreeCommandFailure &t) { t.click(QStringLiteral("F")); },
     [](TreeCommandFailure &t) { t.window().AddFolderAction->trigger(); }},
    {"AddingANoteWhenItsDetailRowCannotBeLinked",
     "create trigger fail before update on Notes begin select raise(abort, 'disk full'); end",
     [](TreeCommandFailure &t) { t.click(QStringLiteral("F")); },
     [](TreeCommandFailure &t) { t.window().addItemAction(PageKind::Notes)->trigger(); }},
    {"AddingAContact", "create trigger fail before insert on Items begin select raise(abort, 'disk full'); end",
     selectMemo, [](TreeCommandFailure &t) { t.window().addItemAction(PageKind::Contacts)->trigger(); }},
    {"Renaming", "create trigger fail before update on Items begin select raise(abort, 'disk full'); end",
     selectMemo,
     [](TreeCommandFailure &t) {
         // Uses the model as the in-place editor does; the error then has to be reported without
         // the new title staying in the view.
         t.model().setData(t.model().indexOf(t.node(QStringLiteral("Memo"))), QStringLiteral("Renamed"), Qt::EditRole);
     }},
    {"SwitchingTheSortingOff", "create trigger fail before update on Items begin select raise(abort, 'disk full'); end",
     [](TreeCommandFailure &t) {
         // Sorting has to be on beforehand, because the command under test is the switch back,
         // which saves the states.
         t.window().AutosortAction->setChecked(true);
         t.click(QStringLiteral("Ann")); // a changed state for the save to write
     },
     [](TreeCommandFailure &t) { t.window().AutosortAction->trigger(); }},
};

// The case's name becomes part of the test's name, so it has to be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Commands, TreeCommandFailure, ::testing::ValuesIn(failureCases),
                         [](const auto &c) { return std::string(c.param.name); });


// The view is told row by row what changed: after each command it shows the nodes as they
// are (expansion, selection, current node), the model was never reset, and the keyboard stays
// in the tree, also after typing a title into the in-place editor.
TEST_F(TreeEditing, AfterEachCommandTheViewShowsTheNodesAndTheTreeKeepsTheFocus)
{
    addItems({{1, 0, Folder, 1, 0, "F"}, {2, 1, Note, 0, 0, "a"}, {3, 1, Note, 0, 1, "b"},
              {4, 0, Folder, 0, 1, "G"}, {5, 4, Note, 0, 0, "g"}, {6, 0, Note, 0, 2, "c"},
              {7, 0, Note, 0, 3, "d"}});
    start();
    // Switched on before the reset counter exists, so this rebuild is not counted.
    form->AutosortAction->setChecked(true);
    TItemTreeView *view = form->treeView();
    form->activateWindow();
    // Keyboard focus is reported only for an active window; without the wait the focus checks
    // would depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    click(QStringLiteral("a"));
    view->setFocus();
    QSignalSpy reset(view->model(), &QAbstractItemModel::modelReset);
    // Collects complaints about the model's row notifications during all the steps; the list is
    // compared with an empty one at the end.
    WatchedModel watched(view->model());
    // Run after each command: compares what the view shows with the nodes and makes sure the
    // keyboard is still in the tree, not in a closed editor or another widget.
    auto check = [&](const char *step) {
        EXPECT_EQ(viewDiffersFromNodes(*view, ws()), QString()) << step << "\n" << tree().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), view) << step;
    };
    // Types a title into the editor that is open and confirms it.
    auto type = [&](const char *title) {
        // The editor is found as the widget that has the focus. If that is still the view, no
        // editor opened, and the keys would go to the tree instead.
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, view) << "no editor took the keyboard";
        // Selects the old title so that the typed one replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QString::fromLatin1(title));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits and closes queued
    };

    // F2 edits the current node "a", which becomes "zulu".
    QTest::keyClick(view, Qt::Key_F2);
    type("zulu"); // sorted after b: the row moves while the editor closes
    // Titles sort without regard to case, and folders get no precedence: c and d come before F and
    // G. Inside F the renamed note now follows b and is still current.
    EXPECT_EQ(tree(), QStringLiteral("Recycle Bin [bin]\nTree [root] +\n  c [note]\n  d [note]\n  F [folder] +\n"
                                     "    b [note]\n    zulu [note] *\n  G [folder]\n    g [note]\n"));
    check("rename");

    click(QStringLiteral("G"));
    // Adding opens the editor on the new node by itself, so the title can be typed at once.
    form->addItemAction(PageKind::Notes)->trigger();
    type("alpha");
    EXPECT_EQ(node(QStringLiteral("alpha"))->parent, node(QStringLiteral("G")));
    EXPECT_TRUE(node(QStringLiteral("G"))->expanded);
    check("add");

    form->AutosortAction->setChecked(false);
    // Switching the sorting off rebuilds the tree; what has been counted up to here is the
    // allowance, and the commands below must add nothing to it.
    const int resetsBySorting = reset.count();
    click(QStringLiteral("c"));
    TreeNode *c = node(QStringLiteral("c"));
    const int at = c->indexInParent();
    // The position depends on the order left by switching the sorting off, so it is read, not
    // assumed. c needs a row above and two below, so that one move up and two down never meet an
    // end and finish one place lower.
    ASSERT_TRUE(at > 0 && at + 2 < int(c->parent->children.size())) << tree().toStdString();
    form->MoveUpAction->trigger();
    EXPECT_EQ(c->indexInParent(), at - 1);
    check("move up");
    form->MoveDownAction->trigger();
    form->MoveDownAction->trigger();
    EXPECT_EQ(c->indexInParent(), at + 1);
    check("move down");

    ws().drop({node(QStringLiteral("d"))}, node(QStringLiteral("F")));
    check("drop");
    click(QStringLiteral("zulu"));
    // The two nodes have different parents, one inside F and one at the top level, so rows leave
    // two places of the view in one command.
    click(QStringLiteral("G"), QItemSelectionModel::Select);
    form->DeleteAction->trigger();
    check("delete into the bin");
    // G is in the bin by now, so the same command removes it and its notes for good.
    click(QStringLiteral("G"));
    form->DeleteAction->trigger();
    check("delete for good");
    form->EmptyRecycleBinAction->trigger();
    check("empty the bin");
    // b lies inside F, so collapsing hides the current node and the view has to follow the
    // selection to the root.
    click(QStringLiteral("b"));
    form->CollapseAllAction->trigger();
    check("collapse all");
    form->ExpandAllAction->trigger();
    check("expand all");
    EXPECT_EQ(reset.count(), resetsBySorting) << "only switching the sorting rebuilt the tree";
    EXPECT_EQ(watched.complaints, QStringList());
}

} // namespace
