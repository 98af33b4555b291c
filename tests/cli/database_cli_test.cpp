// korvelpad-cli compact, and what the commands do with a file of the older layout.
#include "storage/datamodule.h"
#include "storage/filelock.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Checks what korvelpad-cli does to the database file itself: compact has to shrink it without
// changing the tree, refuse it while another program holds its lock, and upgrade an older layout
// before working on it. The tests prepare a file through the storage classes, run commands on it
// in a separate process, and compare tree output, file size or fileState from before and after.
// The state before is recorded only once the preparation is finished, so that only the command can
// account for a difference.
class DatabaseCli : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so no database is shared between
    // them.
    TempHome home;
};

TEST_F(DatabaseCli, CompactShrinksTheFileAndKeepsTheTree)
{
    const QString path = home.filePath(QStringLiteral("diary.mdb"));
    TDM().CreateDatabase(path);
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // One transaction around all 120 inserts avoids a commit for each row.
        engine::Transaction t(c);
        for (int i = 1; i <= 60; ++i) {
            c.execute(QStringLiteral("insert into Items (Title, Mode, OwnerID, LinkID, Flags) values (?, 1, 0, ?, ?)"),
                      {QStringLiteral("Note %1").arg(i), i, i});
            // Sixty memos of 20000 bytes make about 1.2 million bytes, enough for the later change
            // in size to be clear.
            c.execute(QStringLiteral("insert into Notes (ID, Memo, OwnerID) values (?, ?, ?)"),
                      {i, QByteArray(20000, 'n'), i});
        }
        t.commit();
        // Only IDs divisible by 6 stay (6, 12 and so on up to 60), which is ten of the sixty
        // notes. The deleted rows leave unused space inside the file for compact to give back.
        c.execute(QStringLiteral("delete from Notes where ID % 6 <> 0"));
        c.execute(QStringLiteral("delete from Items where ID % 6 <> 0"));
    }
    const CliResult tree = runCli({QStringLiteral("tree"), QStringLiteral("--db"), path});
    ASSERT_EQ(tree.status, 0) << tree.err.toStdString();
    const qint64 before = QFileInfo(path).size();

    const CliResult compacted = runCli({QStringLiteral("compact"), QStringLiteral("--db"), path});
    EXPECT_EQ(compacted.status, 0) << compacted.err.toStdString();
    EXPECT_TRUE(compacted.err.isEmpty()) << compacted.err.toStdString();
    // The sizes around the compaction itself (opening for changes may add to the file first).
    static const QRegularExpression said(QStringLiteral("^Database was compressed: (.*) \\((\\d+) bytes before, (\\d+) after\\)\n$"));
    // The groups hold the path, the size before and the size after; the anchors make sure that
    // nothing else was printed.
    const QRegularExpressionMatch m = said.match(compacted.out);
    ASSERT_TRUE(m.hasMatch()) << compacted.out.toStdString();
    EXPECT_EQ(m.captured(1), path);
    EXPECT_GE(m.captured(2).toLongLong(), before);
    EXPECT_EQ(m.captured(3).toLongLong(), QFileInfo(path).size());
    // About a sixth of the memo bytes remain, so half the old size leaves ample room for
    // everything else in the file.
    EXPECT_LT(QFileInfo(path).size(), before / 2);
    EXPECT_EQ(runCli({QStringLiteral("tree"), QStringLiteral("--db"), path}).out, tree.out);
}

TEST_F(DatabaseCli, CompactRefusesAFileAnotherProgramHasOpen)
{
    const QString path = home.filePath(QStringLiteral("diary.mdb"));
    TDM().CreateDatabase(path);
    // The test process plays the other program: it holds the lock until this object goes out of
    // scope, after the command has run.
    DatabaseFileLock other;
    ASSERT_TRUE(other.acquire(path));
    // Recorded with the lock already held, so that anything acquire does to the file does not
    // count as a change.
    const FileState before = fileState(path);
    const CliResult r = runCli({QStringLiteral("compact"), QStringLiteral("--db"), path});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("already open in another Korvel Pad program"))) << r.err.toStdString();
    EXPECT_EQ(fileState(path), before);
}

// Reading commands leave an older file as it is and say why; a command that writes brings it up
// to date first, beside a copy.
TEST_F(DatabaseCli, AnOlderFileIsUpgradedOnlyByACommandThatWrites)
{
    const QString path = home.filePath(QStringLiteral("old.mdb"));
    createOlderLayoutFile(path);
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // Writing through a plain connection leaves the layout old, as the refusal below shows.
        // The title is looked for again after the upgrade.
        c.execute(QStringLiteral("insert into Items (Title, Mode, OwnerID, Flags) values ('Diary', 32768, 0, 0)"));
    }
    const FileState before = fileState(path);
    const CliResult read = runCli({QStringLiteral("tree"), QStringLiteral("--db"), path});
    EXPECT_EQ(read.status, 1);
    EXPECT_TRUE(read.err.contains(QStringLiteral("\"%1\" has an older layout").arg(path))) << read.err.toStdString();
    EXPECT_EQ(fileState(path), before);

    const CliResult written = runCli({QStringLiteral("compact"), QStringLiteral("--db"), path});
    EXPECT_EQ(written.status, 0) << written.err.toStdString();
    // The copy made before the upgrade takes the database's full name with .bak added, here
    // old.mdb.bak.
    EXPECT_TRUE(QFileInfo(path + QStringLiteral(".bak")).isFile());
    const CliResult tree = runCli({QStringLiteral("tree"), QStringLiteral("--db"), path});
    EXPECT_EQ(tree.status, 0) << tree.err.toStdString();
    // The item written under the old layout has to survive both the upgrade and the compaction.
    EXPECT_TRUE(tree.out.contains(QStringLiteral("Diary"))) << tree.out.toStdString();
}

} // namespace
