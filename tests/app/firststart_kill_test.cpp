// The program's first start killed at random moments: afterwards there is either no example
// database or a whole, sound one, and the next start makes or opens it without a word.
#include "app/firststart.h"
#include "core/interfacetexts.h"
#include "core/paths.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "storage/datamodule.h"
#include "storage/session.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace kp;
using namespace kp::test;

namespace {

QStringList rows(engine::Connection &c, const QString &sql)
{
    engine::Query q(c);
    q.setSql(sql);
    QStringList lines;
    for (q.open(); !q.eof(); q.next())
        lines << q.value(0).toString();
    return lines;
}

// The example's items, each with its detail row naming it back.
void expectWholeExample(const QString &path)
{
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open(engine::Access::ReadOnly);
    EXPECT_EQ(rows(c, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(rows(c, QStringLiteral("SELECT Title FROM Items ORDER BY ID")),
              QStringList({QStringLiteral("Getting started"), QStringLiteral("Welcome to Korvel Pad"),
                           QStringLiteral("Jane Example"), QStringLiteral("Qt documentation")}));
    EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*) FROM Items i JOIN Notes n ON n.ID = i.LinkID AND n.OwnerID = i.ID")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*) FROM Items i JOIN Contacts n ON n.ID = i.LinkID AND n.OwnerID = i.ID")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*) FROM Items i JOIN Links n ON n.ID = i.LinkID AND n.OwnerID = i.ID")),
              QStringList{QStringLiteral("1")});
}

std::unique_ptr<QProcess> startProgram()
{
    auto p = std::make_unique<QProcess>();
    p->setProgram(binary(QStringLiteral("korvelpad")));
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start();
    return p;
}

void killAndWait(QProcess &p)
{
    if (p.state() != QProcess::NotRunning)
        ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished(30000);
}

TEST(FirstStartKill, AStartKilledAtAnyMomentLeavesNoExampleOrAWholeOneAndTheNextStartWorks)
{
    // How long a start takes to put the example in place, on this machine and build.
    qint64 duration = 0;
    {
        TempHome home;
        const QString sample = paths::userFolder() + QStringLiteral("sample.mdb");
        QElapsedTimer clock;
        clock.start();
        auto p = startProgram();
        ASSERT_TRUE(p->waitForStarted());
        // The event loop runs meanwhile, so a program that ends early is seen to have ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(sample) || p->state() != QProcess::Running; }, 60000))
            << "no example after a minute";
        duration = clock.elapsed();
        killAndWait(*p);
        ASSERT_TRUE(QFileInfo::exists(sample)) << "the program made no example";
        expectWholeExample(sample);
    }

    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", start takes " << duration << " ms");
    QRandomGenerator random(seed);
    int withExample = 0, whileMaking = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        TempHome home;
        const QString folder = paths::userFolder();
        const QString sample = folder + QStringLiteral("sample.mdb");
        auto p = startProgram();
        ASSERT_TRUE(p->waitForStarted());
        // Most of a start is the program loading; the example is made towards its end.
        QThread::msleep(quint64(duration * 4 / 10 + random.bounded(qint64(duration * 9 / 10 + 1))));
        killAndWait(*p);
        const QStringList pieces = QDir(folder).entryList({QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden);
        if (!pieces.isEmpty())
            ++whileMaking;

        if (QFileInfo::exists(sample)) {
            ++withExample;
            EXPECT_GT(QFileInfo(sample).size(), 0) << "never an empty example";
            expectWholeExample(sample);
        }

        // The next start.
        ScriptedPrompts prompts;
        const ScopedInstall<Prompts> installed(&prompts);
        prepareFirstStart();
        TDM dm;
        InterfaceTexts texts;
        DatabaseSession session(dm, texts);
        session.OpenDatabase(QStringLiteral("sample.mdb"));
        EXPECT_TRUE(session.DatabaseOpen());
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.value(0).text.toStdString();
        session.CloseDatabase();
        expectWholeExample(sample);
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden).isEmpty())
            << "pieces of the killed start are gone";
    }
    RecordProperty("rounds_with_example", withExample);
    RecordProperty("rounds_killed_while_making_it", whileMaking);
}

} // namespace
