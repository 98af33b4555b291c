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

// Opening a file from the command line must not touch the user's own list: the given database
// opens, while Home.mdb stays the one entry and the active one.
TEST_F(DesktopTest, ADatabaseFromTheCommandLineIsOpenedAndTheListStaysAsItWas)
{
    createActiveDatabase(QStringLiteral("Home.mdb"));
    const QByteArray settingsBefore = settingsBytes();
    const QString given = home.filePath(QStringLiteral("Handed Over.mdb"));
    TDM().CreateDatabase(given);

    // The first element is the program's name, as in argv; the database comes after it.
    const StartArguments start = parseStartArguments({QStringLiteral("korvelpad"), given});
    ASSERT_EQ(start.action, StartArguments::Action::Run);
    makeForm();
    // Set before show(), so that the form comes up with the given database and not with the active
    // one from the list.
    form->setStartupDatabase(start.database);
    form->show();
    ASSERT_TRUE(form->session().DatabaseOpen());
    EXPECT_EQ(form->session().ActiveDatabasePath, given);
    // The root carries the file's name without folder or extension.
    EXPECT_EQ(treeAsText(form->workspace().state().tree(), form->workspace().state().tree().current()),
              QStringLiteral("Handed Over [root]\nRecycle Bin [bin]\n"));
    form->close();
    // The form is closed and destroyed before the settings are read, so anything it writes on its
    // way out is included in the check.
    form.reset();
    IniFile after(paths::settingsFile());
    EXPECT_EQ(DatabaseList::load(after).paths, QStringList{QStringLiteral("Home.mdb")});
    EXPECT_EQ(DatabaseList::load(after).activeIndex, 0);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// The refused file has a header but no usable content. The test asks for a message, no open
// database, and the same bytes afterwards.
TEST_F(DesktopTest, AFileThatIsNoDatabaseIsRefusedAndLeftAsItIs)
{
    createActiveDatabase(QStringLiteral("Home.mdb"));
    const QString access = home.filePath(QStringLiteral("Access.mdb"));
    // The length is given because the text starts with a zero byte and would otherwise count as
    // empty: 4 bytes, 15 letters and spaces and a closing zero make 20. The zeros added bring the
    // file to 220 bytes.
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

// Needs neither form nor database, as the parser works on the argument list alone.
TEST(StartArgumentsTest, PathsBecomeAbsoluteAndFileUrlsPaths)
{
    const QString cwd = QDir::currentPath();
    // A bare name not in the current folder stays bare: the per-user folder's.
    EXPECT_EQ(parseStartArguments({QStringLiteral("korvelpad"), QStringLiteral("no-such-diary.mdb")}).database,
              QStringLiteral("no-such-diary.mdb"));
    // The leading "./" makes this a path and not a bare name, so it becomes absolute even though
    // no such file exists.
    EXPECT_EQ(parseStartArguments({QStringLiteral("korvelpad"), QStringLiteral("./diary.mdb")}).database,
              cwd + QStringLiteral("/diary.mdb"));
    // The URL's escapes are decoded too: "My%20Diary" becomes "My Diary".
    EXPECT_EQ(parseStartArguments({QStringLiteral("korvelpad"), QStringLiteral("file:///tmp/My%20Diary.mdb")}).database,
              QStringLiteral("/tmp/My Diary.mdb"));
    // After "--" a leading dash no longer marks an option, so the name is taken as it is.
    EXPECT_EQ(parseStartArguments({QStringLiteral("korvelpad"), QStringLiteral("--"), QStringLiteral("-odd.mdb")}).database,
              QStringLiteral("-odd.mdb"));
    EXPECT_TRUE(parseStartArguments({QStringLiteral("korvelpad")}).database.isEmpty());
}

// korvelpad and korvelpad-cli read a bare name alike: the current folder's file of that name
// first, else the per-user folder's; a name found in neither is reported naming both places.
TEST_F(DesktopTest, BothProgramsReadABareNameTheSameWay)
{
    // No database is listed, so a file that opens below was found through the name given.
    writeSettings("[Options]\nShowTipsOnStartup=0\n");
    const QString here = home.filePath(QStringLiteral("here"));
    ASSERT_TRUE(QDir().mkpath(here));
    // Makes a database holding one item, whose title tells later which of two files with the same
    // name was opened.
    const auto makeBase = [](const QString &path, const QString &title) {
        TDM().CreateDatabase(path);
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Items (Title, OwnerID, Mode, State, Flags, LinkID) "
                                 "values (?, 0, 32768, 0, 0, 0)"),
                  {title});
    };
    // Both.mdb exists in both places with different titles, so the title shown reveals which place
    // won. User.mdb exists in one place and tests the fallback.
    makeBase(home.userFolder() + QStringLiteral("Both.mdb"), QStringLiteral("Kept per user"));
    makeBase(here + QStringLiteral("/Both.mdb"), QStringLiteral("Kept here"));
    makeBase(home.userFolder() + QStringLiteral("User.mdb"), QStringLiteral("Only per user"));
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process, so the old one is kept and set again at the
    // end for the tests that follow.
    ASSERT_TRUE(QDir::setCurrent(here));
    // One bare name with the result expected of both programs. For a name found nowhere, opened is
    // empty and shows is null.
    struct Case {
        const char *name;
        QString opened;
        const char *shows; // an item of the file opened; null: none opened
    };
    const Case cases[] = {
        {"Both.mdb", here + QStringLiteral("/Both.mdb"), "Kept here"},
        {"User.mdb", home.userFolder() + QStringLiteral("User.mdb"), "Only per user"},
        {"Nowhere.mdb", QString(), nullptr},
    };
    for (const Case &c : cases) {
        const QString name = QLatin1String(c.name);
        // The prompts outlive each round, and the failing case counts on exactly one message.
        prompts.messages.clear();
        makeForm();
        form->setStartupDatabase(parseStartArguments({QStringLiteral("korvelpad"), name}).database);
        form->show();
        // Passed no current node, since just the titles matter here.
        const QString gui = treeAsText(form->workspace().state().tree(), nullptr);
        const CliResult cli = runCli({QStringLiteral("tree"), QStringLiteral("--db"), name});
        if (c.shows) {
            EXPECT_TRUE(form->session().DatabaseOpen()) << c.name;
            EXPECT_EQ(form->session().openFilePath(), c.opened) << c.name;
            EXPECT_TRUE(gui.contains(QLatin1String(c.shows))) << c.name << ": " << gui.toStdString();
            EXPECT_EQ(cli.status, 0) << c.name << ": " << cli.err.toStdString();
            EXPECT_TRUE(cli.out.contains(QLatin1String(c.shows))) << c.name << ": " << cli.out.toStdString();
        } else {
            EXPECT_FALSE(form->session().DatabaseOpen());
            // Asserted and not just expected, because first() on an empty list would be invalid.
            ASSERT_EQ(prompts.messages.size(), 1);
            const QString message = prompts.messages.first().text;
            EXPECT_TRUE(message.contains(home.userFolder() + name)) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("current folder"))) << message.toStdString();
            EXPECT_EQ(cli.status, 1);
            // The command line's error must contain the window's whole message, so the two
            // programs cannot drift apart in wording.
            EXPECT_TRUE(cli.err.contains(message)) << cli.err.toStdString();
        }
        form->close();
        // Each round needs a fresh form, since the startup database is handed over before the form
        // is first shown.
        form.reset();
    }
    QDir::setCurrent(before);
}

