// A database of the older layout opened by the main window: brought up to date beside a copy, or,
// when that fails, told and left as it was.
#include "appfixture.h"
#include "storage/engine.h"

#include <QFileInfo>

using namespace kp;
using namespace kp::test;

namespace {

class OlderFile : public AppTest {
protected:
    // Makes old.mdb in the older layout, adds one item and names the file as the active database.
    // extraSql, if given, changes the file before the form sees it.
    QString olderActiveDatabase(const char *extraSql = nullptr)
    {
        const QString path = home.userFolder() + QStringLiteral("old.mdb");
        createOlderLayoutFile(path);
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Items (Title, Mode, OwnerID, Flags) values ('Diary', 32768, 0, 0)"));
        if (extraSql)
            c.execute(QString::fromLatin1(extraSql));
        writeSettings("[Options]\nShowTipsOnStartup=0\n[Databases]\nDatabaseCount=1\nDatabase0=old.mdb\nActiveDatabase=0\n");
        return path;
    }
};

TEST_F(OlderFile, OpensBroughtUpToDateBesideACopy)
{
    const QString path = olderActiveDatabase();
    showForm();
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_TRUE(QFileInfo(path + QStringLiteral(".bak")).isFile());
    selectItem(QStringLiteral("Diary"));
    // The Plans table is looked up in the file itself, which shows that the upgrade was stored and
    // not just made in memory.
    EXPECT_EQ(storedValue(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Plans'")).toInt(), 1);
}

TEST_F(OlderFile, AFailedUpgradeIsToldAndNothingIsOpen)
{
    // The upgrade adds a Spouse column to Contacts. With one already there it fails partway, with
    // the duplicate column error expected below.
    const QString path = olderActiveDatabase("alter table Contacts add Spouse text(128)");
    // Taken after the extra SQL and before the form starts, so any byte the failed upgrade left
    // behind would show.
    const QByteArray before = readFile(path);
    makeForm();
    form->show();
    EXPECT_FALSE(form->session().DatabaseOpen());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.messages[0].text.startsWith(QStringLiteral("Cannot bring \"%1\" up to date: ").arg(path)))
        << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(prompts.messages[0].text.endsWith(QStringLiteral("duplicate column name: Spouse\nThe file is left as it was.")))
        << prompts.messages[0].text.toStdString();
    EXPECT_EQ(readFile(path), before);
    // The copy is there after a failure too, so it has to be made before the upgrade goes wrong.
    EXPECT_TRUE(QFileInfo(path + QStringLiteral(".bak")).isFile());
    EXPECT_EQ(form->treeView()->model()->rowCount(), 0);
}

} // namespace
