// Connections: closing finishes everything that lives on them, and opening read-only writes
// nothing to the file or beside it.
#include "storage/datamodule.h"
#include "storage/engine.h"
#include "storage/migration.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kp::engine {
namespace {

using test::errorOf;
using test::fileState;

// A database of today's layout with three items, closed.
class ConnectionTest : public ::testing::Test {
protected:
    // The connection is local and closes at the end of the function, so tests start with a file
    // that has no open handle.
    void SetUp() override
    {
        path = home.filePath(QStringLiteral("base.mdb"));
        TDM().CreateDatabase(path);
        Connection c;
        open(c);
        for (const char *title : {"one", "two", "three"})
            c.execute(QStringLiteral("insert into Items (Title) values (?)"), {QString::fromLatin1(title)});
    }

    void open(Connection &c, Access access = Access::ReadWrite)
    {
        c.setConnectionString(connectionStringFor(path));
        c.open(access);
    }
    // Takes the suffix SQLite adds to the full file name: "-wal" asks for base.mdb-wal, the
    // journal, and "-shm" for its shared index.
    bool beside(const char *suffix) const { return QFileInfo::exists(path + QLatin1String(suffix)); }
    // Opens a connection of its own for the count and closes it on return, so a caller can compare
    // the file's state before and after a complete open, read and close.
    int itemCount(Access access = Access::ReadOnly)
    {
        Connection c;
        open(c, access);
        Table items(c, QStringLiteral("Items"));
        items.open();
        return items.recordCount();
    }
    test::TempHome home;
    QString path;
};

// SQLite cannot fully close a handle while prepared statements live on it, and it removes the
// journal only when the last connection closes. The command and the half-read query are therefore
// left alive on purpose, to show that close finishes them itself.
TEST_F(ConnectionTest, CloseFinishesCommandsAndQueriesSoTheFileStandsAlone)
{
    Connection c;
    open(c);
    Command add(c, QStringLiteral("INSERT INTO Items (Title) VALUES (?1)"));
    EXPECT_EQ(add.run({QStringLiteral("four")}), 1);
    Query titles(c);
    titles.setSql(QStringLiteral("SELECT Title FROM Items ORDER BY ID"));
    titles.open();
    titles.next(); // in the middle of its rows
    ASSERT_TRUE(beside("-wal"));

    c.close();
    EXPECT_FALSE(beside("-wal")) << "the journal was folded in and removed";
    EXPECT_FALSE(beside("-shm"));
    // The file alone holds everything, the command's row included.
    const QString copy = home.filePath(QStringLiteral("copy.mdb"));
    // Copies the main file without any journal, so a row still waiting in one would be missing
    // from the count: three from the setup plus the command's one make 4.
    ASSERT_TRUE(QFile::copy(path, copy));
    {
        Connection other;
        other.setConnectionString(connectionStringFor(copy));
        other.open(Access::ReadOnly);
        Query count(other);
        count.setSql(QStringLiteral("SELECT count(*) FROM Items"));
        count.open();
        EXPECT_EQ(count.integer(0), 4);
    }

    // Used afterwards, they say so instead of touching the closed handle.
    EXPECT_TRUE(errorOf([&] { add.run({QStringLiteral("five")}); }).contains(QStringLiteral("closed")));
    EXPECT_FALSE(titles.isOpen());
    EXPECT_TRUE(errorOf([&] { titles.next(); }).contains(QStringLiteral("closed with its database")));
    EXPECT_TRUE(errorOf([&] { titles.value(0); }).contains(QStringLiteral("closed with its database")));

    // Opened again, the query opens anew; the command was prepared on the old handle and stays
    // finished.
    open(c);
    EXPECT_TRUE(errorOf([&] { add.run({QStringLiteral("five")}); }).contains(QStringLiteral("closed")));
    titles.open();
    // The reopened query starts at the first row again, not at the second, where it stood when the
    // connection closed.
    EXPECT_EQ(titles.text(0), QStringLiteral("one"));
    c.close();
    EXPECT_FALSE(beside("-wal"));
}

TEST_F(ConnectionTest, PartsOutlivingTheirConnectionNeverTouchIt)
{
    // Held by pointer so the connection can be destroyed before the command and the query. As
    // plain locals they would be destroyed in the opposite order.
    auto c = std::make_unique<Connection>();
    open(*c);
    Command add(*c, QStringLiteral("INSERT INTO Items (Title) VALUES (?1)"));
    Query titles(*c);
    titles.setSql(QStringLiteral("SELECT Title FROM Items"));
    titles.open();
    c.reset();
    EXPECT_FALSE(beside("-wal"));
    EXPECT_THROW(add.run({QStringLiteral("late")}), EngineError);
    EXPECT_THROW(titles.next(), EngineError);
} // destroyed here without touching the gone connection

TEST_F(ConnectionTest, WorkUndoneLeavesTheFileByteForByteAsItWas)
{
    const test::FileState before = fileState(path);
    {
        Connection c;
        open(c);
        {
            // The outer transaction is never committed. The inner commit makes nothing permanent
            // by itself, so the new table goes along with the inserted row when the outer one is
            // destroyed.
            Transaction outer(c);
            c.execute(QStringLiteral("insert into Items (Title) values ('undone')"));
            Transaction inner(c);
            c.execute(QStringLiteral("create table Extra (ID counter, Name text(20))"));
            inner.commit();
        } // rolled back
        EXPECT_FALSE(c.inTransaction());
        // One statement standing for several, failing at its second column.
        EXPECT_THROW(c.execute(QStringLiteral("alter table Items add Fresh integer, Title text(10)")), EngineError);
        EXPECT_FALSE(c.columns(QStringLiteral("Items")).last().name == QLatin1String("Fresh"));
    }
    EXPECT_EQ(fileState(path), before) << "not even the change counter moved";
}

TEST_F(ConnectionTest, ReadOnlyReadsAndRefusesEveryWriteLeavingTheFileAsItWas)
{
    const test::FileState before = fileState(path);
    {
        Connection c;
        open(c, Access::ReadOnly);
        EXPECT_TRUE(c.isReadOnly());
        Table items(c, QStringLiteral("Items"));
        items.open();
        EXPECT_EQ(items.recordCount(), 3);
        EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("one"));

        // The writes are kept as functions so that one loop can run them against the same open
        // table. They cover plain SQL, prepared commands, row edits, the version number and
        // transactions.
        struct Case {
            const char *name;
            std::function<void()> write;
        };
        const Case cases[] = {
            {"insert statement", [&] { c.execute(QStringLiteral("insert into Items (Title) values (?)"), {QStringLiteral("x")}); }},
            {"create table", [&] { c.execute(QStringLiteral("create table Extra (ID counter, Name text(20))")); }},
            {"alter table", [&] { c.execute(QStringLiteral("alter table Items add Extra integer")); }},
            {"command", [&] { Command(c, QStringLiteral("DELETE FROM Items")).run(); }},
            {"new row", [&] {
                 RowEdit e(items, RowEdit::Insert);
                 e.set(QStringLiteral("Title"), QStringLiteral("x"));
                 e.post();
             }},
            {"changed row", [&] {
                 RowEdit e(items);
                 e.set(QStringLiteral("Title"), QStringLiteral("x"));
                 e.post();
             }},
            {"deleted row", [&] { items.remove(); }},
            {"layout version", [&] { c.setUserVersion(7); }},
            {"inside a transaction", [&] {
                 Transaction t(c);
                 c.execute(QStringLiteral("update Items set Title = 'y'"));
                 t.commit();
             }},
        };
        for (const Case &w : cases) {
            const QString message = errorOf(w.write);
            EXPECT_TRUE(message.contains(QStringLiteral("the database is open read-only")))
                << w.name << ": " << message.toStdString();
            // A refused edit must not leave the table in editing state, or it would carry over
            // into the cases that follow.
            EXPECT_FALSE(items.isEditing()) << w.name;
        }
        EXPECT_EQ(items.recordCount(), 3);
        // The cursor still stands on the first row with its old title, so the refused writes
        // neither moved it nor changed what it shows.
        EXPECT_EQ(items.text(QStringLiteral("Title")), QStringLiteral("one"));
    }
    EXPECT_EQ(fileState(path), before) << "no byte changed and no journal file was left beside it";
}

