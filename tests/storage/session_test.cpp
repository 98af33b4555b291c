#include "core/interfacetexts.h"
#include "core/prompts.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "storage/datamodule.h"
#include "storage/schema.h"
#include "storage/session.h"
#include "testsupport.h"
#include "tree/workspace.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Records the order in which the session calls its hooks.
class RecordingHooks : public SessionHooks {
public:
    QStringList calls;
    void saveTreeState() override { calls << QStringLiteral("saveTreeState"); }
    void setApplicationTitleToCaption() override { calls << QStringLiteral("title"); }
    void writeReminderWatermarks() override { calls << QStringLiteral("watermarks"); }
    void clearTree() override { calls << QStringLiteral("clearTree"); }
    void forgetUnlockedItems() override { calls << QStringLiteral("forgetUnlocked"); }
    void upgradeOlderLayout(TDM &) override { calls << QStringLiteral("upgrade"); }
    void checkBirthdays() override { calls << QStringLiteral("birthdays"); }
    void rebuildAlarmList() override { calls << QStringLiteral("alarms"); }
    void loadTree() override { calls << QStringLiteral("loadTree"); }
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TDM maker;
        maker.CreateDatabase(home.userFolder() + QStringLiteral("sample.mdb"));
    }
    void TearDown() override { session.CloseDatabase(); }

    TempHome home;
    ScriptedPrompts prompts;
    ScopedInstall<Prompts> installedPrompts{&prompts};
    TDM dm;
    InterfaceTexts texts;
    RecordingHooks hooks;
    DatabaseSession session{dm, hooks, texts};
};

