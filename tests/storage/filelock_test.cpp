// One program at a time writes a database file: the lock beside it, under any spelling of the
// path, in sessions of this process and in korvelpad-cli.
#include "core/interfacetexts.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "storage/datamodule.h"
#include "storage/filelock.h"
#include "storage/session.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

class FileLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(home.filePath(QStringLiteral("sub")));
        path = home.filePath(QStringLiteral("Diary.mdb"));
        TDM().CreateDatabase(path);
        link = home.filePath(QStringLiteral("sub/Link.mdb"));
        ASSERT_TRUE(QFile::link(path, link));
    }
    // The same file spelt in other ways.
    QStringList spellings() const
    {
        return {path, link, home.filePath(QStringLiteral("sub/../Diary.mdb")),
                home.filePath(QStringLiteral("./Diary.mdb"))};
    }

    TempHome home;
    ScriptedPrompts prompts;
    ScopedInstall<Prompts> installed{&prompts};
    QString path, link;
};

TEST_F(FileLock, OneHolderUnderEverySpellingOfThePath)
{
    DatabaseFileLock held;
    ASSERT_TRUE(held.acquire(path));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".lock")));
    for (const QString &p : spellings()) {
        DatabaseFileLock other;
        EXPECT_FALSE(other.acquire(p)) << p.toStdString();
        EXPECT_TRUE(other.busy());
        EXPECT_TRUE(other.message().contains(QStringLiteral("already open in another Korvel Pad program")))
            << other.message().toStdString();
    }
    // Given up, the lock file goes and the next one takes it, by any path.
    held.release();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".lock")));
    DatabaseFileLock next;
    EXPECT_TRUE(next.acquire(link));
    EXPECT_EQ(DatabaseFileLock::lockPathFor(link), path + QStringLiteral(".lock"));
}

TEST_F(FileLock, ALockFileLeftBehindLocksNothing)
{
    // A crash leaves the file; the kernel's lock went with the process.
    QFile stale(path + QStringLiteral(".lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("4242\n");
    stale.close();
    DatabaseFileLock lock;
    EXPECT_TRUE(lock.acquire(path));
}

TEST_F(FileLock, ASecondSessionIsRefusedWithAMessageAndTheFileUntouched)
{
    InterfaceTexts texts;
    TDM first, second;
    DatabaseSession a(first, texts), b(second, texts);
    a.OpenDatabase(path);
    ASSERT_TRUE(a.DatabaseOpen());
    a.CloseDatabase();
    a.OpenDatabase(path);
    ASSERT_TRUE(a.DatabaseOpen());
    const FileState before = fileState(path);
    for (const QString &p : spellings()) {
        prompts.messages.clear();
        b.OpenDatabase(p);
        EXPECT_FALSE(b.DatabaseOpen()) << p.toStdString();
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages.first().text.contains(QStringLiteral("already open")));
        EXPECT_FALSE(prompts.messages.first().text.contains(QStringLiteral("Cannot connect")));
    }
    EXPECT_EQ(fileState(path), before);
    // Reading needs no lock.
    b.OpenDatabase(link, engine::Access::ReadOnly);
    EXPECT_TRUE(b.DatabaseOpen());
    b.CloseDatabase();

    // Once the first closes, the second opens it.
    a.CloseDatabase();
    b.OpenDatabase(link);
    EXPECT_TRUE(b.DatabaseOpen());
    b.CloseDatabase();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".lock")));
}

TEST_F(FileLock, TheCommandLineWritesOnlyWhatNoProgramHolds)
{
    QFile note(home.filePath(QStringLiteral("plan.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("Plan\n");
    note.close();

    DatabaseFileLock held;
    ASSERT_TRUE(held.acquire(path));
    const QByteArray bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const CliResult refused = runCli({QStringLiteral("import-note"), note.fileName(), QStringLiteral("--db"), link});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("already open in another Korvel Pad program"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    f.close();

    // Reading goes on while it is held.
    const CliResult tree = runCli({QStringLiteral("tree"), QStringLiteral("--db"), path});
    EXPECT_EQ(tree.status, 0) << tree.err.toStdString();

    held.release();
    const CliResult imported = runCli({QStringLiteral("import-note"), note.fileName(), QStringLiteral("--db"), path});
    EXPECT_EQ(imported.status, 0) << imported.err.toStdString();
}

} // namespace
