// The program as the desktop sees it: a database handed over on the command line ("Open
// with"), and a window title that carries the caption once.
#include "app/commandline.h"
#include "app/firststart.h"
#include "appfixture.h"
#include "tree/treetext.h"

#include <QDir>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

using DesktopTest = AppTest;

TEST_F(DesktopTest, ADatabaseFromTheCommandLineIsOpenedAndTheListStaysAsItWas)
{
    createActiveDatabase(QStringLiteral("Home.mdb"));
    const QByteArray settingsBefore = settingsBytes();
    const QString given = home.filePath(QStringLiteral("Handed Over.mdb"));
    TDM().CreateDatabase(given);

    const StartArguments start = parseStartArguments({QStringLiteral("korvelpad"), given});
    ASSERT_EQ(start.action, StartArguments::Action::Run);
    makeForm();
    form->setStartupDatabase(start.database);
    form->show();
    ASSERT_TRUE(form->session().DatabaseOpen());
    EXPECT_EQ(form->session().ActiveDatabasePath, given);
    EXPECT_EQ(treeAsText(form->workspace().state().tree(), form->workspace().state().tree().current()),
              QStringLiteral("Handed Over [root]\nRecycle Bin [bin]\n"));
    form->close();
    form.reset();
    IniFile after(paths::settingsFile());
    EXPECT_EQ(DatabaseList::load(after).paths, QStringList{QStringLiteral("Home.mdb")});
    EXPECT_EQ(DatabaseList::load(after).activeIndex, 0);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(DesktopTest, AFileThatIsNoDatabaseIsRefusedAndLeftAsItIs)
{
    createActiveDatabase(QStringLiteral("Home.mdb"));
    const QString access = home.filePath(QStringLiteral("Access.mdb"));
    writeFile(access, QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(200, '\0'));
    const QByteArray bytes = readFile(access);
    makeForm();
    form->setStartupDatabase(parseStartArguments({QStringLiteral("korvelpad"), access}).database);
    form->show();
    EXPECT_FALSE(form->session().DatabaseOpen());
    EXPECT_FALSE(prompts.messages.isEmpty()) << "the refusal is shown";
    form->close();
    EXPECT_EQ(readFile(access), bytes);
}

TEST(StartArgumentsTest, PathsBecomeAbsoluteAndFileUrlsPaths)
{
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(parseStartArguments({QStringLiteral("korvelpad"), QStringLiteral("diary.mdb")}).database,
              cwd + QStringLiteral("/diary.mdb"));
    EXPECT_EQ(parseStartArguments({QStringLiteral("korvelpad"), QStringLiteral("file:///tmp/My%20Diary.mdb")}).database,
              QStringLiteral("/tmp/My Diary.mdb"));
    EXPECT_EQ(parseStartArguments({QStringLiteral("korvelpad"), QStringLiteral("--"), QStringLiteral("-odd.mdb")}).database,
              cwd + QStringLiteral("/-odd.mdb"));
    EXPECT_TRUE(parseStartArguments({QStringLiteral("korvelpad")}).database.isEmpty());
}

TEST_F(DesktopTest, TheCaptionShowsOnceAndTheDesktopKnowsTheProduct)
{
    createSampleDatabase(home.userFolder() + QStringLiteral("sample.mdb"));
    writeSettings("[Options]\nShowTipsOnStartup=0\n");
    makeForm();
    form->show();
    ASSERT_TRUE(form->session().DatabaseOpen());
    QTreeView *view = form->treeView();
    QAbstractItemModel *model = view->model();
    const QModelIndex folder = model->index(0, 0, model->index(1, 0));
    for (const QString &title : {QStringLiteral("Welcome to Korvel Pad"), QStringLiteral("Jane Example")}) {
        QModelIndex item;
        for (int row = 0; row < model->rowCount(folder); ++row)
            if (model->index(row, 0, folder).data().toString() == title)
                item = model->index(row, 0, folder);
        ASSERT_TRUE(item.isValid()) << title.toStdString();
        view->selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(form->windowTitle(), title + QStringLiteral(" - Korvel Pad"));
        // The desktop appends the display name unless the title already ends with it.
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Korvel Pad"));
        EXPECT_TRUE(form->windowTitle().endsWith(QGuiApplication::applicationDisplayName()));
    }
    EXPECT_EQ(form->trayIcon()->toolTip(), QStringLiteral("Korvel Pad"));
    form->session().CloseDatabase();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Korvel Pad"))
        << "closing the database leaves the product's name";
}

} // namespace
