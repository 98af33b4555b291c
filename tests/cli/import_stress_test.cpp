// korvelpad-cli import-note under stress: several imports racing for the same folder, a damaged
// file, and imports killed at random moments.
#include "storage/datamodule.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <set>

using namespace kp;
using namespace kp::test;

namespace {

// Puts import-note under pressure from outside: several processes at once on one database, a file
// with a broken page, and kills at random moments. The fixture creates the database and a small
// note, startImport launches imports without waiting for them, and the tests then read the file
// through read-only connections to compare items, positions and links between tables. The rows
// helper turns each result row into one line of text, with columns joined by a bar, so whole rows
// can be compared as strings.
QStringList rows(engine::Connection &c, const QString &sql)
{
    engine::Query q(c);
    q.setSql(sql);
    QStringList lines;
    for (q.open(); !q.eof(); q.next()) {
        QStringList values;
        for (int i = 0; i < q.columnCount(); ++i)
            values << q.value(i).toString();
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

class ImportStress : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = home.filePath(QStringLiteral("Stress.mdb"));
        // The database is made by the program itself; without it no test can run, so a failure
        // stops the set-up.
        ASSERT_EQ(runCli({QStringLiteral("create"), db}).status, 0);
        note = home.filePath(QStringLiteral("Minutes.txt"));
        writeNote(note, "Agreed on the plan.\n");
    }
    static void writeNote(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Starts an import and returns at once, so that several can overlap or be killed. The fixture
    // owns the process, and the returned pointer stays valid until the test ends, even when the
    // vector grows.
    QProcess *startImport(const QString &file)
    {
        auto *p = new QProcess;
        processes.emplace_back(p);
        p->setProgram(binary(QStringLiteral("korvelpad-cli")));
        p->setArguments({QStringLiteral("import-note"), file, QStringLiteral("--db"), db});
        p->start();
        return p;
    }
    // Every item as "ID|Title|OwnerID|Mode|LinkID", read without writing.
    QStringList items()
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open(engine::Access::ReadOnly);
        return rows(c, QStringLiteral("SELECT ID, Title, OwnerID, Mode, LinkID FROM Items ORDER BY ID"));
    }

    TempHome home;
    QString db;
    QString note;
    // Declared last and so destroyed first: destroying a QProcess kills a child that is still
    // running, before the fixture's home goes away.
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(ImportStress, ImportsRacingForOneFolderNeverShareAPosition)
{
    // Racing imports either write or are refused by the file's lock while another one writes;
    // those that write never share a position.
    int written = 0;
    for (int round = 0; round < 2; ++round) {
        std::vector<QProcess *> racing;
        for (int i = 0; i < 4; ++i)
            racing.push_back(startImport(note));
        // Waiting for one process does not hold up the others, which keep racing in the meantime.
        for (QProcess *p : racing) {
            ASSERT_TRUE(p->waitForFinished(60000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            if (p->exitCode() == 0)
                ++written;
            else
                EXPECT_TRUE(err.contains(QStringLiteral("already open"))) << err.toStdString();
        }
    }
    // One more after the race, alone: it always writes.
    QProcess *last = startImport(note);
    ASSERT_TRUE(last->waitForFinished(60000));
    EXPECT_EQ(last->exitCode(), 0) << last->readAllStandardError().toStdString();
    ++written;
    engine::Connection c;
    c.setConnectionString(connectionStringFor(db));
    c.open(engine::Access::ReadOnly);
    // For items with the same owner, Flags holds the position; these imports all go to the top
    // level, OwnerID 0.
    const QStringList positions = rows(c, QStringLiteral("SELECT Flags FROM Items WHERE OwnerID = 0 ORDER BY Flags"));
    // One item for each successful run also shows that a refused import left nothing behind.
    ASSERT_EQ(positions.size(), written);
    // A set drops duplicates: positions 1, 2, 2 would leave two values for three imports.
    EXPECT_EQ(std::set<QString>(positions.begin(), positions.end()).size(), size_t(written)) << positions.join(' ').toStdString();
}

TEST_F(ImportStress, ADamagedFileIsNotImportedInto)
{
    // Notes over many pages, then the header of one of its leaf pages broken.
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open();
        // 300 memos of 1000 bytes are more than the largest SQLite page of 65536 bytes can hold,
        // so the table's root must point to other pages instead of holding the rows.
        for (int i = 0; i < 300; ++i)
            c.execute(QStringLiteral("insert into Notes ([Memo], OwnerID) values (?, 0)"), {QByteArray(1000, 'n')});
    }
    int pageSize = 0, root = 0;
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open(engine::Access::ReadOnly);
        pageSize = rows(c, QStringLiteral("PRAGMA page_size")).value(0).toInt();
        root = rows(c, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Notes'")).value(0).toInt();
    }
    ASSERT_GT(pageSize, 0);
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1, so page n starts at (n - 1) * pageSize: with 4096-byte
        // pages, page 5 starts at 16384.
        f.seek(qint64(root - 1) * pageSize);
        const QByteArray header = f.read(12);
        // In SQLite's file format, 0x05 marks an interior table page. Only such a page has the
        // 12-byte header whose last four bytes, big-endian, name the right-most child page.
        ASSERT_EQ(quint8(header.at(0)), 0x05);
        f.seek(qint64(qFromBigEndian<quint32>(header.constData() + 8) - 1) * pageSize);
        // Overwrites the child's 8-byte header, including its type byte, so SQLite can no longer
        // read it as a table page. The root and the rest of the file stay as they were.
        f.write(QByteArray(8, char(0x77)));
    }
    // Taken after the damage, so the refused import must leave even the broken file exactly as it
    // found it.
    const FileState before = fileState(db);
    const CliResult r = runCli({QStringLiteral("import-note"), note, QStringLiteral("--db"), db});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot write into \"%1\": the file is damaged").arg(db)))
        << r.err.toStdString();
    EXPECT_EQ(fileState(db), before);
}

