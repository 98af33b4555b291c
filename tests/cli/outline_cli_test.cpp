// korvelpad-cli import-treepad and import-keynote over real files and a real database: the
// outline in the tree, a damaged file keeping the nodes before it, and an import killed part-way.
#include "storage/connection.h"
#include "storage/datamodule.h"
#include "storage/query.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace kp;
using namespace kp::test;

namespace {

// Runs the outline importers of korvelpad-cli as separate processes and judges them from outside:
// by exit status, by what they print and by what the database then holds. The fixture gives every
// test a new database, made with the create command. The tests write their import files with
// writeFile, then compare the printed tree or read the tables directly with rows(). The last test
// starts the process itself and does not go through import(), since it has to watch the work and
// kill it half-way.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Gives one string per result row, its columns joined with '|', so a single-column query yields
// the bare values. A query without rows gives an empty list, which the tests read as "nothing is
// wrong" or, through value(0).toInt(), as a count of 0.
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

class OutlineCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = home.filePath(QStringLiteral("Outline.mdb"));
        ASSERT_EQ(runCli({QStringLiteral("create"), db}).status, 0);
    }
    CliResult import(const char *command, const QString &file, const QStringList &more = {})
    {
        return runCli(QStringList{QString::fromLatin1(command), file, QStringLiteral("--db"), db} + more);
    }
    QString tree() { return runCli({QStringLiteral("tree"), QStringLiteral("--db"), db}).out; }

    TempHome home;
    QString db;
};

TEST_F(OutlineCli, BothFormatsKeepTheirOutlineUnderTheRootOrAFolder)
{
    const QString hjt = home.filePath(QStringLiteral("o.hjt")), knt = home.filePath(QStringLiteral("j.knt"));
    // The line after a title is the node's depth. The depths 0, 1, 2, 1, 0 go down two levels and
    // come back, so D must leave C's branch and become a sibling of B, and E must return to the
    // top.
    writeFile(hjt, "<Treepad version 4.3>\r\n"
                   "<node>\r\nA\r\n0\r\n<end node> 5P9i0s8y19Z\r\n<node>\r\nB\r\n1\r\n<end node> 5P9i0s8y19Z\r\n"
                   "<node>\r\nC\r\n2\r\n<end node> 5P9i0s8y19Z\r\n<node>\r\nD\r\n1\r\n<end node> 5P9i0s8y19Z\r\n"
                   "<node>\r\nE\r\n0\r\n<end node> 5P9i0s8y19Z\r\n");
    // One note holding one node: both become items, hence the 2 reported below. The & before
    // Journal is not part of the expected title.
    writeFile(knt, "#!GFKNT 2.0\r\n%+\r\nNN=&Journal\r\n%-\r\nLV=1\r\nND=Monday\r\n%:\r\n{\\rtf1 rain}\r\n%%\r\n");
    const QString before = tree();
    const CliResult t = import("import-treepad", hjt);
    ASSERT_EQ(t.status, 0) << t.err.toStdString();
    EXPECT_EQ(t.out, QStringLiteral("5 items imported\n"));
    EXPECT_TRUE(t.err.isEmpty()) << t.err.toStdString();
    // Depth 0 is printed after two spaces and each level adds two more, so C at depth 2 has six.
    const QString topLevel = QStringLiteral("  A [note]\n    B [note]\n      C [note]\n    D [note]\n  E [note]\n");
    EXPECT_TRUE(tree().contains(topLevel)) << tree().toStdString();

    // Into a folder of its own.
    ASSERT_EQ(runCli({QStringLiteral("tree"), QStringLiteral("--db"), db}).status, 0);
    QStringList ids;
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open();
        // Mode 32769 is 0x8001, which tree prints as a folder, and owner 0 puts it at the top. The
        // database chooses the ID, so it is read back for --parent.
        c.execute(QStringLiteral("INSERT INTO Items (OwnerID, Mode, Title, Flags) VALUES (0, 32769, 'Inbox', 99)"));
        ids = rows(c, QStringLiteral("SELECT ID FROM Items WHERE Title = 'Inbox'"));
    }
    ASSERT_EQ(ids.size(), 1);
    const CliResult k = import("import-keynote", knt, {QStringLiteral("--parent"), ids[0]});
    ASSERT_EQ(k.status, 0) << k.err.toStdString();
    EXPECT_EQ(k.out, QStringLiteral("2 items imported\n"));
    EXPECT_TRUE(tree().contains(QStringLiteral("  Inbox [folder]\n    Journal [note]\n      Monday [note]\n")))
        << tree().toStdString();
    const CliResult found = runCli({QStringLiteral("search"), QStringLiteral("rain"), QStringLiteral("--db"), db});
    EXPECT_TRUE(found.out.startsWith(QStringLiteral("Monday\t"))) << found.out.toStdString();
    EXPECT_FALSE(before.contains(QStringLiteral("Journal")));
}

