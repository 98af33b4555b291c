// korvelpad-cli's import-csv over a real file of contacts and a real database.
#include "storage/datamodule.h"
#include "testsupport.h"
#include "storage/query.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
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
        c.execute(QStringLiteral("insert into Items (OwnerID, Mode, State, Flags, Title, LinkID) values (0, 32770, 0, 0, 'Friends', 0)"));
        engine::Query q(c);
        q.setSql(QStringLiteral("select ID from Items where Title = 'Friends'"));
        q.open();
        folder = q.integer(0);
        q.close();
        c.close();
    }
    const QString csv = home.filePath(QStringLiteral("people.csv"));
    // A semicolon file whose header has commas in a name: the separator is told, not guessed.
    writeFile(csv, "Vorname;Name, Familie;Mail\r\nAnn;Lee;ann@example.org\r\nBo;\"Smith; Jr\";\r\n");
    const QStringList dbArgs{QStringLiteral("--db"), db};

    const CliResult r = runCli(QStringList{QStringLiteral("import-csv"), csv, QStringLiteral("--separator"),
                                           QStringLiteral(";"), QStringLiteral("--parent"), QString::number(folder),
                                           QStringLiteral("--map"),
                                           QStringLiteral("Vorname=First Name;Name, Familie=Last Name;Mail=PersonalEmail")}
                               + dbArgs);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("2 items imported\n"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const CliResult tree = runCli(QStringList{QStringLiteral("tree")} + dbArgs);
    EXPECT_EQ(tree.out, QStringLiteral("People [root] + *\n  Friends [folder] +\n    Ann Lee [contact]\n"
                                       "    Bo Smith; Jr [contact]\nRecycle Bin [bin]\n"));
    const CliResult found = runCli(QStringList{QStringLiteral("search"), QStringLiteral("ann@example")} + dbArgs);
    EXPECT_NE(found.out.indexOf(QStringLiteral("Ann Lee")), -1) << found.out.toStdString();
}

TEST(CsvCli, AFileThatCannotBeReadLeavesTheDatabaseAsItWas)
{
    TempHome home;
    const QString db = home.filePath(QStringLiteral("People.mdb"));
    TDM().CreateDatabase(db);
    const QByteArray before = readFile(db);
    for (const QString &path : {home.filePath(QStringLiteral("none.csv")), home.path()}) {
        const CliResult r = runCli({QStringLiteral("import-csv"), path, QStringLiteral("--db"), db});
        EXPECT_EQ(r.status, 1) << path.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("korvelpad-cli: "))) << r.err.toStdString();
        EXPECT_EQ(readFile(db), before) << path.toStdString();
    }
}

} // namespace
