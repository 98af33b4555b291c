/*
 * Builds a database file in which deleted rows have left most pages unused, then checks that
 * compaction shrinks it without losing data. Compaction runs in two ways: through an open session,
 * which is closed, compacted and opened again, or directly on a closed file by its path. In the
 * session form one callback runs while the file is closed and a second receives the failure text,
 * and the tests take their snapshots in both. Single steps (copy, check, replace) can be swapped
 * for failing ones, to show that the file and its folder end up unchanged.
 */
#include "core/interfacetexts.h"
#include "core/prompts.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "storage/compaction.h"
#include "storage/datamodule.h"
#include "storage/filelock.h"
#include "storage/session.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Member order matters, since destruction runs in reverse: the session goes before the data module
// and texts it was built on, and the temporary home goes last, after whatever still has files open
// in it.
class CompactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = home.userFolder() + QStringLiteral("home.mdb");
        TDM().CreateDatabase(path);
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // One transaction covers the inserts and the deletes; without the commit at the end it
        // would be rolled back and the file would hold no notes at all.
        engine::Transaction t(c);
        // 120 notes of 16 KB, three in four deleted again: their pages stay in the file.
        for (int i = 1; i <= 120; ++i) {
            c.execute(QStringLiteral("insert into Items (Title, Mode, OwnerID, LinkID) values (?, 1, 0, ?)"),
                      {QStringLiteral("Note %1").arg(i), i});
            c.execute(QStringLiteral("insert into Notes (ID, Memo, OwnerID) values (?, ?, ?)"),
                      {i, QByteArray(16 * 1024, char('a' + i % 26)), i});
        }
        // IDs 4, 8 ... 120 survive, so 30 notes of 16 KB remain: 480 KB of the 1920 KB written.
        // Later tests count on this ratio, and on note 8 being among the survivors.
        c.execute(QStringLiteral("delete from Notes where ID % 4 <> 0"));
        c.execute(QStringLiteral("delete from Items where ID % 4 <> 0"));
        t.commit();
    }
    // Runs after a failed ASSERT too, so a test that stops early still closes its database.
    void TearDown() override { session.CloseDatabase(); }

    // Every row of every table, hashed: equal when the file holds the same rows.
    static QByteArray rowsOf(const QString &file)
    {
        // Opened read-only, so that taking the hash cannot change the file being compared.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(file));
        c.open(engine::Access::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // The schema query leaves out the root page numbers, because compaction may move tables to
        // other pages while the contents stay equal. The ORDER BY clauses keep the hash
        // independent of where rows are stored.
        for (const char *sql : {"SELECT type, name, sql FROM sqlite_master ORDER BY name",
                                "SELECT * FROM Items ORDER BY ID", "SELECT * FROM Notes ORDER BY ID",
                                "SELECT * FROM Contacts ORDER BY ID", "SELECT * FROM Plans ORDER BY ID"}) {
            engine::Query q(c);
            q.setSql(QString::fromLatin1(sql));
            for (q.open(); !q.eof(); q.next())
                for (int i = 0; i < q.columnCount(); ++i)
                    hash.addData(q.value(i).toByteArray() + '|');
        }
        return hash.result();
    }

    TempHome home;
    QString path;
    ScriptedPrompts prompts;
    ScopedInstall<Prompts> installedPrompts{&prompts};
    TDM dm;
    InterfaceTexts texts;
    DatabaseSession session{dm, texts};
};

TEST_F(CompactionTest, ShrinksTheFileKeepsEveryRowAndOpensItAgain)
{
    const QByteArray rows = rowsOf(path);
    session.OpenDatabase(path);
    ASSERT_TRUE(session.DatabaseOpen());
    qint64 closedSize = 0;
    QStringList folder;
    // Starts with a text that success would not give, so the later comparison with an empty string
    // also proves that the second callback ran.
    QString failure = QStringLiteral("not called");
    // The first callback sees the file after the session has let go of it, so the size and the
    // folder listing it takes are those of a closed database. The second compares the listing
    // again, which shows that the temporary copy is gone by then.
    const bool done = compactOpenDatabase(session, {[&] {
                                                        closedSize = QFileInfo(path).size();
                                                        folder = fileState(path).folder;
                                                    },
                                                    [&](const QString &why) {
                                                        failure = why;
                                                        EXPECT_EQ(fileState(path).folder, folder) << "no copy left";
                                                    }});
    EXPECT_TRUE(done);
    EXPECT_EQ(failure, QString());
    EXPECT_TRUE(session.DatabaseOpen());
    EXPECT_EQ(session.openFilePath(), path);
    EXPECT_TRUE(prompts.messages.isEmpty());
    session.CloseDatabase();
    // Measured after closing, like the size it is compared with. About a quarter of the note data
    // is left, so a limit of one half leaves room for the other tables and for page overhead.
    EXPECT_LT(QFileInfo(path).size(), closedSize / 2) << "the deleted notes' pages are gone";
    EXPECT_EQ(rowsOf(path), rows);
}