TEST_F(OutlineCli, ADamagedFileKeepsTheNodesBeforeAndFailsWithTheMessage)
{
    const QString hjt = home.filePath(QStringLiteral("d.hjt"));
    writeFile(hjt, "<Treepad version 4.3>\r\n<node>\r\nKept\r\n0\r\n<end node> 5P9i0s8y19Z\r\n<node>\r\nLost\r\nzero\r\n");
    const CliResult r = import("import-treepad", hjt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, QStringLiteral("1 items imported\n"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("The depth \"zero\" on line 8 is not a whole number."))) << r.err.toStdString();
    EXPECT_TRUE(tree().contains(QStringLiteral("  Kept [note]\n")));
    EXPECT_FALSE(tree().contains(QStringLiteral("Lost")));

    // A file of the other kind changes nothing, not even the file's bytes.
    const FileState state = fileState(db);
    const CliResult wrong = import("import-keynote", hjt);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Bad format!"))) << wrong.err.toStdString();
    EXPECT_EQ(fileState(db), state);
}

// A kill part-way leaves whole nodes only: every note item with its note row naming it, no note
// row without its item, and a sound file.
TEST_F(OutlineCli, AnImportKilledPartWayLeavesEveryItemWholeOrAbsent)
{
    const int nodes = 40000;
    QByteArray file = "<Treepad version 4.3>\r\n";
    const QByteArray text(300, 'x');
    // The depths run 0, 1, 2, 3 and start again, so a parent stands before its children in the
    // file. The 300-byte texts alone come to 12 MB, which gives the import time to be caught at
    // work.
    for (int i = 0; i < nodes; ++i)
        file += "<node>\r\nNode " + QByteArray::number(i) + "\r\n" + QByteArray::number(i % 4) + "\r\n" + text
            + "\r\n<end node> 5P9i0s8y19Z\r\n";
    const QString hjt = home.filePath(QStringLiteral("big.hjt"));
    writeFile(hjt, file);

    QProcess p;
    p.setProgram(binary(QStringLiteral("korvelpad-cli")));
    p.setArguments({QStringLiteral("import-treepad"), hjt, QStringLiteral("--db"), db});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    // Killed once some batches are stored, while more are being written.
    engine::Connection watcher;
    watcher.setConnectionString(connectionStringFor(db));
    const auto stored = [&] {
        // Opened once the import made its journal: a reader then sees each committed batch.
        if (!watcher.isOpen())
            watcher.open(engine::Access::ReadOnly);
        return rows(watcher, QStringLiteral("SELECT count(*) FROM Items WHERE Title LIKE 'Node %'")).value(0).toInt();
    };
    // The wait also ends when the process is gone, so an import that fails or finishes early is
    // reported by the next assertion at once and not after two minutes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored() >= 600 || p.state() == QProcess::NotRunning; }, 120000));
    ASSERT_EQ(p.state(), QProcess::Running) << "the import ended before it was killed";
    ::kill(pid_t(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    watcher.close();

    engine::Connection c;
    c.setConnectionString(connectionStringFor(db));
    c.open(engine::Access::ReadOnly);
    EXPECT_EQ(rows(c, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    const int items = rows(c, QStringLiteral("SELECT count(*) FROM Items WHERE Title LIKE 'Node %'")).value(0).toInt();
    EXPECT_GE(items, 600);
    EXPECT_LT(items, nodes);
    // A batch stored in part would show here: 650 items would leave a remainder of 50.
    EXPECT_EQ(items % 200, 0) << "batches of whole nodes";
    // The left join keeps items whose note is missing, with NULL in n.ID; an inner join would drop
    // the very rows looked for.
    EXPECT_EQ(rows(c, QStringLiteral("SELECT i.Title FROM Items i LEFT JOIN Notes n ON n.ID = i.LinkID "
                                                 "WHERE i.Mode = 1 AND (n.ID IS NULL OR n.OwnerID <> i.ID OR n.Memo IS NULL)")),
              QStringList());
    EXPECT_EQ(rows(c, QStringLiteral("SELECT n.ID FROM Notes n LEFT JOIN Items i ON i.ID = n.OwnerID "
                                                 "WHERE i.ID IS NULL OR i.LinkID <> n.ID")),
              QStringList());
    // Every stored node below the top has its parent stored.
    EXPECT_EQ(rows(c, QStringLiteral("SELECT i.Title FROM Items i LEFT JOIN Items p ON p.ID = i.OwnerID "
                                                 "WHERE i.OwnerID <> 0 AND p.ID IS NULL")),
              QStringList());
}

} // namespace
