// The database manager as the user meets it from the File menu: the open database is put away
// while the list is edited; OK stores the list and opens the chosen entry, Cancel stores nothing
// and opens the same database again; New makes an empty file, Add lists an existing one, Delete
// drops an entry and never its file.
#include "app/ui/databasemanagerform.h"
#include "app/ui/mainform.h"
#include "appfixture.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "storage/datamodule.h"
#include "storage/session.h"
#include "testsupport.h"
#include "tree/workspace.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

class DatabaseManagerTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        alpha = home.userFolder() + QStringLiteral("alpha.mdb");
        beta = home.userFolder() + QStringLiteral("beta.mdb");
        makeWithFolder(alpha, "Alpha's folder");
        makeWithFolder(beta, "Beta's folder");
        writeSettings("[Options]\nShowTipsOnStartup=0\n[Databases]\nDatabaseCount=2\nDatabase0=alpha.mdb\n"
                      "Database1=beta.mdb\nActiveDatabase=0\n");
    }
    static void makeWithFolder(const QString &path, const char *title)
    {
        TDM().CreateDatabase(path);
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 32768, 0, 0, ?, '', 0)"),
                  {QString::fromUtf8(title)});
        c.close();
    }
    TDatabaseManagerForm &manager() const { return *form->databaseManagerForm(); }
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < manager().ListView->topLevelItemCount(); ++i)
            texts << manager().ListView->topLevelItem(i)->text(0);
        return texts;
    }
    QString selectedRow() const
    {
        const QList<QTreeWidgetItem *> selected = manager().ListView->selectedItems();
        return selected.isEmpty() ? QString() : selected.front()->text(0);
    }
    void selectRow(int index) const
    {
        manager().ListView->setCurrentItem(manager().ListView->topLevelItem(index));
    }
    bool treeShows(const QString &title) const
    {
        bool found = false;
        form->workspace().state().tree().forEach([&](TreeNode *n) { found = found || n->record->Title == title; });
        return found;
    }
    // Runs the manager from the menu; act() works in it while it is open and says OK or Cancel.
    void runManager(const std::function<bool()> &act)
    {
        bool ran = false;
        prompts.onDialog = [&](const QString &name) {
            EXPECT_EQ(name, QStringLiteral("DatabaseManagerForm"));
            ran = true;
            return act();
        };
        form->DatabaseManagerAction->trigger();
        prompts.onDialog = nullptr;
        EXPECT_TRUE(ran);
    }

    QString alpha, beta;
};

TEST_F(DatabaseManagerTest, OKOpensTheChosenDatabaseAndStoresTheList)
{
    showForm();
    ASSERT_TRUE(form->DatabaseManagerAction->isEnabled());
    ASSERT_TRUE(treeShows(QStringLiteral("Alpha's folder")));
    runManager([&] {
        // The database is put away meanwhile: its lock is free, so another program may take it.
        EXPECT_FALSE(form->session().DatabaseOpen());
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("alpha.mdb"), QStringLiteral("beta.mdb")}));
        EXPECT_EQ(selectedRow(), QStringLiteral("alpha.mdb"));
        EXPECT_TRUE(manager().ListView->topLevelItem(1)->text(1).endsWith(QLatin1String(" Kb")));
        selectRow(1);
        return true;
    });
    ASSERT_TRUE(form->session().DatabaseOpen());
    EXPECT_EQ(form->session().openFilePath(), beta);
    EXPECT_EQ(form->session().ActiveDatabasePath, QStringLiteral("beta.mdb"));
    EXPECT_TRUE(treeShows(QStringLiteral("Beta's folder")));
    EXPECT_FALSE(treeShows(QStringLiteral("Alpha's folder")));
    const IniFile stored = settingsNow();
    EXPECT_EQ(stored.readInteger(QStringLiteral("Databases"), QStringLiteral("ActiveDatabase")), 1);
    EXPECT_EQ(stored.readInteger(QStringLiteral("Databases"), QStringLiteral("DatabaseCount")), 2);
    EXPECT_EQ(form->databaseList().activePath(), QStringLiteral("beta.mdb"));
}

TEST_F(DatabaseManagerTest, CancelOpensTheSameDatabaseAgainAndStoresNothing)
{
    showForm();
    const QByteArray before = settingsBytes();
    const QString other = home.filePath(QStringLiteral("elsewhere.mdb"));
    TDM().CreateDatabase(other);
    runManager([&] {
        prompts.chooseFile(other);
        manager().AddDatabaseAction->trigger();
        EXPECT_EQ(selectedRow(), other);
        manager().DeleteDatabaseAction->trigger(); // the added entry's row goes again
        EXPECT_TRUE(QFile::exists(other)) << "an entry's file is never deleted";
        return false;
    });
    ASSERT_TRUE(form->session().DatabaseOpen());
    EXPECT_EQ(form->session().openFilePath(), alpha);
    EXPECT_TRUE(treeShows(QStringLiteral("Alpha's folder")));
    EXPECT_EQ(settingsBytes(), before);
    // The entry added stays in the program's list until it ends; the deleted row comes back.
    runManager([&] {
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("alpha.mdb"), QStringLiteral("beta.mdb"), other}));
        return false;
    });
    EXPECT_EQ(settingsBytes(), before);
}

