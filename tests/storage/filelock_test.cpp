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

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>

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

// What is at a path, without following a link: kind, content or link target.
QString describeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link to ") + info.symLinkTarget();
    if (info.isDir())
        return QStringLiteral("folder");
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
        return QStringLiteral("pipe");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("missing");
    return QStringLiteral("file ") + QString::fromLatin1(f.readAll().toHex());
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Something else than a lock of ours at the lock's name is refused and left exactly as it was;
// the database then opens read-only, saying why, and is not written.
TEST_F(FileLock, WhatIsNotOurLockIsLeftAsItIsAndTheFileOpensReadOnly)
{
    const QString lockName = path + QStringLiteral(".lock");
    const QString target = home.filePath(QStringLiteral("precious.txt"));
    struct Case {
        const char *what;
        std::function<void()> make;
        const char *why;
    };
    const Case cases[] = {
        {"a link to a file", [&] { ASSERT_TRUE(QFile::link(target, lockName)); }, "a symbolic link"},
        {"a link to nowhere", [&] { ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("none")), lockName)); },
         "a symbolic link"},
        {"a link to a lock-like file", [&] {
             writeBytes(home.filePath(QStringLiteral("pid")), "4242\n");
             ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("pid")), lockName));
         }, "a symbolic link"},
        {"a file of other content", [&] { writeBytes(lockName, "my own notes\n"); }, "holds no process number"},
        {"an empty file", [&] { writeBytes(lockName, ""); }, "holds no process number"},
        {"a number and more", [&] { writeBytes(lockName, "4242\n\x1b]0;title\x07\n"); }, "holds no process number"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(lockName)); }, "not a plain file"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(lockName).constData(), 0644), 0); }, "not a plain file"},
    };
    InterfaceTexts texts;
    for (const Case &c : cases) {
        writeBytes(target, "keep me\n");
        c.make();
        const QString before = describeEntry(lockName);
        const QString targetBefore = describeEntry(target);

        DatabaseFileLock lock;
        EXPECT_FALSE(lock.acquire(path)) << c.what;
        EXPECT_FALSE(lock.busy()) << c.what;
        EXPECT_FALSE(lock.held()) << c.what;
        EXPECT_TRUE(lock.message().contains(QLatin1String(c.why))) << c.what << ": " << lock.message().toStdString();
        EXPECT_TRUE(lock.message().contains(lockName)) << c.what;
        lock.release();
        EXPECT_EQ(describeEntry(lockName), before) << c.what;

        // The session reads the file then, and says why it cannot be changed.
        prompts.messages.clear();
        const FileState file = fileState(path);
        TDM dm;
        DatabaseSession session(dm, texts);
        session.OpenDatabase(path);
        EXPECT_TRUE(session.DatabaseOpen()) << c.what;
        EXPECT_TRUE(session.isReadOnly()) << c.what;
        ASSERT_EQ(prompts.messages.size(), 1) << c.what;
        EXPECT_TRUE(prompts.messages.first().text.contains(QStringLiteral("read-only"))) << c.what;
        EXPECT_TRUE(prompts.messages.first().text.contains(QLatin1String(c.why))) << c.what;
        EXPECT_THROW(dm.Connection.execute(QStringLiteral("delete from Items")), engine::EngineError) << c.what;
        session.CloseDatabase();
        EXPECT_EQ(describeEntry(lockName), before) << c.what;
        EXPECT_EQ(describeEntry(target), targetBefore) << c.what;
        EXPECT_EQ(fileState(path), file) << c.what;

        QFileInfo(lockName).isDir() && !QFileInfo(lockName).isSymLink() ? (void)QDir(lockName).removeRecursively()
                                                                         : (void)QFile::remove(lockName);
    }
}

// Another program's lock names only its process number, whatever else its file holds.
TEST_F(FileLock, TheBusyMessageShowsOnlyAProcessNumber)
{
    const QString lockName = path + QStringLiteral(".lock");
    const struct {
        QByteArray content;
        const char *shown; // null: no number shown
    } cases[] = {
        {"4242\n", " (process 4242)"},
        {"4242", " (process 4242)"},
        {"\x1b]0;owned\x07\x1b[2J", nullptr},
        {"42 42\n", nullptr},
        {"", nullptr},
        {QByteArray(4096, '7'), nullptr},
    };
    for (const auto &c : cases) {
        // Held as another program holds it: its own file, locked by the kernel.
        writeBytes(lockName, c.content);
        const int fd = ::open(QFile::encodeName(lockName).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        DatabaseFileLock lock;
        EXPECT_FALSE(lock.acquire(path));
        EXPECT_TRUE(lock.busy()) << c.content.toStdString();
        const QString message = lock.message();
        EXPECT_TRUE(message.contains(QStringLiteral("already open in another Korvel Pad program")));
        for (const QChar ch : message)
            EXPECT_TRUE(ch.isPrint() || ch == QLatin1Char('\n')) << message.toStdString();
        if (c.shown)
            EXPECT_TRUE(message.contains(QLatin1String(c.shown))) << message.toStdString();
        else
            EXPECT_FALSE(message.contains(QStringLiteral("process"))) << message.toStdString();
        ::close(fd);
        EXPECT_EQ(describeEntry(lockName), QStringLiteral("file ") + QString::fromLatin1(c.content.toHex()))
            << "another program's lock is left as it is";
        QFile::remove(lockName);
    }
}

// Giving the lock up removes only the file it made: one put in its place meanwhile stays.
TEST_F(FileLock, ReleasingRemovesOnlyTheFileTheLockMade)
{
    const QString lockName = path + QStringLiteral(".lock");
    DatabaseFileLock lock;
    ASSERT_TRUE(lock.acquire(path));
    EXPECT_EQ(describeEntry(lockName), QStringLiteral("file ") + QString::fromLatin1(
                                           (QByteArray::number(qint64(::getpid())) + '\n').toHex()));
    ASSERT_TRUE(QFile::rename(lockName, home.filePath(QStringLiteral("moved.lock"))));
    writeBytes(lockName, "someone else's\n");
    lock.release();
    EXPECT_EQ(describeEntry(lockName), QStringLiteral("file ") + QString::fromLatin1(QByteArray("someone else's\n").toHex()));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("moved.lock"))));
}

