// The favorites commands of the main window: offered while the setting names a folder, the
// import growing the tree in place, and a failed write leaving file, tree and view as they were.
#include "appfixture.h"
#include "treeviewcheck.h"
#include "app/ui/optionsform.h"
#include "tree/treetext.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Puts a small favorites folder into the test's home: one link at the top and one inside Tools. An
// import therefore stores three items, the folder Tools and the two bookmarks. The database waits
// for start(), because the setting that names the folder is written along with it.
class FavoritesWindow : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        favorites = home.filePath(QStringLiteral("Favorites"));
        writeFile(favorites + QStringLiteral("/Qt.url"), "[InternetShortcut]\r\nURL=https://www.qt.io/\r\n");
        writeFile(favorites + QStringLiteral("/Tools/Compiler.url"), "[InternetShortcut]\nURL=https://gcc.gnu.org/");
    }
    // The setting goes in before showForm(), so the window starts with it. An empty folder writes
    // the key with no value. The loops below drop the window and remove the file before the next
    // call, so a round begins with an empty database.
    void start(const QString &folder)
    {
        path = createActiveDatabase(QStringLiteral("Links.mdb"),
                                    "[Options]\nFavoritesFolder=" + folder.toUtf8() + "\n");
        showForm();
    }
    QString tree() const
    {
        return treeAsText(form->workspace().state().tree(), form->workspace().state().tree().current());
    }
    // Counts in the database file itself, so a node that is merely shown in the tree does not pass
    // for a stored one.
    int storedItems() { return storedValue(path, QStringLiteral("SELECT count(*) FROM Items")).toInt(); }

    QString favorites;
    QString path;
};

TEST_F(FavoritesWindow, TheCommandsAreOfferedOnlyWhileTheSettingNamesAFolder)
{
    for (const bool named : {false, true}) {
        start(named ? favorites : QString());
        // Stands in for opening the menu: the commands are checked in the state they have once the
        // menu is about to show.
        emit form->FileMenu->aboutToShow();
        for (QAction *a : {form->ImportIEBookmarksAction, form->ExportIEBookmarksAction, form->SyncBookmarksAction}) {
            EXPECT_EQ(a->isVisible(), named) << a->objectName().toStdString();
            EXPECT_EQ(a->isEnabled(), named) << a->objectName().toStdString();
        }
        EXPECT_EQ(form->ImportBookmarksMenu->menuAction()->isVisible(), named);
        // The Export menu stays: it holds the vCard export too.
        EXPECT_TRUE(form->ExportMenu->menuAction()->isVisible());
        EXPECT_EQ(form->ImportIEBookmarksAction->text(), QStringLiteral("Import Bookmarks from Internet Explorer"));
        // Without a folder the command does nothing at all.
        form->ImportIEBookmarksAction->trigger();
        // Three is Tools, Qt and Compiler; without a folder the trigger above must have stored
        // nothing.
        EXPECT_EQ(storedItems(), named ? 3 : 0);
        form.reset();
        QFile::remove(path);
    }
}

TEST_F(FavoritesWindow, ImportGrowsTheTreeInPlaceAndKeepsTheSelection)
{
    start(favorites);
    WatchedModel watched(form->treeView()->model());
    // The spy and the watched model are set up before the import, so they see the changes while
    // they happen and not just the final tree.
    QSignalSpy rebuilt(&form->workspace().events(), &TreeEvents::treeAboutToChange);
    // Kept as a pointer: the check below asks for the very same node, not for one with an equal
    // title.
    TreeNode *selected = form->workspace().state().tree().current();

    form->ImportIEBookmarksAction->trigger();

    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(storedItems(), 3);
    EXPECT_EQ(rebuilt.count(), 0) << "the tree is not reloaded";
    EXPECT_EQ(form->workspace().state().tree().current(), selected);
    EXPECT_TRUE(viewDiffersFromNodes(*form->treeView(), form->workspace()).isEmpty())
        << viewDiffersFromNodes(*form->treeView(), form->workspace()).toStdString();
    EXPECT_TRUE(watched.complaints.isEmpty()) << watched.complaints.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(tree().contains(QStringLiteral("    Compiler [bookmark]\n"))) << tree().toStdString();

    // Synchronising then writes the tree's bookmarks back: the folder has them all already.
    const QString before = tree();
    form->SyncBookmarksAction->trigger();
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(tree(), before);
    // Compared byte for byte with its CRLF line ends, so a file rewritten with other line ends
    // would fail here.
    EXPECT_EQ(readFile(favorites + QStringLiteral("/Qt.url")), QByteArray("[InternetShortcut]\r\nURL=https://www.qt.io/\r\n"));
}

TEST_F(FavoritesWindow, AFailedImportLeavesFileTreeAndViewAsTheyWere)
{
    // Writing fails at a row of Links, then at the commit. Both times Items must be empty as well,
    // though the failure is set on Links.
    for (const FailAt at : {FailAt::Row, FailAt::Commit}) {
        start(favorites);
        failUpdatesOf(QStringLiteral("Links"), at);
        const QString before = tree();
        prompts.messages.clear();

        form->ImportIEBookmarksAction->trigger();

        // The next line reads the first message, so an empty list has to stop the test here.
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages.front().text.contains(failureText(at))) << prompts.messages.front().text.toStdString();
        EXPECT_EQ(storedItems(), 0);
        EXPECT_EQ(storedValue(path, QStringLiteral("SELECT count(*) FROM Links")).toInt(), 0);
        EXPECT_EQ(tree(), before);
        EXPECT_TRUE(viewDiffersFromNodes(*form->treeView(), form->workspace()).isEmpty());
        EXPECT_FALSE(dm.LinksTable.isEditing());

        // The retry uses the same window, so anything the failed attempt left behind would get in
        // its way.
        stopFailing(at);
        form->ImportIEBookmarksAction->trigger();
        EXPECT_EQ(storedItems(), 3) << "the same import goes through once writing works";
        form.reset();
        QFile::remove(path);
    }
}

TEST_F(FavoritesWindow, OptionsStoreTheFolder)
{
    start(QString());
    auto *options = form->tool<TOptionsForm>(QStringLiteral("OptionsAction"));
    ASSERT_NE(options, nullptr);
    // The handlers are called directly, so the dialog's own loop does not run.
    options->FormShow();
    EXPECT_TRUE(options->FavoritesFolderEdit->text().isEmpty());
    options->FavoritesFolderEdit->setText(favorites);
    options->OKButtonClick();
    EXPECT_EQ(form->settings().favoritesFolder, favorites);
    // Read from the settings file too, since the line before sees just the copy in memory.
    EXPECT_EQ(settingsNow().readString(QStringLiteral("Options"), QStringLiteral("FavoritesFolder")), favorites);
    // The same window now offers the command, with no restart after the setting changed.
    emit form->FileMenu->aboutToShow();
    EXPECT_TRUE(form->ImportIEBookmarksAction->isVisible());
}

} // namespace