TEST_F(CompactionTest, AFailureAtAnyStepLeavesTheFileAsItWasAndOpensItAgain)
{
    const CompactionSteps standard = CompactionSteps::standard();
    // ReadWrite is needed here: WriteOnly alone would make QFile truncate the file before the
    // bytes are written. A failed ASSERT leaves only this lambda, not the test.
    const auto overwrite = [](const QString &file, qint64 at, const QByteArray &bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(at));
        f.write(bytes);
    };
    struct Case {
        const char *name;
        CompactionSteps steps;
        QString reason;
    };
    CompactionSteps halfCopy = standard, damagedCopy = standard, rowLost = standard, checkFails = standard,
                    renameFails = standard;
    // Leaves a 15-byte target behind and then throws, so the case also requires the unfinished
    // file to be removed again.
    halfCopy.copy = [](engine::Connection &, const QString &target) {
        QFile f(target);
        if (f.open(QIODevice::WriteOnly))
            f.write("SQLite format 3");
        throw Error(QStringLiteral("database or disk is full"));
    };
    // The engine's own check finds a copy written wrong.
    damagedCopy.copy = [&](engine::Connection &source, const QString &target) {
        standard.copy(source, target);
        // The database header lies in the first 100 bytes and stays intact; only bytes 4096 to
        // 6095 are spoiled.
        overwrite(target, 4096, QByteArray(2000, '\xff')); // the first table's page
    };
    // The copy remains a well-formed database that is one note short, so a check of its structure
    // alone would pass it. Note 8 exists because 8 % 4 is 0. The local connection closes on
    // return, before the next step looks at the copy.
    rowLost.copy = [&](engine::Connection &source, const QString &target) {
        standard.copy(source, target);
        engine::Connection copy;
        copy.setConnectionString(connectionStringFor(target));
        copy.open();
        copy.execute(QStringLiteral("delete from Notes where ID = 8"));
    };
    checkFails.check = [](const QString &, const FileInventory &) { throw Error(QStringLiteral("checked and refused")); };
    renameFails.replace = [](const QString &, const QString &) { throw Error(QStringLiteral("Cannot put it in place")); };
    const Case cases[] = {
        {"the copy fails half-way", halfCopy, QStringLiteral("database or disk is full")},
        {"the copy is damaged", damagedCopy, QStringLiteral("failed its check")},
        {"the copy lost a row", rowLost, QStringLiteral("its row counts differ from the database's")},
        {"the check fails", checkFails, QStringLiteral("checked and refused")},
        {"the rename fails", renameFails, QStringLiteral("Cannot put it in place")},
    };
    // The cases share one file, so each round also depends on the round before having left it
    // usable.
    for (const Case &c : cases) {
        session.OpenDatabase(path);
        ASSERT_TRUE(session.DatabaseOpen()) << c.name;
        FileState closed;
        QString failure;
        const bool done = compactOpenDatabase(session, {[&] { closed = fileState(path); },
                                                        [&](const QString &why) {
                                                            failure = why;
                                                            // Compared inside the callback, against the snapshot
                                                            // taken while the file was closed, because reopening
                                                            // can put journal files beside it.
                                                            EXPECT_EQ(fileState(path), closed) << c.name;
                                                        }},
                                              c.steps);
        EXPECT_FALSE(done) << c.name;
        EXPECT_TRUE(failure.contains(c.reason)) << c.name << ": " << failure.toStdString();
        EXPECT_TRUE(session.DatabaseOpen()) << c.name;
        // Proves that the first callback ran; otherwise an empty snapshot would have been
        // compared.
        EXPECT_FALSE(closed.bytes.isEmpty()) << c.name;
        session.CloseDatabase();
    }
}

