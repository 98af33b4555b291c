// The desktop's tools of the "Tools" menu, the home page, and the manual of the "Help" menu: what
// each finds and the requests each makes, recorded by the desktop seam.
#include "app/tools.h"
#include "appfixture.h"
#include "contacts/desktop.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/scopedinstall.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kp;
using namespace kp::test;

namespace {

// A folder of stand-in programs: each a script that does what it is given, or nothing.
class FakePrograms {
public:
    QString folder() const { return m_dir.path(); }
    // Writes an executable script and returns its full path, the form in which the tools report a
    // program they found. The default script does nothing and ends with success.
    QString add(const QString &name, const QByteArray &script = "#!/bin/sh\n")
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    // Writes a desktop entry below the folder that environment() names as its data folder. The
    // file is closed by its destructor, so the text is on disk when this returns.
    void addEntry(const QString &name, const QByteArray &text)
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("share/applications")));
        QFile f(m_dir.filePath(QStringLiteral("share/applications/") + name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Holds nothing of the real machine: only this folder is searched, so a calculator installed
    // on the system cannot change a result. Programs added after the call are still found, since
    // it carries folders and not a list of programs.
    tools::Environment environment() const
    {
        return {.path = {folder()}, .home = QStringLiteral("/home/ann"), .dataFolders = {m_dir.filePath(QStringLiteral("share"))}};
    }

private:
    // Removes the folder and its scripts when destroyed, so a FakePrograms must outlive the use of
    // the paths it handed out.
    QTemporaryDir m_dir;
};

TEST(DesktopTools, EachToolIsTheFirstKnownProgramOnThePathOrNone)
{
    FakePrograms bin;
    const tools::Environment env = bin.environment();
    EXPECT_FALSE(tools::calculator(env));
    EXPECT_FALSE(tools::fileManager(env));
    EXPECT_FALSE(tools::dialerQuery(env));
    // Not executable: not a program.
    QFile(bin.add(QStringLiteral("xcalc"))).setPermissions(QFileDevice::ReadOwner);
    EXPECT_FALSE(tools::calculator(env));

    const QString xcalc = bin.add(QStringLiteral("xcalc"));
    EXPECT_EQ(tools::calculator(env), (tools::Program{xcalc, {}}));
    const QString kcalc = bin.add(QStringLiteral("kcalc"));
    // The choice follows a fixed order of preference and not the order of adding: kcalc came last
    // here and still wins over xcalc.
    EXPECT_EQ(tools::calculator(env), (tools::Program{kcalc, {}})) << "the desktop's own before the plain one";

    const QString thunar = bin.add(QStringLiteral("thunar"));
    // The file manager is given the home folder of the environment as its argument, not the home
    // of the user running the test.
    EXPECT_EQ(tools::fileManager(env), (tools::Program{thunar, {QStringLiteral("/home/ann")}}));
    const QString open = bin.add(QStringLiteral("xdg-open"));
    // xdg-open goes before a particular file manager, so adding it replaces thunar in the answer.
    EXPECT_EQ(tools::fileManager(env), (tools::Program{open, {QStringLiteral("/home/ann")}}));

    const QString mime = bin.add(QStringLiteral("xdg-mime"));
    // This is only the command that asks the desktop for its handler of tel links; nothing is run
    // here.
    EXPECT_EQ(tools::dialerQuery(env),
              (tools::Program{mime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/tel")}}));
    // An empty PATH finds nothing (and never the process's own PATH).
    EXPECT_FALSE(tools::calculator({}));
}

TEST(DesktopTools, TheDialerIsTheTelHandlersProgramWithoutItsFieldCodes)
{
    FakePrograms bin;
    const tools::Environment env = bin.environment();
    const QString calls = bin.add(QStringLiteral("calls"));
    // Several traps in one entry: the Exec of the action group comes first and must be ignored,
    // the quoted %u and the bare %U must vanish without leaving empty arguments, and the quoted
    // part must join its word while %% becomes one percent sign. What remains is --dial and
    // --label=100%.
    bin.addEntry(QStringLiteral("calls.desktop"),
                 "[Desktop Action Dial]\nExec=other\n[Desktop Entry]\nName=Calls\nExec=calls --dial \"%u\" %U --label=\"100%%\"\n");
    // An Exec line may also give a full path, which must be taken as it is and not looked up in
    // the search folders.
    bin.addEntry(QStringLiteral("absolute.desktop"), ("[Desktop Entry]\nExec=" + calls + " %u\n").toUtf8());
    bin.addEntry(QStringLiteral("gone.desktop"), "[Desktop Entry]\nExec=no-such-dialer %u\n");
    bin.addEntry(QStringLiteral("noexec.desktop"), "[Desktop Entry]\nName=Nothing\n");
    // A pipe under an entry's name is never opened (that would wait for a writer).
    ASSERT_EQ(mkfifo(QFile::encodeName(bin.folder() + QStringLiteral("/share/applications/pipe.desktop")).constData(), 0600), 0);
    // The entry name is what the desktop would answer. No value means no dialer: the program or
    // the Exec line is missing, the entry does not exist or is no regular file, or the name is
    // unfit. "../applications/calls.desktop" would lead to an entry that exists and is still
    // refused for its folder part, and "calls" lacks the ending.
    const struct {
        const char *entry;
        std::optional<tools::Program> dialer;
    } cases[] = {
        {"calls.desktop", tools::Program{calls, {QStringLiteral("--dial"), QStringLiteral("--label=100%")}}},
        {"absolute.desktop", tools::Program{calls, {}}},
        {"gone.desktop", std::nullopt},
        {"noexec.desktop", std::nullopt},
        {"missing.desktop", std::nullopt},
        {"pipe.desktop", std::nullopt},
        {"", std::nullopt},
        {"../applications/calls.desktop", std::nullopt},
        {"calls", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(tools::dialer(env, QString::fromUtf8(c.entry)), c.dialer);
    }
}

TEST(DesktopTools, TheDialerIsKnownOnceTheDesktopHasAnswered)
{
    FakePrograms bin;
    const QString calls = bin.add(QStringLiteral("calls"));
    bin.addEntry(QStringLiteral("calls.desktop"), "[Desktop Entry]\nExec=calls %u\n");
    // Answers only when the third argument is the tel scheme, so a wrongly built query would get
    // no entry name.
    bin.add(QStringLiteral("xdg-mime"), "#!/bin/sh\n[ \"$3\" = x-scheme-handler/tel ] && echo calls.desktop\n");
    bin.add(QStringLiteral("galculator"));
    tools::DesktopTools found(bin.environment());
    int changes = 0;
    QObject::connect(&found, &tools::DesktopTools::changed, [&] { ++changes; });
    EXPECT_FALSE(found.looked());
    found.look();
    // The calculator is known as soon as look() returns, while the dialer has to wait for the
    // answer of another process.
    EXPECT_TRUE(found.calculator());
    EXPECT_FALSE(found.fileManager());
    // Waiting runs the event loop, which the answer needs to arrive; the dialer is read after the
    // second change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes == 2; }, 10000));
    EXPECT_EQ(found.dialer(), (tools::Program{calls, {}}));
    found.look(); // once per run
    EXPECT_EQ(changes, 2);

    // A desktop that names no handler, or fails, leaves the dialer out.
    FakePrograms none;
    // Ends with a failure code and prints nothing, so there is no entry name to look up.
    none.add(QStringLiteral("xdg-mime"), "#!/bin/sh\nexit 4\n");
    tools::DesktopTools nothing(none.environment());
    bool ended = false;
    QObject::connect(&nothing, &tools::DesktopTools::changed, [&] { ended = nothing.looked(); });
    nothing.look();
    // Drops a change that look() itself may have reported, so the wait below ends only at a later
    // one.
    ended = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
    EXPECT_FALSE(nothing.dialer());
}

TEST(HomePage, TheSettingNamesItAndItsAbsenceGivesOurs)
{
    TempHome home;
    // An empty value counts as absent and gives the default page. The last case shows that group
    // and key are matched without regard to case, that blanks round the value are dropped, and
    // that an address without a scheme gets http.
    const struct {
        const char *settings;
        const char *opened;
    } cases[] = {
        {"", "https://korvelpad.example.org/"},
        {"[Options]\nHomePage=\n", "https://korvelpad.example.org/"},
        {"[Options]\nHomePage=https://ann.example.net/pad?x=1\n", "https://ann.example.net/pad?x=1"},
        {"[options]\nhomepage= ann.example.net \n", "http://ann.example.net"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        QFile f(home.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.settings);
        // The text has to be on disk before IniFile reads the same path.
        f.close();
        EXPECT_EQ(tools::homePage(IniFile(f.fileName())).toString(), QString::fromUtf8(c.opened));
    }
}

class ToolsMenu : public AppTest {
protected:
    contacts::RecordingDesktop desktop;
    // Declared after the recorder it points to, so it is destroyed first and never refers to a
    // recorder that is gone.
    ScopedInstall<contacts::Desktop> installedDesktop{&desktop};

    // Looks the command up by object name among the children of the form, so the form must have
    // been made. An unknown name gives null.
    QAction *action(const char *name) { return form->findChild<QAction *>(QLatin1String(name)); }
};

TEST_F(ToolsMenu, HelpOpensTheShippedManualAndIsOffWithoutIt)
{
    // Without a manual in the data folder the command is off and asks for nothing.
    makeForm();
    EXPECT_FALSE(action("HelpContentsAction")->isEnabled());
    // Triggering a disabled action does nothing, so no request may reach the recorder.
    action("HelpContentsAction")->trigger();
    EXPECT_TRUE(desktop.opened.isEmpty());
    // The first form is gone before the data folder changes; the one made below finds the manual
    // there.
    form.reset();

    // The build tree's data folder, found beside the programs as an installed one is.
    const QString shipped = paths::dataFolderFor(QStringLiteral(KP_BIN_DIR));
    qputenv("KORVELPAD_DATA_DIR", shipped.toUtf8());
    makeForm();
    ASSERT_TRUE(action("HelpContentsAction")->isEnabled());
    EXPECT_TRUE(form->HelpMenu->actions().contains(action("HelpContentsAction")));
    action("HelpContentsAction")->trigger();
    // Stops the test when nothing was opened, since first() must not be called on an empty list.
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened.first(), QUrl::fromLocalFile(shipped + QStringLiteral("/Help/index.html")));
    EXPECT_TRUE(QFile::exists(desktop.opened.first().toLocalFile()));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ToolsMenu, TheHomePageIsReadFromTheSettingsWhenTheCommandRuns)
{
    makeForm();
    action("HomePageAction")->trigger();
    // The setting changes while the form is running, so the second trigger opens the new page only
    // if the command reads the setting each time.
    form->ini().writeString(QStringLiteral("Options"), QStringLiteral("HomePage"),
                                     QStringLiteral("https://ann.example.net/"));
    action("HomePageAction")->trigger();
    EXPECT_EQ(desktop.opened, (QList<QUrl>{QUrl(QStringLiteral("https://korvelpad.example.org/")),
                                           QUrl(QStringLiteral("https://ann.example.net/"))}));
}

TEST_F(ToolsMenu, OnlyToolsTheDesktopHasAreOfferedAndEachStartsItsProgram)
{
    FakePrograms bin;
    const QString calculator = bin.add(QStringLiteral("mate-calc"));
    const QString opener = bin.add(QStringLiteral("xdg-open"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.folder().toUtf8());
    makeForm();
    // The path is put back before the menu looks for anything, so the form must have kept the
    // search path it had when it was made.
    qputenv("PATH", path);
    const char *names[] = {"CalcAction", "ExplorerAction", "DialerAction"};
    for (const char *name : names) {
        ASSERT_NE(action(name), nullptr) << name;
        EXPECT_TRUE(form->ToolsMenu->actions().contains(action(name))) << name;
        EXPECT_FALSE(action(name)->isVisible()) << name << ": not looked for before the menu shows";
    }
    // Sent by hand in place of opening the menu; this signal is what starts the search for the
    // tools.
    emit form->ToolsMenu->aboutToShow();
    EXPECT_TRUE(action("CalcAction")->isVisible());
    EXPECT_TRUE(action("ExplorerAction")->isVisible());
    EXPECT_FALSE(action("DialerAction")->isVisible()) << "no way to ask the desktop for one";

    desktop.succeeds = false; // a program that fails to start says nothing
    // All three are triggered, but the hidden dialer command must start nothing, which is why two
    // starts are expected below, in the order of the names.
    for (const char *name : names)
        action(name)->trigger();
    EXPECT_EQ(desktop.started, (QList<contacts::RecordingDesktop::Start>{
                                   {calculator, {}}, {opener, {QDir::homePath()}}}));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// Every page of the manual: its links and pictures lead to files and anchors of the manual, it
// loads nothing from elsewhere and runs no script.
TEST(Manual, EveryLinkResolvesInsideTheManual)
{
    const QDir help(paths::dataFolderFor(QStringLiteral(KP_BIN_DIR)) + QStringLiteral("/Help"));
    ASSERT_TRUE(help.exists(QStringLiteral("index.html")));
    const QRegularExpression idAttr(QStringLiteral(R"re(\bid="([^"]+)")re"));
    // Takes the value with double quotes, single quotes or none, and in upper or lower case, so
    // that a link written another way is not passed over.
    const QRegularExpression linkAttr(QStringLiteral(R"re(\b(?:href|src)\s*=\s*["']?([^"'\s>]*))re"),
                                      QRegularExpression::CaseInsensitiveOption);
    // Texts and anchors of all pages are gathered first, because a link may lead to a page that
    // comes later in the list.
    QHash<QString, QSet<QString>> anchors;
    QHash<QString, QString> texts;
    for (const QString &name : help.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile f(help.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        texts[name] = QString::fromUtf8(f.readAll());
        for (const auto &m : idAttr.globalMatch(texts[name]))
            anchors[name].insert(m.captured(1));
    }
    // Keeps the checks below from passing on a manual that is no more than its index.
    ASSERT_GE(texts.size(), 2);
    // The index is where the reader starts, so it needs no link leading to it.
    QSet<QString> reached{QStringLiteral("index.html")};
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_FALSE(it.value().contains(QLatin1String("<script"), Qt::CaseInsensitive));
        EXPECT_FALSE(it.value().contains(QLatin1String("url("), Qt::CaseInsensitive));
        EXPECT_TRUE(it.value().contains(QLatin1String("<title>Korvel Pad manual")));
        for (const auto &m : linkAttr.globalMatch(it.value())) {
            const QString link = m.captured(1);
            SCOPED_TRACE(link.toStdString());
            const QUrl url(link);
            ASSERT_TRUE(url.isRelative() && url.host().isEmpty() && !link.startsWith(QLatin1Char('/')))
                << "not a file of the manual";
            // A link such as "#keys" has no path and means an anchor in the page that holds it.
            const QString file = url.path().isEmpty() ? it.key() : url.path();
            ASSERT_TRUE(help.exists(file) && !file.contains(QLatin1String(".."))) << "no such file";
            reached.insert(file);
            if (url.hasFragment()) {
                // value() gives an empty set for a file without gathered anchors, so a fragment on
                // a picture or on a page with no ids fails here.
                EXPECT_TRUE(anchors.value(file).contains(url.fragment())) << "no such anchor";
            }
        }
    }
    // Every page is reachable, and the one style sheet has nothing from elsewhere either.
    for (const QString &name : texts.keys())
        EXPECT_TRUE(reached.contains(name)) << name.toStdString() << " is linked from nowhere";
    QFile css(help.filePath(QStringLiteral("style.css")));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    const QByteArray style = css.readAll();
    // A style sheet can load other files through these two forms, so neither may occur.
    EXPECT_FALSE(style.contains("url(") || style.contains("@import"));
}

} // namespace