// A kill at any moment leaves a sound file that holds every item it held, each note item with its
// body and each body with its item, and the next run works. The moments are spread over one
// import's usual duration, measured first; the note is large, so many kills land in its write.
TEST_F(ImportStress, AnImportKilledAtAnyMomentLeavesASoundFile)
{
    QByteArray big;
    // Each line has more than 50 bytes, so the note exceeds 1.25 million bytes.
    for (int i = 0; i < 25000; ++i)
        big += "Line " + QByteArray::number(i) + " of a long note that takes a while to store.\n";
    const QString bigNote = home.filePath(QStringLiteral("Long.txt"));
    writeNote(bigNote, big);

    QElapsedTimer clock;
    clock.start();
    QProcess *first = startImport(bigNote);
    ASSERT_TRUE(first->waitForFinished(60000));
    ASSERT_EQ(first->exitCode(), 0) << first->readAllStandardError().toStdString();
    // The measured time includes starting the process. The lower limit of 50 ms keeps the range of
    // random delays from shrinking to almost nothing on a fast machine.
    const qint64 duration = qMax<qint64>(clock.elapsed(), 50);

    const quint32 seed = QRandomGenerator::global()->generate();
    // The seed appears with any failure below, so the same series of delays can be produced again.
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", an import takes " << duration << " ms");
    QRandomGenerator random(seed);
    int completed = 0, killed = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const QStringList before = items();
        QProcess *p = startImport(bigNote);
        ASSERT_TRUE(p->waitForStarted());
        // The delay runs from 0 to just under 1.2 times the measured duration, for example 0 to
        // 599 ms for 500 ms, so some imports may finish before their kill.
        QThread::msleep(quint64(random.bounded(qint64(duration * 12 / 10))));
        if (p->state() == QProcess::Running) {
            ::kill(pid_t(p->processId()), SIGKILL);
            ++killed;
        }
        // Waits until the process is really gone, so that nothing is still writing when the file
        // is checked.
        ASSERT_TRUE(p->waitForFinished(60000));
        // A killed process reports CrashExit and is not counted as completed.
        if (p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0)
            ++completed;

        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open(engine::Access::ReadOnly);
        EXPECT_EQ(rows(c, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        const QStringList after = rows(c, QStringLiteral("SELECT ID, Title, OwnerID, Mode, LinkID FROM Items ORDER BY ID"));
        // Whole rows are compared, so an older item whose title, owner or link changed counts as
        // lost too.
        for (const QString &item : before)
            EXPECT_TRUE(after.contains(item)) << "lost " << item.toStdString();
        // A kill after the commit leaves one new item and a kill before it leaves none; both are
        // right.
        EXPECT_LE(after.size(), before.size() + 1);
        // No half-made item: each note's body row and item name each other.
        EXPECT_EQ(rows(c, QStringLiteral("SELECT n.ID FROM Notes n LEFT JOIN Items i ON i.ID = n.OwnerID "
                                         "WHERE i.ID IS NULL OR i.LinkID <> n.ID")),
                  QStringList()) << "orphan note rows";
        // The same check from the item's side, limited to Mode 1, the items that hold notes.
        EXPECT_EQ(rows(c, QStringLiteral("SELECT i.ID FROM Items i LEFT JOIN Notes n ON n.ID = i.LinkID "
                                         "WHERE i.Mode = 1 AND (n.ID IS NULL OR n.OwnerID <> i.ID)")),
                  QStringList()) << "note items without their body";
        c.close();

        // An ordinary command has to open the file straight after the kill, without any repair
        // step in between.
        const CliResult next = runCli({QStringLiteral("tree"), QStringLiteral("--db"), db});
        EXPECT_EQ(next.status, 0) << next.err.toStdString();
    }
    // Without at least one kill, the rounds above would have tested only undisturbed imports.
    EXPECT_GT(killed, 0) << "every import ended before its kill";
    // The next writing start works too.
    const CliResult last = runCli({QStringLiteral("import-note"), note, QStringLiteral("--db"), db});
    EXPECT_EQ(last.status, 0) << last.err.toStdString();
    // The two counts go into the test report for information and do not affect the result.
    RecordProperty("completed", completed);
    RecordProperty("killed", killed);
}

} // namespace
