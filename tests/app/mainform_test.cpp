/*
 * Runs the main window against a temporary home folder and checks what it reads from the settings,
 * which database it opens when shown, and what it writes back at the end. The usual path is to put
 * settings or database files in place, build the form with makeForm(), show it, then look at the
 * form, its session, the recorded prompts or the file on disk. That order matters, since the form
 * takes its settings while being built and opens its database on show(). Two tests without a
 * window check the sample database that prepareFirstStart() makes.
 */
#include "app/firststart.h"
#include "app/ui/aboutform.h"
#include "app/ui/application.h"
#include "appfixture.h"
#include "app/ui/mainform.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/scopedinstall.h"
#include "core/stoprequest.h"
#include "core/scriptedprompts.h"
#include "storage/datamodule.h"
#include "testsupport.h"
#include "tree/treetext.h"
#include "tree/ui/itemtreeview.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

using namespace kp;
using namespace kp::test;

namespace {

using MainFormTest = AppTest;

TEST_F(MainFormTest, WithoutSettingsTheWindowTakesItsDefaults)
{
    // The form is built but not shown, so starting() is still true. The 1 ms interval lets the
    // first tick come as soon as the event loop runs; that tick then sets the longer interval.
    makeForm();
    EXPECT_EQ(form->pos(), QPoint(10, 10));
    EXPECT_EQ(form->size(), QSize(600, 450));
    EXPECT_FALSE(form->isMaximized());
    EXPECT_TRUE(form->AutosortAction->isChecked());
    EXPECT_TRUE(form->settings().minimizeToTray);
    EXPECT_TRUE(form->settings().showTipsOnStartup);
    EXPECT_EQ(form->settings().remindBirthday, 2);
    EXPECT_EQ(form->settings().theme, QStringLiteral("Default"));
    EXPECT_TRUE(form->starting());
    EXPECT_EQ(form->timer()->interval(), 1);
    EXPECT_TRUE(form->timer()->isActive());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Korvel Pad"));
}

TEST_F(MainFormTest, PlacementComesFromTheSettingsAndIsWrittenAtExit)
{
    // Section and key names differ in case from those used for reading below, so the lookup has to
    // ignore case: TOP=30 under [mainform] must still give a top of 30.
    writeSettings("[mainform]\nleft=40\nTOP=30\nWidth=700\nHeight=500\nTreeViewWidth=220\n"
                  "[General]\nAutosort=0\n");
    makeForm();
    EXPECT_EQ(form->pos(), QPoint(40, 30));
    EXPECT_EQ(form->size(), QSize(700, 500));
    EXPECT_FALSE(form->AutosortAction->isChecked());
    form->show();
    EXPECT_EQ(form->treeWidth(), 220);
    form->move(50, 60);
    form->resize(640, 480);
    form.reset();
    // The file is read after the form is destroyed and must hold the moved and resized values, not
    // those the form started with.
    const IniFile ini = settingsNow();
    EXPECT_EQ(ini.readInteger(QStringLiteral("MainForm"), QStringLiteral("Left")), 50);
    EXPECT_EQ(ini.readInteger(QStringLiteral("MainForm"), QStringLiteral("Top")), 60);
    EXPECT_EQ(ini.readInteger(QStringLiteral("MainForm"), QStringLiteral("Width")), 640);
    EXPECT_EQ(ini.readInteger(QStringLiteral("MainForm"), QStringLiteral("Height")), 480);
    EXPECT_EQ(ini.readString(QStringLiteral("MainForm"), QStringLiteral("Maximized")), QStringLiteral("0"));
    EXPECT_TRUE(ini.contains(QStringLiteral("MainForm"), QStringLiteral("TreeViewWidth")));
    EXPECT_EQ(ini.readString(QStringLiteral("General"), QStringLiteral("Autosort")), QStringLiteral("0"));
    EXPECT_EQ(ini.readString(QStringLiteral("General"), QStringLiteral("Mode")), QStringLiteral("0"));
}

TEST_F(MainFormTest, ClosingMaximisedKeepsTheNormalBoundsAndWritesMaximized)
{
    writeSettings("[MainForm]\nLeft=15\nTop=25\nWidth=610\nHeight=460\n");
    makeForm();
    // The bounds saved must be those the window goes back to, so Left stays 15 and Width 610. With
    // the maximised size stored instead, restoring the window after the next start would not
    // shrink it.
    form->showMaximized();
    form->close();
    form.reset();
    const IniFile ini = settingsNow();
    EXPECT_EQ(ini.readInteger(QStringLiteral("MainForm"), QStringLiteral("Left")), 15);
    EXPECT_EQ(ini.readInteger(QStringLiteral("MainForm"), QStringLiteral("Width")), 610);
    EXPECT_EQ(ini.readString(QStringLiteral("MainForm"), QStringLiteral("Maximized")), QStringLiteral("1"));

    makeForm();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized) << "the next start opens maximised";
}