TEST_F(ConnectionTest, ReadOnlySeesWhatAWriterHoldsInItsJournalAndLeavesTheJournalToIt)
{
    Connection writer;
    open(writer);
    writer.execute(QStringLiteral("insert into Items (Title) values ('from the writer')"));
    ASSERT_TRUE(beside("-wal"));
    // The reader has to combine the file with the writer's journal: three rows from the setup plus
    // one make 4. It must not fold in or delete that journal when it closes.
    EXPECT_EQ(itemCount(Access::ReadOnly), 4) << "the committed row is still only in the journal";
    EXPECT_TRUE(beside("-wal")) << "the writer's journal stays";
    // Writing again after the reader has left shows that the writer's journal still works. Its own
    // close then folds both rows in, which gives 5.
    writer.execute(QStringLiteral("insert into Items (Title) values ('again')"));
    writer.close();
    EXPECT_FALSE(beside("-wal"));
    EXPECT_EQ(itemCount(Access::ReadOnly), 5);
}

TEST_F(ConnectionTest, ReadOnlyKeepsARollbackJournalFileAsItIs)
{
    {
        Connection c;
        open(c);
        // This mode is stored in the file's header, so it still holds after the connection closes
        // and the next opener meets it.
        c.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    const test::FileState before = fileState(path);
    // Byte 19 of an SQLite header is the read version: 1 for a rollback journal, 2 for WAL.
    ASSERT_EQ(before.bytes.at(19), 1) << "a rollback-journal file";
    EXPECT_EQ(itemCount(Access::ReadOnly), 3);
    EXPECT_EQ(fileState(path), before);
}

// Opening for writing normally switches the file to WAL, which changes its header. The check
// passed to open must therefore run first, so that a refused file keeps its bytes.
TEST_F(ConnectionTest, ACheckThatRefusesTheFileRunsBeforeTheJournalModeIsWritten)
{
    {
        Connection c;
        open(c);
        c.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    const test::FileState before = fileState(path);
    for (const Access access : {Access::ReadWrite, Access::ReadOnly}) {
        Connection c;
        c.setConnectionString(connectionStringFor(path));
        int checked = 0;
        const QString message = errorOf([&] {
            c.open(access, [&](Connection &opened) {
                ++checked;
                EXPECT_EQ(opened.userVersion(), schema::currentVersion); // the file can be read by the check
                // The exception leaves open with its text unchanged, and the connection ends up
                // closed, not half open.
                throw EngineError(QStringLiteral("refused by the check"));
            });
        });
        EXPECT_EQ(message, QStringLiteral("refused by the check"));
        EXPECT_EQ(checked, 1);
        EXPECT_FALSE(c.isOpen());
        EXPECT_EQ(fileState(path), before) << "the journal mode was not switched";
    }
    Connection c;
    open(c); // without a check it switches the journal to WAL
    // The counterpart to the loop above: the same file does change when nothing refuses it, so the
    // unchanged bytes there were due to the check.
    EXPECT_EQ(fileState(path).bytes.at(19), 2);
}

TEST_F(ConnectionTest, AConnectionOpenOneWayIsNotReopenedTheOther)
{
    Connection c;
    open(c, Access::ReadOnly);
    // Opening again with the same access is accepted; asking for the other access throws and
    // leaves the connection as it was. Only a close in between allows the change, and it also
    // resets isReadOnly.
    EXPECT_NO_THROW(c.open(Access::ReadOnly));
    EXPECT_THROW(c.open(Access::ReadWrite), EngineError);
    EXPECT_TRUE(c.isReadOnly());
    c.close();
    EXPECT_FALSE(c.isReadOnly());
    open(c);
    EXPECT_FALSE(c.isReadOnly());
}

TEST_F(ConnectionTest, ReadOnlyInAFolderNobodyCanWriteCreatesNothing)
{
    const QString folder = home.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString locked = folder + QStringLiteral("/base.mdb");
    ASSERT_TRUE(QFile::copy(path, locked));
    // The fixture's helpers work on this member, so from here on they open the copy in the locked
    // folder.
    path = locked;
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    // Without write permission on the folder, SQLite can create neither a journal nor its shared
    // index there. The copied file is marked for WAL by the setup's opening, and reading such a
    // file normally needs that index.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                      | QFileDevice::ExeUser);
    // Gives write permission back when the test leaves by any return, the skip below included, so
    // the temporary home can be removed. As a local it is destroyed before the fixture's members.
    struct Unlock {
        QString folder;
        ~Unlock() { QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }
    } unlock{folder};
    if (QFileInfo(folder).isWritable())
        GTEST_SKIP() << "permissions do not bind this user (root)";
    const test::FileState before = fileState(locked);
    EXPECT_EQ(itemCount(Access::ReadOnly), 3);
    EXPECT_EQ(fileState(locked), before);
    EXPECT_TRUE(errorOf([&] { itemCount(Access::ReadWrite); }).contains(QStringLiteral("Cannot open database")));
}

} // namespace
} // namespace kp::engine