// Makes a folder that takes no new file, even for root (which write permissions do not stop):
// false when this file system cannot be told so.
bool makeUnwritable(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    ::chmod(name.constData(), 0555);
    const auto canMake = [&] {
        QFile probe(folder + QStringLiteral("/probe"));
        const bool made = probe.open(QIODevice::WriteOnly);
        if (made)
            probe.remove();
        return made;
    };
    if (!canMake())
        return true;
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
    return !canMake();
}

void makeWritable(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    ::chmod(name.constData(), 0755);
}

// When no lock file can be made, the file is never opened for writing: it opens read-only with
// a message saying why, and nothing in or beside it changes.
TEST_F(FileLock, WhereNoLockFileCanBeMadeTheFileOpensReadOnly)
{
    // A name whose journal files ("-wal", "-shm") still fit but whose lock (".lock") is too long;
    // made under a short name, as the rollback journal of its making would not fit.
    const QString longName = home.filePath(QString(NAME_MAX - 4, QLatin1Char('d')));
    TDM().CreateDatabase(home.filePath(QStringLiteral("short.mdb")));
    ASSERT_TRUE(QFile::rename(home.filePath(QStringLiteral("short.mdb")), longName));
    const QString folder = home.filePath(QStringLiteral("shut"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString shut = folder + QStringLiteral("/Shut.mdb");
    TDM().CreateDatabase(shut);
    struct Case {
        const char *what;
        QString path;
    };
    const Case cases[] = {{"a lock name too long", longName}, {"a folder that takes no file", shut}};
    const bool shutFolder = makeUnwritable(folder);
    InterfaceTexts texts;
    for (const Case &c : cases) {
        if (c.path == shut && !shutFolder) {
            ADD_FAILURE() << "this file system lets every file be made: " << folder.toStdString();
            continue;
        }
        const FileState before = fileState(c.path);
        DatabaseFileLock lock;
        EXPECT_FALSE(lock.acquire(c.path)) << c.what;
        EXPECT_FALSE(lock.busy()) << c.what;
        EXPECT_TRUE(lock.message().startsWith(QStringLiteral("Cannot make the lock file"))) << lock.message().toStdString();

        prompts.messages.clear();
        TDM dm;
        DatabaseSession session(dm, texts);
        session.OpenDatabase(c.path);
        EXPECT_TRUE(session.DatabaseOpen()) << c.what;
        EXPECT_TRUE(session.isReadOnly()) << c.what;
        ASSERT_EQ(prompts.messages.size(), 1) << c.what;
        EXPECT_TRUE(prompts.messages.first().text.contains(QStringLiteral("read-only"))) << c.what;
        EXPECT_TRUE(prompts.messages.first().text.contains(QStringLiteral("Cannot make the lock file"))) << c.what;
        EXPECT_THROW(dm.Connection.execute(QStringLiteral("delete from Items")), engine::EngineError) << c.what;
        session.CloseDatabase();
        EXPECT_EQ(fileState(c.path), before) << c.what;
    }
    makeWritable(folder);
}

// The lock is taken only for a file known to be ours: refusing another file makes no lock file.
TEST_F(FileLock, AFileThatIsNotOursGetsNoLockFile)
{
    const QString text = home.filePath(QStringLiteral("Letter.mdb"));
    writeBytes(text, "Dear diary\n");
    InterfaceTexts texts;
    TDM dm;
    DatabaseSession session(dm, texts);
    for (const QString &p : {text, home.filePath(QStringLiteral("Missing.mdb"))}) {
        prompts.messages.clear();
        session.OpenDatabase(p);
        EXPECT_FALSE(session.DatabaseOpen());
        EXPECT_EQ(prompts.messages.size(), 1);
        EXPECT_FALSE(QFileInfo::exists(p + QStringLiteral(".lock"))) << p.toStdString();
    }
}

} // namespace
