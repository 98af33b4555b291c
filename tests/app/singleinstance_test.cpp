// One program per database: a second start hands its request to the running program, which
// comes forward and opens the database asked for; the file's lock goes with a killed program.
#include "app/instance.h"
#include "appfixture.h"
#include "app/ui/mainform.h"
#include "storage/datamodule.h"
#include "storage/filelock.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <functional>

using namespace kp;
using namespace kp::test;

namespace {

bool waitFor(const std::function<bool()> &cond, int ms = 20000)
{
    return QTest::qWaitFor(cond, ms);
}

class SingleInstance : public AppTest {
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
        AppTest::TearDown();
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }
    // The real program, started as a second copy would be.
    void start(QProcess &p, const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProgram(binary(QStringLiteral("korvelpad")));
        p.setArguments(args);
        p.start();
        ASSERT_TRUE(p.waitForStarted());
    }

    QTemporaryDir runtime;
    QByteArray oldRuntime;
};

TEST_F(SingleInstance, ASecondStartHandsItsRequestToTheRunningProgramAndEnds)
{
    InstanceChannel running(instanceServerName());
    ASSERT_TRUE(running.listen(false));
    EXPECT_TRUE(running.serverName().startsWith(runtime.path()));
    QSignalSpy requests(&running, &InstanceChannel::requested);

    const QString other = home.filePath(QStringLiteral("Other.mdb"));
    struct Case {
        QStringList args;
        QString expected;
    };
    for (const Case &c : {Case{{}, QString()}, Case{{other}, other},
                          Case{{home.filePath(QStringLiteral("x/../Other.mdb"))}, other}}) {
        requests.clear();
        QProcess second;
        start(second, c.args);
        ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }))
            << second.readAllStandardError().toStdString();
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(QDir::cleanPath(requests.first().first().toString()), c.expected);
    }
}

