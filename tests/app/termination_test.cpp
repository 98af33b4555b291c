// A request to end reaches long loading loops at once and the event loop when it runs again;
// the real program ends on the first SIGTERM, cleanly, at any moment of start-up and after.
#include "app/instance.h"
#include "app/ui/termination.h"
#include "appfixture.h"
#include "contacts/contactfixture.h"
#include "core/stoprequest.h"
#include "storage/filelock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace kp;
using namespace kp::test;

namespace {

TEST(Termination, ASignalIsSeenAtOnceAndThenHandledByTheEventLoop)
{
    kp::clearStopRequest();
    int handled = 0;
    {
        kp::TerminationHandler handler([&handled] { ++handled; });
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(kp::stopRequested()) << "a loop that is running sees it without the event loop";
        EXPECT_EQ(handled, 0);
        EXPECT_TRUE(QTest::qWaitFor([&handled] { return handled != 0; }, 10000));
        EXPECT_EQ(handled, 1);
    }
    kp::clearStopRequest();
}

// The program itself, started in a private home and sent one SIGTERM at a chosen moment.
class StopRequest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(runtime.isValid());
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        AppTest::TearDown();
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }
    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProgram(binary(QStringLiteral("korvelpad")));
        program.start();
        ASSERT_TRUE(program.waitForStarted());
    }
    bool holdsLock(const QString &path)
    {
        DatabaseFileLock probe;
        if (probe.acquire(path)) {
            probe.release();
            return false;
        }
        return true;
    }
    // The program answers later starts once its handler for signals is in place.
    bool listening() { return QFileInfo::exists(instanceServerName()); }
    bool settingsHave(const QByteArray &text) { return settingsBytes().contains(text); }

    QTemporaryDir runtime;
    QByteArray oldRuntime;
    QProcess program;
    QString database;
};

TEST_F(StopRequest, TheFirstSignalEndsTheProgramCleanlyAtAnyMomentOfStartUpAndAfter)
{
    struct Moment {
        const char *name;
        // Writes the settings (and data) that lead the program there.
        std::function<void()> prepare;
        // True once the program is there.
        std::function<bool()> reached;
    };
    const QByteArray oneDatabase = "[Databases]\nDatabaseCount=1\nDatabase0=Diary.mdb\nActiveDatabase=0\n";
    const Moment moments[] = {
        {"the tip of the day at start-up",
         [&] {
             database = createActiveDatabase(QStringLiteral("Diary.mdb"));
             writeSettings("[Options]\nShowTipsOnStartup=1\n" + oneDatabase);
         },
         // Each showing of the tip window counts the tip in the settings.
         [this] { return settingsHave("TipNumber"); }},
        {"the birthday window, while the database opens",
         [&] {
             database = createActiveDatabase(QStringLiteral("Diary.mdb"));
             addContactRow(database,
                           {{QStringLiteral("FirstName"), QStringLiteral("Ann")},
                            {QStringLiteral("BirthdayFlag"), 1},
                            {QStringLiteral("Birthday"), oleDay(QDate::currentDate())}},
                           QStringLiteral("Ann"));
         },
         [this] { return holdsLock(database); }},
        {"the main window with the database open",
         [this] { database = createActiveDatabase(QStringLiteral("Diary.mdb")); },
         [this] { return holdsLock(database); }},
        // A file that is not ours gets no lock: the first show has written the language it
        // found by then, and the message about the file shows right after.
        {"the message that the database cannot be opened",
         [&] {
             database = home.userFolder() + QStringLiteral("Diary.mdb");
             writeFile(database, QByteArray("not a database, but a file of that name"));
             writeSettings("[Options]\nShowTipsOnStartup=0\n" + oneDatabase);
         },
         [this] { return settingsHave("Language="); }},
    };
    for (const Moment &m : moments) {
        SCOPED_TRACE(m.name);
        QFile::remove(paths::settingsFile());
        QFile::remove(home.userFolder() + QStringLiteral("Diary.mdb"));
        m.prepare();
        start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning || m.reached(); }, 120000))
            << "never got there";
        ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
        ::kill(pid_t(program.processId()), SIGTERM);
        EXPECT_TRUE(program.waitForFinished(120000)) << "one request is enough";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        // Ended as Exit ends it: the window's settings written, the database put away (a
        // killed program leaves its lock file behind).
        EXPECT_TRUE(settingsHave("[MainForm]"));
        EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral(".lock")));
        EXPECT_FALSE(listening()) << "the next start runs on its own";
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }
}

TEST_F(StopRequest, BeforeTheWindowExistsTheWarningAboutDamagedSettingsEndsToo)
{
    // The warning comes while the main window is being made.
    writeFile(paths::settingsFile(), QByteArray("[Options]\n\0\0\0", 14));
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning || listening(); }, 120000));
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(120000)) << "one request is enough";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(settingsBytes(), QByteArray("[Options]\n\0\0\0", 14)) << "a damaged file is never rewritten";
}

} // namespace