// A second start or "Open with" naming a file that cannot be opened leaves the open database
// open, active and shown as it was; only the message appears.
TEST_F(DesktopTest, AFailedOpenRequestKeepsWhatWasOpen)
{
    createActiveDatabase(QStringLiteral("Home.mdb"));
    const QString letter = home.filePath(QStringLiteral("Letter.mdb"));
    // Plain text under a database's extension: the file exists but cannot be opened as one.
    writeFile(letter, "Dear diary\n");
    showForm();
    // The state is recorded before the requests, and each one is compared with it, so a change
    // left by an earlier request would show as well.
    const QString title = form->windowTitle();
    const QString tree = treeAsText(form->workspace().state().tree(), form->workspace().state().tree().current());
    const QString active = form->session().ActiveDatabasePath;
    const QString open = form->session().openFilePath();
    // Three ways to fail: a file that is no database, a full path to nothing, and a bare name that
    // exists nowhere.
    for (const QString &request : {letter, home.filePath(QStringLiteral("Missing.mdb")), QStringLiteral("Gone.mdb")}) {
        prompts.messages.clear();
        form->openRequest(request);
        EXPECT_EQ(prompts.messages.size(), 1) << request.toStdString();
        EXPECT_TRUE(form->session().DatabaseOpen()) << request.toStdString();
        EXPECT_EQ(form->session().openFilePath(), open) << request.toStdString();
        EXPECT_EQ(form->session().ActiveDatabasePath, active) << request.toStdString();
        EXPECT_EQ(form->windowTitle(), title) << request.toStdString();
        // The current node is part of the text, so a lost selection would fail here too.
        EXPECT_EQ(treeAsText(form->workspace().state().tree(), form->workspace().state().tree().current()), tree)
            << request.toStdString();
    }
    EXPECT_EQ(readFile(letter), QByteArray("Dear diary\n"));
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
    // The first child of the second top-level row; the items looked for below are its children.
    const QModelIndex folder = model->index(0, 0, model->index(1, 0));
    for (const QString &title : {QStringLiteral("Welcome to Korvel Pad"), QStringLiteral("Jane Example")}) {
        QModelIndex item;
        // Searches by title so that the test does not depend on the items' order in the folder.
        for (int row = 0; row < model->rowCount(folder); ++row)
            if (model->index(row, 0, folder).data().toString() == title)
                item = model->index(row, 0, folder);
        ASSERT_TRUE(item.isValid()) << title.toStdString();
        // Sets the current index and the selection together, as a click in the tree would.
        view->selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(form->windowTitle(), title + QStringLiteral(" - Korvel Pad"));
        // The desktop appends the display name unless the title already ends with it.
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Korvel Pad"));
        // This is the condition that keeps the name from showing twice: "Jane Example - Korvel
        // Pad" already ends with it, so nothing is appended.
        EXPECT_TRUE(form->windowTitle().endsWith(QGuiApplication::applicationDisplayName()));
    }
    EXPECT_EQ(form->trayIcon()->toolTip(), QStringLiteral("Korvel Pad"));
    form->session().CloseDatabase();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Korvel Pad"))
        << "closing the database leaves the product's name";
}

} // namespace