TEST_F(SessionTest, OpeningRunsEveryStepInOrderAndClosingPutsItAway)
{
    session.OpenDatabase(QStringLiteral("sample.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    EXPECT_EQ(hooks.calls, QStringList({"forgetUnlocked", "birthdays", "alarms", "loadTree"}));
    EXPECT_TRUE(dm.ItemsTable.isOpen());
    EXPECT_TRUE(dm.PlansTable.isOpen());
    EXPECT_TRUE(prompts.messages.isEmpty());

    hooks.calls.clear();
    session.CloseDatabase();
    EXPECT_EQ(hooks.calls, QStringList({"saveTreeState", "title", "watermarks", "clearTree"}));
    EXPECT_FALSE(session.DatabaseOpen());
    EXPECT_FALSE(session.ClosingDatabase());
    EXPECT_FALSE(dm.ItemsTable.isOpen());
    EXPECT_FALSE(dm.Connection.isOpen());

    hooks.calls.clear();
    session.CloseDatabase(); // nothing open: harmless, no hooks
    EXPECT_TRUE(hooks.calls.isEmpty());
}

TEST_F(SessionTest, BareNamesMeanThePerUserFolderAndPathsAreKept)
{
    session.OpenDatabase(QStringLiteral("sample.mdb"));
    EXPECT_EQ(session.openFilePath(), home.userFolder() + QStringLiteral("sample.mdb"));

    const QString elsewhere = home.filePath(QStringLiteral("other dir/work.mdb"));
    QDir().mkpath(home.filePath(QStringLiteral("other dir")));
    TDM().CreateDatabase(elsewhere);
    session.OpenDatabase(elsewhere);
    ASSERT_TRUE(session.DatabaseOpen());
    EXPECT_EQ(session.openFilePath(), elsewhere);
}

TEST_F(SessionTest, TheEmptyPathClosesWithoutAWord)
{
    session.OpenDatabase(QStringLiteral("sample.mdb"));
    ASSERT_TRUE(session.DatabaseOpen());
    hooks.calls.clear();
    session.OpenDatabase(QString());
    EXPECT_FALSE(session.DatabaseOpen());
    EXPECT_FALSE(dm.Connection.isOpen());
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(hooks.calls, QStringList({"saveTreeState", "title", "watermarks", "clearTree", "forgetUnlocked"}));
}

TEST_F(SessionTest, AFileThatCannotBeOpenedIsReportedAndLeavesNoneOpen)
{
    QFile text(home.userFolder() + QStringLiteral("letter.mdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Dear diary, this is not a database at all.\n");
    text.close();
    QFile cut(home.userFolder() + QStringLiteral("cut.mdb"));
    QFile whole(home.userFolder() + QStringLiteral("sample.mdb"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(60)); // a header cut short
    cut.close();

    for (const QString &name : {QStringLiteral("missing.mdb"), QStringLiteral("letter.mdb"),
                               QStringLiteral("cut.mdb")}) {
        session.OpenDatabase(QStringLiteral("sample.mdb"));
        ASSERT_TRUE(session.DatabaseOpen());
        prompts.messages.clear();
        hooks.calls.clear();
        session.OpenDatabase(name);
        EXPECT_FALSE(session.DatabaseOpen()) << name.toStdString();
        EXPECT_FALSE(dm.Connection.isOpen()) << name.toStdString();
        ASSERT_EQ(prompts.messages.size(), 1) << name.toStdString();
        EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
        EXPECT_EQ(prompts.messages[0].text,
                  QStringLiteral("Cannot connect to \"") + home.userFolder() + name + QLatin1Char('"'));
        EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
        EXPECT_FALSE(hooks.calls.contains(QStringLiteral("loadTree")));
    }
    EXPECT_FALSE(QFile::exists(home.userFolder() + QStringLiteral("missing.mdb")))
        << "a failed open never creates the file";
}

TEST_F(SessionTest, TheErrorCaptionFollowsTheInterfaceTexts)
{
    texts.setText(QStringLiteral("ErrorString"), QStringLiteral("Fehler"));
    session.OpenDatabase(QStringLiteral("nothing-here.mdb"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Fehler"));
}

TEST_F(SessionTest, AFileWithPlansIsNotUpgradedAndIsLeftUnchanged)
{
    const QString path = home.userFolder() + QStringLiteral("sample.mdb");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    const QStringList filesBefore = QDir(home.userFolder()).entryList(QDir::Files);

    session.OpenDatabase(QStringLiteral("sample.mdb"));
    session.CloseDatabase();

    EXPECT_FALSE(hooks.calls.contains(QStringLiteral("upgrade")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == before) << "the file's bytes changed";
    EXPECT_EQ(QDir(home.userFolder()).entryList(QDir::Files), filesBefore) << "no copy, no journal left";
}

TEST_F(SessionTest, AFileWithoutPlansRunsTheUpgradeFirst)
{
    const QString path = home.userFolder() + QStringLiteral("old.mdb");
    {
        engine::Connection::createDatabase(connectionStringFor(path));
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        for (const QString &t : schema::tableNames())
            if (t != QLatin1String("Plans"))
                c.execute(schema::createTableStatement(t));
        c.close();
    }
    // Older files are not converted yet, so opening one fails; it must leave nothing open.
    session.OpenDatabase(QStringLiteral("old.mdb"));
    EXPECT_EQ(hooks.calls.mid(0, 2), QStringList({"forgetUnlocked", "upgrade"}));
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_FALSE(session.DatabaseOpen());
    EXPECT_FALSE(dm.Connection.isOpen());
}

TEST_F(SessionTest, AFileDamagedBeyondItsHeaderIsReportedAndNotWritten)
{
    const QString path = home.userFolder() + QStringLiteral("damaged.mdb");
    TDM().CreateDatabase(path);
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        for (int i = 1; i <= 3000; ++i)
            c.execute(QStringLiteral("insert into Items (OwnerID, Mode, State, Flags, Title) values (0, 1, 0, ?, ?)"),
                      {i, QStringLiteral("A title long enough to fill several pages %1").arg(i)});
        c.close();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 64 * 1024);
    f.seek(f.size() / 2);
    f.write(QByteArray(16 * 1024, char(0xAB)));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray damaged = f.readAll();
    f.close();

    // The tree's loading is what reads every page of Items.
    TreeWorkspace workspace(dm, texts);
    DatabaseSession treeSession(dm, workspace, texts);
    workspace.setSession(&treeSession);
    treeSession.OpenDatabase(QStringLiteral("damaged.mdb"));
    EXPECT_FALSE(treeSession.DatabaseOpen());
    EXPECT_TRUE(workspace.tree.topLevel().empty());
    EXPECT_FALSE(dm.Connection.isOpen());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Cannot connect to \"") + path + QLatin1Char('"'));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == damaged) << "nothing was written to the damaged file";
}

} // namespace