// A program that only reads the file keeps its journal from being folded in and emptied; a
// compacted file renamed in beside that journal would meet pages of the old one.
TEST_F(CompactionTest, AFileAnotherProgramIsReadingIsLeftAsItWas)
{
    session.OpenDatabase(path);
    ASSERT_TRUE(session.DatabaseOpen());
    // Written through the session's own connection, so the journal holds a committed row that
    // compaction would first have to fold in.
    dm.Connection.execute(QStringLiteral("insert into Items (Title, OwnerID) values ('in the journal', 0)"));
    engine::Connection reader;
    reader.setConnectionString(connectionStringFor(path));
    reader.open(engine::Access::ReadOnly);
    engine::Query reading(reader);
    reading.setSql(QStringLiteral("SELECT Title FROM Items ORDER BY ID"));
    // The query stays on its first row. While it is unfinished, SQLite keeps the reader's snapshot
    // and cannot reset the journal.
    reading.open(); // a read in progress
    ASSERT_FALSE(reading.eof());

    FileState closed;
    QString failure;
    EXPECT_FALSE(compactOpenDatabase(session, {[&] { closed = fileState(path); },
                                               [&](const QString &why) {
                                                   failure = why;
                                                   EXPECT_EQ(fileState(path), closed);
                                               }}));
    EXPECT_EQ(failure, QStringLiteral("\"%1\" is being read by another program; close it there and try again").arg(path));
    EXPECT_TRUE(session.DatabaseOpen());
    // The query ends before its connection, and the session closes last, so that the direct
    // compaction below finds the file unused.
    reading.close();
    reader.close();
    session.CloseDatabase();
    EXPECT_NO_THROW(compactDatabaseFile(path)) << "once the reader is gone";
}

TEST_F(CompactionTest, NoOtherProgramOpensTheFileWhileItIsCompacted)
{
    session.OpenDatabase(path);
    ASSERT_TRUE(session.DatabaseOpen());
    CompactionSteps steps = CompactionSteps::standard();
    // Taken by value before the step is replaced. The new lambda calls this copy; calling
    // steps.copy from inside it would recurse without end.
    const auto copy = steps.copy;
    // Plays a second program with its own data module, session and prompts, so the refusal lands
    // in otherPrompts and not in the fixture's list. The ASSERT on the count guards the index into
    // the messages below.
    const auto secondOpener = [&](const char *when) {
        ScriptedPrompts otherPrompts;
        ScopedInstall<Prompts> installed{&otherPrompts};
        TDM otherDm;
        DatabaseSession other(otherDm, texts);
        other.OpenDatabase(path);
        EXPECT_FALSE(other.DatabaseOpen()) << when;
        ASSERT_EQ(otherPrompts.messages.size(), 1) << when;
        EXPECT_TRUE(otherPrompts.messages[0].text.contains(QStringLiteral("already open in another Korvel Pad program")))
            << when << ": " << otherPrompts.messages[0].text.toStdString();
    };
    steps.copy = [&](engine::Connection &source, const QString &target) {
        secondOpener("while the copy is written");
        copy(source, target);
    };
    const auto replace = steps.replace;
    steps.replace = [&](const QString &from, const QString &to) {
        replace(from, to);
        // The path now names the newly written file, so a refusal here shows that the lock
        // outlasts the exchange of the file itself.
        secondOpener("right after the rename");
    };
    ASSERT_TRUE(compactOpenDatabase(session, {}, steps));
    ASSERT_TRUE(session.DatabaseOpen());
    secondOpener("once it is open again");
    session.CloseDatabase();
    // A fresh lock succeeds only if closing the session gave up the one it held.
    DatabaseFileLock lock;
    EXPECT_TRUE(lock.acquire(path)) << "given up with the file";
}

// Compacts through a symbolic link. Renaming the new file over the link's own path would turn the
// link into a plain file and leave the real database large, so the replacement has to go to the
// link's target.
TEST_F(CompactionTest, ALinkStaysALinkToTheCompactedFile)
{
    const QString link = home.filePath(QStringLiteral("link.mdb"));
    ASSERT_TRUE(QFile::link(path, link));
    const QByteArray rows = rowsOf(path);
    const qint64 before = QFileInfo(path).size();
    const CompactionSizes sizes = compactDatabaseFile(link);
    EXPECT_EQ(sizes.before, before);
    EXPECT_EQ(sizes.after, QFileInfo(path).size());
    EXPECT_LT(sizes.after, before);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), path);
    EXPECT_EQ(rowsOf(path), rows);
}

TEST_F(CompactionTest, ADamagedFileIsNotCompacted)
{
    const QByteArray rows = rowsOf(path);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(4096)); // the first table's page
        f.write(QByteArray(100, '\x5a'));
    }
    // Taken after the damage, since the file must keep exactly these bytes, damaged page included.
    const FileState before = fileState(path);
    const QString failure = errorOf([&] { compactDatabaseFile(path); });
    EXPECT_TRUE(failure.contains(QStringLiteral("damaged"))) << failure.toStdString();
    EXPECT_EQ(fileState(path), before);
}

} // namespace
