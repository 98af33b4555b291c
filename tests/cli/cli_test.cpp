// Runs the real korvelpad-cli and checks its output and exit status.
#include "core/paths.h"
#include "storage/datamodule.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

using Result = CliResult;

Result cli(const QStringList &args) { return runCli(args); }

// Each row holds exactly seven values in the order of the columns: ID, OwnerID, Mode, State,
// Flags, Title, Password. LinkID is fixed at 0, so contacts and bookmarks added here have no
// linked record.
void addItems(const QString &path, const QList<QVariantList> &rows)
{
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open();
    for (const QVariantList &r : rows)
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (?, ?, ?, ?, ?, ?, ?, 0)"),
                  r);
    c.close();
}

TEST(Cli, CreateMakesAnEmptyDatabaseThatTreeShows)
{
    TempHome home;
    const QString path = home.filePath(QStringLiteral("New Base.mdb"));
    const Result made = cli({QStringLiteral("create"), path});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    EXPECT_TRUE(QFile::exists(path));

    const Result shown = cli({QStringLiteral("tree"), QStringLiteral("--db"), path});
    ASSERT_EQ(shown.status, 0) << shown.err.toStdString();
    // The root is named after the file without its extension, and the bin is listed although no
    // item was added.
    EXPECT_EQ(shown.out, QStringLiteral("New Base [root]\nRecycle Bin [bin]\n"));

    // A second create on the same path must fail instead of replacing the database.
    const Result again = cli({QStringLiteral("create"), path});
    EXPECT_NE(again.status, 0);
    EXPECT_FALSE(again.err.isEmpty());
}

TEST(Cli, TreePrintsEveryNodeInDisplayOrderWithItsMarks)
{
    TempHome home;
    const QString path = home.filePath(QStringLiteral("Diary.mdb"));
    ASSERT_EQ(cli({QStringLiteral("create"), path}).status, 0);
    // OwnerID 0 puts an item under the root and -1 under the bin. Modes 0x8000 and 0x8001 both
    // print as a folder, 1 as a note, 2 as a contact and 4 as a bookmark. State 1 gives Work its
    // "+", State 2 gives Minutes its "*", and the password gives Private its "#", though Doctor
    // inside it is still listed.
    addItems(path, {
        {1, 0, 0x8001, 1, 0, QStringLiteral("Work"), QString()},
        {2, 1, 1, 2, 0, QStringLiteral("Minutes"), QString()},
        {3, 0, 0x8000, 0, 1, QStringLiteral("Private"), QStringLiteral("secret")},
        {4, 3, 2, 0, 0, QStringLiteral("Doctor"), QString()},
        {5, -1, 4, 0, 0, QStringLiteral("Old link"), QString()},
    });
    // Sorted by title (the default): "Diary" before "Recycle Bin", "Private" before "Work".
    const Result sorted = cli({QStringLiteral("tree"), QStringLiteral("--db"), path});
    ASSERT_EQ(sorted.status, 0) << sorted.err.toStdString();
    EXPECT_EQ(sorted.out, QStringLiteral("Diary [root] +\n  Private [folder] #\n    Doctor [contact]\n"
                                         "  Work [folder] +\n    Minutes [note] *\n"
                                         "Recycle Bin [bin]\n  Old link [bookmark]\n"));

    // The settings' Autosort is honoured, and the active database is the default.
    QDir().mkpath(paths::userFolder());
    // QFile does not create folders, hence the mkpath before it.
    QFile ini(paths::settingsFile());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[General]\nAutosort=0\n[Databases]\nDatabaseCount=1\nDatabase0=" + path.toUtf8()
               + "\nActiveDatabase=0\n"));
    // Closing writes the buffered text out; the command is another process and sees only what is
    // on disk.
    ini.close();
    const Result byPosition = cli({QStringLiteral("tree")});
    ASSERT_EQ(byPosition.status, 0) << byPosition.err.toStdString();
    // Without sorting, Work with Flags 0 comes before Private with Flags 1, the reverse of the
    // order by title.
    EXPECT_EQ(byPosition.out, QStringLiteral("Diary [root] +\n  Work [folder] +\n    Minutes [note] *\n"
                                             "  Private [folder] #\n    Doctor [contact]\n"
                                             "Recycle Bin [bin]\n  Old link [bookmark]\n"));
}

TEST(Cli, ABareNameMeansThePerUserFolder)
{
    TempHome home;
    ASSERT_EQ(cli({QStringLiteral("create"), QStringLiteral("diary.mdb")}).status, 0);
    // A name without a folder goes to the per-user folder, not the current one; the same rule then
    // lets --db find it again.
    EXPECT_TRUE(QFile::exists(paths::userFolder() + QStringLiteral("diary.mdb")));
    const Result r = cli({QStringLiteral("tree"), QStringLiteral("--db"), QStringLiteral("diary.mdb")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("diary [root]\nRecycle Bin [bin]\n"));
}

TEST(Cli, ErrorsGoToStandardErrorWithAFailingStatus)
{
    TempHome home;
    const QString missing = home.filePath(QStringLiteral("nope.mdb"));
    // This file exists but is no database, while the missing one is never created, so the two rows
    // reach the same message by different ways.
    const QString notADatabase = home.filePath(QStringLiteral("letter.mdb"));
    QFile f(notADatabase);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just words, no tables\n");
    f.close();
    // An empty errContains matches any message, so such a row checks only that the command fails
    // and says something.
    struct Case {
        QStringList args;
        QString errContains;
    };
    const Case cases[] = {
        {{QStringLiteral("tree"), QStringLiteral("--db"), missing}, QStringLiteral("Cannot connect to \"") + missing + QLatin1Char('"')},
        {{QStringLiteral("tree"), QStringLiteral("--db"), notADatabase}, QStringLiteral("Cannot connect to")},
        {{QStringLiteral("tree"), QStringLiteral("--db")}, QStringLiteral("--db")},
        {{QStringLiteral("tree"), QStringLiteral("extra")}, QStringLiteral("usage")},
        {{QStringLiteral("frobnicate")}, QStringLiteral("unknown command")},
        {{}, QStringLiteral("usage")},
        {{QStringLiteral("create")}, QStringLiteral("usage")},
        {{QStringLiteral("create"), home.filePath(QStringLiteral("no such dir/x.mdb"))}, QString()},
    };
    for (const Case &c : cases) {
        const Result r = cli(c.args);
        EXPECT_NE(r.status, 0) << c.args.join(' ').toStdString();
        // Output must stay empty on failure, so a script that reads it never takes an error for
        // data.
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.errContains)) << r.err.toStdString();
    }
    // Opening a database can create its file; a mistyped path given to tree must not leave one
    // behind.
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