TEST_F(SingleInstance, ASocketLeftByACrashIsTakenOver)
{
    // A stale socket file: nobody answers, so the next start listens in its place.
    const QString name = instanceServerName();
    {
        // A socket bound and never closed by its program: the file stays, nobody listens.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(name);
        ASSERT_LT(size_t(bytes.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFileInfo::exists(name));
    InstanceChannel channel(name);
    EXPECT_EQ(channel.handOver(QString(), 500), InstanceChannel::HandOver::NoneRunning);
    EXPECT_TRUE(channel.listen(true));
    EXPECT_TRUE(channel.listening());

    // A live one keeps its name: a later copy that got no answer does not take it over.
    InstanceChannel later(name);
    EXPECT_FALSE(later.listen(false));
    EXPECT_EQ(later.handOver(QString(), 200), InstanceChannel::HandOver::NoAnswer);
}

TEST_F(SingleInstance, SeparateSettingsFoldersRunSeparatePrograms)
{
    const QString mine = instanceServerName();
    TempHome other; // another XDG_DATA_HOME for its lifetime
    EXPECT_NE(instanceServerName(), mine);
}

TEST_F(SingleInstance, TheRequestBringsTheWindowForwardAndOpensTheFileAskedFor)
{
    const QString first = createActiveDatabase(QStringLiteral("First.mdb"));
    const QString second = home.filePath(QStringLiteral("Second.mdb"));
    TDM().CreateDatabase(second);
    showForm();
    EXPECT_EQ(form->session().openFilePath(), first);

    form->hide();
    form->openRequest(QString());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->session().openFilePath(), first);

    form->openRequest(second);
    EXPECT_TRUE(form->session().DatabaseOpen());
    EXPECT_EQ(form->session().openFilePath(), second);
    // The file left is free for others; the one open is not.
    DatabaseFileLock probe;
    EXPECT_TRUE(probe.acquire(first));
    probe.release();
    EXPECT_FALSE(probe.acquire(second));

    // The same file under another spelling is not opened again.
    form->openRequest(home.filePath(QStringLiteral("x/../Second.mdb")));
    EXPECT_EQ(form->session().openFilePath(), second);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(SingleInstance, BringingTheWindowForwardKeepsItsStateAndRestoresAMinimisedOne)
{
    const QString path = createActiveDatabase(QStringLiteral("Diary.mdb"));
    const QByteArray settings = settingsBytes(); // each case starts from these, not maximised
    const QRect normal(40, 50, 700, 520);
    struct Case {
        const char *left; // how the window was left before the request
        std::function<void(TMainForm &)> leave;
        bool maximized; // what it comes back as
    };
    const Case cases[] = {
        {"maximised", [](TMainForm &f) { f.showMaximized(); }, true},
        {"maximised, then minimised", [](TMainForm &f) { f.showMaximized(); f.showMinimized(); }, true},
        {"maximised, then hidden in the tray",
         [](TMainForm &f) {
             f.showMaximized();
             f.showMinimized();
             f.hide();
         },
         true},
        {"normal, then minimised", [](TMainForm &f) { f.showMinimized(); }, false},
        {"normal, then hidden in the tray",
         [](TMainForm &f) {
             f.showMinimized();
             f.hide();
         },
         false},
        {"normal", [](TMainForm &) {}, false},
    };
    InstanceChannel channel(instanceServerName());
    ASSERT_TRUE(channel.listen(false));
    for (const Case &c : cases) {
        for (const bool secondStart : {false, true}) {
            SCOPED_TRACE(std::string(c.left) + (secondStart ? ", a second start naming the open file" : ", a request"));
            writeSettings(settings);
            showForm();
            form->setGeometry(normal);
            c.leave(*form);
            if (secondStart) {
                // What the program does with a later start's request.
                QObject::connect(&channel, &InstanceChannel::requested, form.get(),
                                 [this](const QString &p) { form->openRequest(p); });
                QProcess second;
                start(second, {path});
                ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }));
                ASSERT_TRUE(waitFor([&] { return form->isVisible() && !form->isMinimized(); }));
            } else {
                form->openRequest(QString());
            }
            EXPECT_TRUE(form->isVisible());
            EXPECT_FALSE(form->isMinimized());
            EXPECT_EQ(form->isMaximized(), c.maximized);
            // The platform settles the geometry on its own time.
            if (c.maximized) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return form->width() > normal.width() && form->height() > normal.height(); }))
                    << "maximised, not the normal bounds";
            } else {
                EXPECT_TRUE(QTest::qWaitFor([&] { return form->geometry() == normal; })) << "the normal bounds stay";
            }
            EXPECT_EQ(form->session().openFilePath(), path);
            form.reset();
        }
    }
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(SingleInstance, AFileOpenInAnotherProgramIsRefusedAndAKilledProgramsLockEnds)
{
    const QString path = createActiveDatabase(QStringLiteral("Diary.mdb"));
    QProcess holder;
    start(holder, {});
    DatabaseFileLock probe;
    ASSERT_TRUE(waitFor([&] {
        if (holder.state() == QProcess::NotRunning)
            return true;
        if (probe.acquire(path)) {
            probe.release();
            return false;
        }
        return true;
    }, 90000)) << "the program never held the file"; // a sanitized start under load is slow
    ASSERT_EQ(holder.state(), QProcess::Running) << holder.readAllStandardError().toStdString();

    // This process (another program for the file) is refused with a message, and writes nothing.
    makeForm();
    form->setStartupDatabase(path);
    form->show();
    EXPECT_FALSE(form->session().DatabaseOpen());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.first().text.contains(QStringLiteral("already open in another Korvel Pad program")));
    form.reset();

    // Killed without a chance to clean up: the lock file stays, the lock does not.
    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(20000));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".lock")));
    EXPECT_TRUE(probe.acquire(path)) << probe.message().toStdString();
    probe.release();
}

} // namespace