TEST_F(DatabaseManagerTest, NewMakesAnEmptyDatabaseThatOpensWithoutUpgrade)
{
    showForm();
    const QString diary = home.userFolder() + QStringLiteral("diary.mdb");
    runManager([&] {
        // Typed without an extension, in the per-user folder: listed by its bare name.
        prompts.chooseFile(home.userFolder() + QStringLiteral("diary"));
        manager().NewDatabaseAction->trigger();
        EXPECT_TRUE(QFile::exists(diary));
        EXPECT_EQ(rows().last(), QStringLiteral("diary.mdb"));
        EXPECT_EQ(selectedRow(), QStringLiteral("diary.mdb"));
        EXPECT_EQ(manager().ListView->topLevelItem(2)->text(1),
                  QString::number(QFileInfo(diary).size() / 1024) + QStringLiteral(" Kb"));
        // Made again after its file went: the same row, selected, no second one.
        EXPECT_TRUE(QFile::remove(diary));
        selectRow(0);
        prompts.chooseFile(diary);
        manager().NewDatabaseAction->trigger();
        EXPECT_TRUE(QFile::exists(diary));
        EXPECT_EQ(rows().size(), 3);
        EXPECT_EQ(selectedRow(), QStringLiteral("diary.mdb"));
        // A file that exists is not made over: the message, and the list as it was.
        prompts.chooseFile(beta);
        manager().NewDatabaseAction->trigger();
        EXPECT_EQ(rows().size(), 3);
        EXPECT_FALSE(prompts.messages.isEmpty());
        // Cancelled: nothing changes.
        manager().NewDatabaseAction->trigger();
        EXPECT_EQ(rows().size(), 3);
        return true;
    });
    ASSERT_TRUE(form->session().DatabaseOpen());
    EXPECT_EQ(form->session().openFilePath(), diary);
    EXPECT_FALSE(treeShows(QStringLiteral("Alpha's folder")));
    const IniFile stored = settingsNow();
    EXPECT_EQ(stored.readString(QStringLiteral("Databases"), QStringLiteral("Database2")), QStringLiteral("diary.mdb"));
    EXPECT_EQ(stored.readInteger(QStringLiteral("Databases"), QStringLiteral("ActiveDatabase")), 2);
}

TEST_F(DatabaseManagerTest, AFileThatCannotBeMadeIsReportedAndLeavesTheListAndNoFile)
{
    showForm();
    const QString locked = home.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    const bool writable = QFileInfo(locked).isWritable(); // as root the folder stays writable
    runManager([&] {
        prompts.chooseFile(home.filePath(QStringLiteral("missing/folder/new.mdb")));
        manager().NewDatabaseAction->trigger();
        EXPECT_EQ(rows().size(), 2);
        EXPECT_EQ(prompts.messages.size(), 1);
        if (!writable) {
            prompts.chooseFile(locked + QStringLiteral("/new.mdb"));
            manager().NewDatabaseAction->trigger();
            EXPECT_EQ(rows().size(), 2);
            EXPECT_EQ(prompts.messages.size(), 2);
            EXPECT_FALSE(QFile::exists(locked + QStringLiteral("/new.mdb")));
        }
        return false;
    });
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(form->session().openFilePath(), alpha);
}

TEST_F(DatabaseManagerTest, AddListsAnExistingFileOnceAndIgnoresAMissingOne)
{
    showForm();
    runManager([&] {
        prompts.chooseFile(beta); // already listed, by its bare name
        manager().AddDatabaseAction->trigger();
        EXPECT_EQ(rows().size(), 2);
        EXPECT_EQ(selectedRow(), QStringLiteral("beta.mdb"));
        prompts.chooseFile(home.filePath(QStringLiteral("nowhere.mdb")));
        manager().AddDatabaseAction->trigger();
        EXPECT_EQ(rows().size(), 2);
        EXPECT_TRUE(prompts.messages.isEmpty());
        return false;
    });
}

TEST_F(DatabaseManagerTest, DeletingEntriesChoosesTheFirstOrNone)
{
    showForm();
    // The active entry removed and none selected: OK opens the first entry.
    runManager([&] {
        selectRow(0);
        manager().DeleteDatabaseAction->trigger();
        EXPECT_TRUE(selectedRow().isEmpty());
        return true;
    });
    EXPECT_EQ(form->session().openFilePath(), beta);
    EXPECT_EQ(settingsNow().readInteger(QStringLiteral("Databases"), QStringLiteral("DatabaseCount")), 1);
    EXPECT_TRUE(QFile::exists(alpha));
    // Every entry removed: OK leaves no database open.
    runManager([&] {
        selectRow(0);
        manager().DeleteDatabaseAction->trigger();
        EXPECT_TRUE(rows().isEmpty());
        return true;
    });
    EXPECT_FALSE(form->session().DatabaseOpen());
    EXPECT_EQ(settingsNow().readInteger(QStringLiteral("Databases"), QStringLiteral("DatabaseCount")), 0);
    EXPECT_FALSE(treeShows(QStringLiteral("Beta's folder")));
}

TEST_F(DatabaseManagerTest, AListedFileThatIsGoneShowsNoSizeAndIsReportedWhenChosen)
{
    ASSERT_TRUE(QFile::remove(beta));
    showForm();
    runManager([&] {
        EXPECT_EQ(manager().ListView->topLevelItem(1)->text(1), QStringLiteral("0 Kb"));
        selectRow(1);
        return true;
    });
    EXPECT_FALSE(form->session().DatabaseOpen());
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_TRUE(prompts.messages.last().text.startsWith(QStringLiteral("Cannot connect to"))) << prompts.messages.last().text.toStdString();
}

} // namespace
