// korvelpad-cli's import-csv over a real file of contacts and a real database.
#include "storage/datamodule.h"
#include "testsupport.h"
#include "storage/query.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace kp;
using namespace kp::test;

namespace {

// Runs import-csv in a separate korvelpad-cli process and checks its exit status, its two output
// streams and what ends up in the database. Each test creates its own database, starts the command
// on a path, and then looks at the result from outside: through the tree and search commands,
// through a comparison of the file's bytes, or through SQL on a read-only connection. The last
// test starts the process itself instead of using runCli, because it has to act while the import
// is still running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_TRUE returns from the function it stands in, so it needs a void helper, and a failure
    // here does not end the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // The marker keeps an unreadable file apart from an empty one when contents are compared.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(CsvCli, ImportsIntoAFolderWithAMapAndASeparator)
{
    TempHome home;
    const QString db = home.filePath(QStringLiteral("People.mdb"));
    TDM().CreateDatabase(db);
    qint64 folder = 0;
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open();
        // The folder sits directly under the root (OwnerID 0), and its Mode is one that tree
        // prints as [folder].
        c.execute(QStringLiteral("insert into Items (OwnerID, Mode, State, Flags, Title, LinkID) values (0, 32770, 0, 0, 'Friends', 0)"));
        engine::Query q(c);
        q.setSql(QStringLiteral("select ID from Items where Title = 'Friends'"));
        q.open();
        // The database assigns the ID, so it is read back for use as the --parent argument.
        folder = q.integer(0);
        q.close();
        c.close();
    }
    const QString csv = home.filePath(QStringLiteral("people.csv"));
    // A semicolon file whose header has commas in a name: the separator is told, not guessed.
    writeFile(csv, "Vorname;Name, Familie;Mail\r\nAnn;Lee;ann@example.org\r\nBo;\"Smith; Jr\";\r\n");
    const QStringList dbArgs{QStringLiteral("--db"), db};

    // The map separates its pairs with semicolons and each column from its field with an equals
    // sign, so the column "Name, Familie" can keep its comma.
    const CliResult r = runCli(QStringList{QStringLiteral("import-csv"), csv, QStringLiteral("--separator"),
                                           QStringLiteral(";"), QStringLiteral("--parent"), QString::number(folder),
                                           QStringLiteral("--map"),
                                           QStringLiteral("Vorname=First Name;Name, Familie=Last Name;Mail=PersonalEmail")}
                               + dbArgs);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("2 items imported\n"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const CliResult tree = runCli(QStringList{QStringLiteral("tree")} + dbArgs);
    // The quoted field "Smith; Jr" keeps its separator and becomes part of the title, while Bo's
    // empty mail field does not stop his row from being imported.
    EXPECT_EQ(tree.out, QStringLiteral("People [root] + *\n  Friends [folder] +\n    Ann Lee [contact]\n"
                                       "    Bo Smith; Jr [contact]\nRecycle Bin [bin]\n"));
    // The title "Ann Lee" does not contain this text, so a hit shows that the mapped address was
    // stored where search looks.
    const CliResult found = runCli(QStringList{QStringLiteral("search"), QStringLiteral("ann@example")} + dbArgs);
    EXPECT_NE(found.out.indexOf(QStringLiteral("Ann Lee")), -1) << found.out.toStdString();
}

TEST(CsvCli, AFileThatCannotBeReadLeavesTheDatabaseAsItWas)
{
    TempHome home;
    const QString db = home.filePath(QStringLiteral("People.mdb"));
    TDM().CreateDatabase(db);
    const QByteArray before = readFile(db);
    // Two ways to be unreadable: a name that was never created, and a directory given in place of
    // a file.
    for (const QString &path : {home.filePath(QStringLiteral("none.csv")), home.path()}) {
        const CliResult r = runCli({QStringLiteral("import-csv"), path, QStringLiteral("--db"), db});
        EXPECT_EQ(r.status, 1) << path.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("korvelpad-cli: "))) << r.err.toStdString();
        EXPECT_EQ(readFile(db), before) << path.toStdString();
    }
}

// Returns the first column of every result row as text, or an empty list if there are none. Each
// call opens and closes its own read-only connection, so it can be used repeatedly while another
// process is importing.
QStringList rows(const QString &db, const QString &sql)
{
    engine::Connection c;
    c.setConnectionString(connectionStringFor(db));
    c.open(engine::Access::ReadOnly);
    engine::Query q(c);
    q.setSql(sql);
    QStringList lines;
    for (q.open(); !q.eof(); q.next())
        lines << q.value(0).toString();
    q.close();
    c.close();
    return lines;
}

// Killed once its first transaction of contacts is stored, the import leaves whole transactions
// of whole contacts: every contact row named by its item and the other way round.
TEST(CsvCli, AnImportKilledPartWayLeavesWholeContactsOnly)
{
    TempHome home;
    const QString db = home.filePath(QStringLiteral("People.mdb"));
    TDM().CreateDatabase(db);
    // No --map is passed for this file, so the import has to recognise these column names itself.
    // The 1500 rows are enough to need a second transaction.
    QByteArray big = "First Name,Last Name,E-mail Address\n";
    for (int i = 0; i < 1500; ++i)
        big += "Ann" + QByteArray::number(i) + ",Lee,ann" + QByteArray::number(i) + "@example.org\n";
    const QString csv = home.filePath(QStringLiteral("big.csv"));
    writeFile(csv, big);

    QProcess p;
    p.setProgram(binary(QStringLiteral("korvelpad-cli")));
    p.setArguments({QStringLiteral("import-csv"), csv, QStringLiteral("--db"), db});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    // A count query gives one row; value(0) would turn a missing one into an empty string and so
    // into 0.
    const auto stored = [&] { return rows(db, QStringLiteral("SELECT count(*) FROM Contacts")).value(0).toInt(); };
    // Another connection sees only committed rows, so a count above 0 means the first transaction
    // is stored. The wait also ends if the import finishes or fails early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored() > 0 || p.state() != QProcess::Running; }, 600000));
    // SIGKILL cannot be caught, so the import gets no chance to roll back or tidy up.
    if (p.state() == QProcess::Running)
        ::kill(pid_t(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(60000));

    EXPECT_EQ(rows(db, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    const int count = stored();
    // The count is 1000 if the kill came before the second commit and 1500 if it came after; a
    // value such as 1200 would mean that a transaction was split.
    EXPECT_TRUE(count == 1000 || count == 1500) << count << " contacts: not whole transactions";
    // The left join keeps contacts that have no item, with i.ID null, and the second condition
    // finds items that link to another contact.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT c.ID FROM Contacts c LEFT JOIN Items i ON i.ID = c.OwnerID "
                                      "WHERE i.ID IS NULL OR i.LinkID <> c.ID")),
              QStringList()) << "contact rows without their item";
    // The same check from the other side, limited to Mode 2, the items that hold contacts.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT i.ID FROM Items i LEFT JOIN Contacts c ON c.ID = i.LinkID "
                                      "WHERE i.Mode = 2 AND (c.ID IS NULL OR c.OwnerID <> i.ID)")),
              QStringList()) << "contact items without their row";
    const CliResult tree = runCli({QStringLiteral("tree"), QStringLiteral("--db"), db});
    EXPECT_EQ(tree.status, 0) << tree.err.toStdString();
    EXPECT_EQ(tree.out.count(QStringLiteral("[contact]")), count);
}

} // namespace