TEST_F(MainFormTest, TheCloseButtonMinimisesWithXMinimizeButExitEnds)
{
    writeSettings("[Options]\nXMinimize=1\nMinimizeToTray=0\n");
    makeForm();
    form->show();
    // QWidget::close() returns false when the close event is refused, which is how XMinimize keeps
    // the window alive. ExitAction below gets past the same setting.
    EXPECT_FALSE(form->close()) << "the close button only minimises";
    EXPECT_TRUE(form->isMinimized());
    EXPECT_FALSE(form->exitRequested());

    form->ExitAction->trigger();
    EXPECT_TRUE(form->exitRequested());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, WithoutXMinimizeClosingClosesTheDatabase)
{
    // The temporary TDM ends with this statement, before the form opens the file. Without
    // settings, sample.mdb in the user folder is the database the form looks for.
    TDM().CreateDatabase(home.userFolder() + QStringLiteral("sample.mdb"));
    makeForm();
    form->show();
    ASSERT_TRUE(form->session().DatabaseOpen());
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->session().DatabaseOpen());
}

TEST_F(MainFormTest, TheLanguageMenuListsLanguageFilesByName)
{
    // Empty files are enough to be listed, as the entries are file names without .lng. The ending
    // of readme.txt keeps it out.
    for (const char *name : {"Deutsch.lng", "Russian.lng", "readme.txt"}) {
        QFile f(dataDir + QStringLiteral("/Languages/") + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    makeForm();
    QStringList entries;
    for (QAction *a : form->languageMenu()->actions())
        entries << a->text();
    ASSERT_FALSE(entries.isEmpty());
    // English has a fixed place and is taken off first. The rest is sorted here, so the order in
    // which the folder was read doesn't matter.
    EXPECT_EQ(entries.takeFirst(), QStringLiteral("English")) << "the designed texts, first";
    entries.sort();
    EXPECT_EQ(entries, QStringList({"Deutsch", "Russian"}));
}

TEST_F(MainFormTest, FirstShowOpensTheActiveDatabaseAndLoadsItsTree)
{
    createSampleDatabase(home.userFolder() + QStringLiteral("sample.mdb"));
    const QString other = home.filePath(QStringLiteral("Work.mdb"));
    TDM().CreateDatabase(other);
    // Entries count from 0, so ActiveDatabase=1 picks Database1. The sample exists too, so a wrong
    // choice would open without an error and show up in ActiveDatabasePath.
    writeSettings("[Databases]\nDatabaseCount=2\nDatabase0=sample.mdb\nDatabase1=" + other.toUtf8()
                  + "\nActiveDatabase=1\n");
    makeForm();
    form->show();
    EXPECT_FALSE(form->starting());
    ASSERT_TRUE(form->session().DatabaseOpen());
    EXPECT_EQ(form->session().ActiveDatabasePath, other);
    EXPECT_EQ(treeAsText(form->workspace().state().tree(), form->workspace().state().tree().current()),
              QStringLiteral("Work [root]\nRecycle Bin [bin]\n"));
    // The view shows the same nodes.
    QAbstractItemModel *model = form->treeView()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Work"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Recycle Bin"));
    EXPECT_FALSE(form->treeView()->isExpanded(model->index(0, 0))) << "an empty file shows its root shut";
    EXPECT_TRUE(form->addItemAction(PageKind::Bookmarks)->isVisible()); // bookmarks have their page
    EXPECT_FALSE(form->ExportMenu->menuAction()->isVisible());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(MainFormTest, ViewChangesReachTheStoredStateAtClose)
{
    createSampleDatabase(home.userFolder() + QStringLiteral("sample.mdb"));
    makeForm();
    form->show();
    ASSERT_TRUE(form->session().DatabaseOpen());
    QTreeView *view = form->treeView();
    QAbstractItemModel *model = view->model();
    // Sorted by title at the top level too: "Recycle Bin" comes before "sample".
    ASSERT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Recycle Bin"));
    const QModelIndex root = model->index(1, 0);
    const QModelIndex folder = model->index(0, 0, root);
    ASSERT_EQ(folder.data().toString(), QStringLiteral("Getting started"));
    // Both changes are made on the view, so they have to travel from there into the tree's state,
    // and at close into the State field of the item.
    view->collapse(folder);
    view->selectionModel()->setCurrentIndex(folder, QItemSelectionModel::ClearAndSelect);
    form->close();

    // A second data module reads the file afresh, so the values come from disk and not from the
    // form's tables.
    TDM dm2;
    dm2.Connection.setConnectionString(connectionStringFor(home.userFolder() + QStringLiteral("sample.mdb")));
    dm2.Connection.open();
    dm2.ItemsTable.open();
    ASSERT_TRUE(dm2.ItemsTable.locate(1));
    EXPECT_EQ(dm2.ItemsTable.text(QStringLiteral("Title")), QStringLiteral("Getting started"));
    EXPECT_EQ(dm2.ItemsTable.integer(QStringLiteral("State")), 2) << "selected, collapsed";
    dm2.Connection.close();
}

TEST_F(MainFormTest, AnActiveIndexNamingNoEntryOpensNothing)
{
    // With one entry, 0 is the sole valid index. An index of 3 is passed over in silence: no
    // message, no database and no nodes in the tree.
    writeSettings("[Databases]\nDatabaseCount=1\nDatabase0=sample.mdb\nActiveDatabase=3\n");
    makeForm();
    form->show();
    EXPECT_FALSE(form->session().DatabaseOpen());
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(form->workspace().state().tree().topLevel().size(), 0u);
}

TEST_F(MainFormTest, AMissingActiveDatabaseIsReportedAndTheProgramGoesOn)
{
    makeForm();
    form->show();
    EXPECT_FALSE(form->session().DatabaseOpen());
    ASSERT_EQ(prompts.messages.size(), 1);
    // A single arg() fills both %1 marks. The file name follows the first one directly, so
    // userFolder() has to end in a separator.
    EXPECT_EQ(prompts.messages[0].text,
              QStringLiteral("Cannot connect to \"%1sample.mdb\": there is no such file.\n"
                             "A database named without a folder is looked for in \"%1\" (one named on "
                             "the command line, in the current folder first).")
                  .arg(home.userFolder()));
    EXPECT_FALSE(form->starting());
}

TEST_F(MainFormTest, TheEmptyLanguageSettingIsWrittenBackAndStaysEnglish)
{
    makeForm();
    form->show();
    const IniFile ini = settingsNow();
    EXPECT_TRUE(ini.contains(QStringLiteral("General"), QStringLiteral("Language")));
    // The fallback x would come back if the key were missing, so an empty result means the key is
    // stored with an empty value.
    EXPECT_EQ(ini.readString(QStringLiteral("General"), QStringLiteral("Language"), QStringLiteral("x")), QString());
    EXPECT_EQ(form->texts().error(), QStringLiteral("Error"));
}

TEST_F(MainFormTest, TheFirstTimerTickSetsOneMinuteWithOrWithoutADatabase)
{
    makeForm();
    form->show(); // no database: the sample is missing; the first tick only counts
    // qWaitFor() runs the event loop for up to 2000 ms, time enough for the 1 ms timer to fire.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->timer()->interval() == 60000; }, 2000));
    form.reset();
    TDM().CreateDatabase(home.userFolder() + QStringLiteral("sample.mdb"));
    makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->timer()->interval() == 60000; }, 2000));
}

TEST_F(MainFormTest, AboutShowsVersionAndBuild)
{
    makeForm();
    EXPECT_EQ(form->versionTexts().version, QStringLiteral("2.1"));
    EXPECT_EQ(form->versionTexts().build, QStringLiteral("57"));
    form->toolAction(QStringLiteral("AboutAction"))->trigger();
    EXPECT_EQ(prompts.dialogs, QStringList({"AboutForm"}));
    EXPECT_EQ(form->tool<TAboutForm>(QStringLiteral("AboutAction"))->versionLine(), QStringLiteral("Version 2.1 (Build 57)"));
}

TEST(FirstStart, MakesTheUserFolderWithAWorkingSampleOnce)
{
    TempHome home;
    EXPECT_FALSE(QDir(paths::userFolder()).exists());
    EXPECT_TRUE(prepareFirstStart());
    const QString sample = paths::userFolder() + QStringLiteral("sample.mdb");
    ASSERT_TRUE(QFile::exists(sample));
    const FileState made = fileState(sample);
    EXPECT_FALSE(prepareFirstStart()) << "an existing sample is left alone";
    EXPECT_EQ(fileState(sample), made);

    TDM dm;
    InterfaceTexts texts;
    TreeWorkspace ws(dm, texts);
    DatabaseSession session(dm, texts);
    // The workspace is given the session before OpenDatabase(), because opening is what fills its
    // tree.
    ws.setSession(&session);
    // With autosort on, Recycle Bin would be placed before sample, and the text below would not
    // match.
    ws.state().setAutosort(false);
    session.OpenDatabase(QStringLiteral("sample.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    EXPECT_EQ(treeAsText(ws.state().tree(), ws.state().tree().current()),
              QStringLiteral("sample [root] +\n  Getting started [folder] +\n"
                             "    Welcome to Korvel Pad [note] *\n    Jane Example [contact]\n"
                             "    Qt documentation [bookmark]\nRecycle Bin [bin]\n"));
    // Every item's detail row names it back.
    for (const TItemRecord &r : ws.state().items()) {
        // The mode picks the detail table. Items of another mode, such as the folder, have no
        // detail row here and are skipped through nullptr.
        engine::Table *detail = r.Mode == mode::Note      ? &dm.NotesTable
                                : r.Mode == mode::Contact ? &dm.ContactsTable
                                : r.Mode == mode::Bookmark ? &dm.LinksTable
                                                           : nullptr;
        if (!detail)
            continue;
        // The link is followed both ways: LinkID leads from the item to its detail row, and
        // OwnerID must lead back to the same item.
        ASSERT_TRUE(detail->locate(r.LinkID)) << r.Title.toStdString();
        EXPECT_EQ(detail->integer(QStringLiteral("OwnerID")), r.ID);
    }
    ASSERT_TRUE(dm.NotesTable.locate(ws.state().items()[1].LinkID));
    EXPECT_TRUE(dm.NotesTable.blob(QStringLiteral("Memo")).contains("Recycle Bin"));
    session.CloseDatabase();
}

TEST(FirstStart, IsDecidedByTheDatabaseFileNotByTheFolder)
{
    TempHome home;
    const QString folder = home.userFolder(); // made, and empty
    const QString sample = folder + QStringLiteral("sample.mdb");
    // What a start killed in the middle left before: an empty sample.mdb, and the pieces of one
    // being made by a process that is gone (its number cannot be a running process's).
    QFile(sample).open(QIODevice::WriteOnly);
    const QString leftover = folder + QStringLiteral("sample.mdb.part-2147483647");
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile(leftover + QLatin1String(suffix)).open(QIODevice::WriteOnly);
    // The empty sample.mdb counts as no database, so a working one takes its place and the call
    // returns true.
    EXPECT_TRUE(prepareFirstStart());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sample.mdb")});

    TDM dm;
    InterfaceTexts texts;
    DatabaseSession session(dm, texts);
    ScriptedPrompts prompts;
    // There is no AppTest fixture here, so the test installs its own prompts to record messages
    // while the database opens.
    const ScopedInstall<Prompts> installed(&prompts);
    session.OpenDatabase(QStringLiteral("sample.mdb"));
    EXPECT_TRUE(session.DatabaseOpen());
    EXPECT_TRUE(prompts.messages.isEmpty());
    session.CloseDatabase();

    // Settings that name another database: the user's own choice, nothing is made.
    QFile::remove(sample);
    QFile ini(paths::settingsFile());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Naming another database is enough to prevent a new sample, even though Work.mdb is not there
    // and sample.mdb was removed just before.
    ini.write("[Databases]\nDatabaseCount=1\nDatabase0=Work.mdb\nActiveDatabase=0\n");
    ini.close();
    EXPECT_FALSE(prepareFirstStart());
    EXPECT_FALSE(QFile::exists(sample));
}

TEST_F(MainFormTest, AskedToEndWhileTheListIsReadItOpensNothing)
{
    TDM().CreateDatabase(home.userFolder() + QStringLiteral("sample.mdb"));
    makeForm();
    // The sample exists and would open on show(), so it is the stop request that keeps the session
    // closed.
    requestStop();
    form->show();
    // The request is not tied to the form, so it is cleared at once and can't reach later tests.
    clearStopRequest();
    EXPECT_FALSE(form->session().DatabaseOpen());
}

} // namespace
