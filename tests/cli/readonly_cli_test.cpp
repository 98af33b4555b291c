// korvelpad-cli's commands that only read (tree, export-note, agenda, due, report, birthdays,
// export-ics, backup)
// leave the database file and its folder exactly as they were, on a file whose tree state a
// closing session would rewrite; and files the program must not write are refused by every
// command.
#include "core/oledate.h"
#include "core/paths.h"
#include "storage/datamodule.h"
#include "storage/migration.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Checks that the reading commands of korvelpad-cli change nothing in the database, and that a
// database from a newer version is refused by reading and writing commands alike. SetUp builds a
// file with a note, two folders, a contact and a plan, then writes settings that make it the
// active database. readings() turns the IDs gathered there into command lines, which both tests
// run one by one, comparing the file's state before and after. This first helper turns a readable
// time into the number the tables store.
double ole(const char *text)
{
    return oledate::fromDateTime(QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm")));
}

class ReadingCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database has the folder base to itself and all output goes to out, so the files the
        // commands are asked to write do not count as changes beside the database.
        QDir().mkpath(home.filePath(QStringLiteral("base")));
        QDir().mkpath(home.filePath(QStringLiteral("out")));
        path = home.filePath(QStringLiteral("base/Diary.mdb"));
        ASSERT_EQ(runCli({QStringLiteral("create"), path}).status, 0);
        QFile text(home.filePath(QStringLiteral("out/Minutes.txt")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("Agreed on the plan.\n");
        text.close();
        const CliResult imported = runCli({QStringLiteral("import-note"), text.fileName(), QStringLiteral("--db"), path});
        ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
        noteId = imported.out.trimmed();

        // Two items stored as selected and positions with gaps, sorted by position: closing a
        // session that saves the tree would keep one selection and renumber the positions.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Items (OwnerID, Mode, State, Flags, Title, LinkID) values "
                                 "(0, 32768, 2, 4, 'Work', 0), (0, 32768, 3, 9, 'Private', 0)"));
        c.execute(QStringLiteral("update Items set State = 2, Flags = 6 where ID = ?"), {noteId.toInt()});
        // The birthday falls on 6 March, one day after the 2008-03-05 given to the birthdays
        // command, which must list it as coming up.
        c.execute(QStringLiteral("insert into Contacts (FirstName, LastName, BirthdayFlag, Birthday) values ('Ann', 'Lee', 1, ?)"),
                  {ole("1980-03-06 00:00")});
        // Links the new item to the contact just inserted, whose ID is the highest in Contacts.
        // The query below then finds this item in the same way, as the newest row in Items; report
        // is given the item's ID and not the contact's.
        c.execute(QStringLiteral("insert into Items (OwnerID, Mode, State, Flags, Title, LinkID) "
                                 "select 0, 2, 0, 7, 'Lee Ann', max(ID) from Contacts"));
        engine::Query q(c);
        q.setSql(QStringLiteral("select max(ID) from Items"));
        q.open();
        contactId = QString::number(q.integer(0));
        q.close();
        // The plan does not recur, so MinTime and MaxTime repeat its start and end. The due
        // command asks at 14:50, ten minutes before the start.
        c.execute(QStringLiteral("insert into Plans ([Key], [StartTime], [EndTime], [Notes], [Subject], [Color], "
                                 "[Caption], [Recurrency], [MinTime], [MaxTime]) values (?, ?, ?, ?, '', 4, 0, '', ?, ?)"),
                  {QStringLiteral("{00000000-0000-0000-0000-000000000001}"), ole("2008-03-05 15:00"),
                   ole("2008-03-05 16:00"), QByteArray("Dentist\r\n"), ole("2008-03-05 15:00"), ole("2008-03-05 16:00")});
        c.close();

        QDir().mkpath(paths::userFolder());
        QFile ini(paths::settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // With this entry a command without --db finds the same database, which the second pass of
        // the first test relies on.
        ini.write("[General]\nAutosort=0\n[Databases]\nDatabaseCount=1\nDatabase0=" + path.toUtf8()
                  + "\nActiveDatabase=0\n");
    }

    // The reading commands, each with what its output must contain.
    struct Reading {
        // Without --db: the tests add it when they want the file named.
        QStringList args;
        // QString() asks for nothing in particular, for commands whose result is a file.
        QString out;
    };
    // Built on each call and not kept as a constant, since noteId and contactId are known only
    // once SetUp has run.
    QList<Reading> readings() const
    {
        return {
            {{QStringLiteral("tree")}, QStringLiteral("Diary [root]")},
            {{QStringLiteral("export-note"), noteId, home.filePath(QStringLiteral("out/Minutes.rtf"))}, QString()},
            {{QStringLiteral("agenda"), QStringLiteral("2008-03-05")}, QStringLiteral("15:00-16:00 Dentist\n")},
            {{QStringLiteral("due"), QStringLiteral("--at"), QStringLiteral("2008-03-05 14:50")}, QStringLiteral("15:00 Dentist\n")},
            {{QStringLiteral("report"), contactId, home.filePath(QStringLiteral("out/Ann.pdf"))}, QString()},
            {{QStringLiteral("birthdays"), QStringLiteral("--at"), QStringLiteral("2008-03-05")}, QStringLiteral("Ann Lee\n")},
            {{QStringLiteral("export-ics"), home.filePath(QStringLiteral("out/plans.ics"))}, QStringLiteral("1 plan exported\n")},
            {{QStringLiteral("backup"), home.filePath(QStringLiteral("out/diary.zip"))}, QStringLiteral("Backed up ")},
        };
    }

    TempHome home;
    QString path;
    QString noteId;
    QString contactId;
};

TEST_F(ReadingCli, CommandsThatOnlyReadLeaveTheFileAndItsFolderAsTheyWere)
{
    // The eight readings run twice, sixteen commands in all. The second pass writes over the files
    // the first one left in out.
    for (const bool namedFile : {true, false}) { // --db PATH, and the active database
        for (Reading r : readings()) {
            if (namedFile)
                r.args << QStringLiteral("--db") << path;
            // Taken anew for each command, so a change is blamed on the command that made it and
            // not on all that follow.
            const FileState before = fileState(path);
            const CliResult result = runCli(r.args);
            const std::string command = r.args.join(QLatin1Char(' ')).toStdString();
            ASSERT_EQ(result.status, 0) << command << ": " << result.err.toStdString();
            EXPECT_TRUE(result.err.isEmpty()) << command << ": " << result.err.toStdString();
            EXPECT_TRUE(result.out.contains(r.out)) << command << ": " << result.out.toStdString();
            EXPECT_EQ(fileState(path), before) << command;
        }
    }
    // These two commands have no expected text above, so the files they write are the evidence
    // that they did their work.
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("out/Minutes.rtf"))));
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("out/Ann.pdf"))));
}

TEST_F(ReadingCli, FilesTheProgramMustNotWriteAreRefusedByEveryCommand)
{
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open();
    // One above the version this program knows is enough to make the file count as newer.
    c.setUserVersion(schema::currentVersion + 1);
    c.close();
    QList<Reading> commands = readings();
    commands.append({{QStringLiteral("import-note"), home.filePath(QStringLiteral("out/Minutes.txt"))}, QString()});
    // No plans.ics exists in this test, as no export has succeeded here. The refusal of the
    // database must therefore be what is reported, and not the missing input.
    commands.append({{QStringLiteral("import-ics"), home.filePath(QStringLiteral("out/plans.ics"))}, QString()});
    const FileState before = fileState(path);
    for (Reading r : commands) {
        r.args << QStringLiteral("--db") << path;
        const CliResult result = runCli(r.args);
        const std::string command = r.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_TRUE(result.out.isEmpty()) << command << ": " << result.out.toStdString();
        // Exactly one occurrence: the message must appear, and must not be repeated by a second
        // layer that reports the same failure.
        EXPECT_EQ(result.err.count(QStringLiteral("was made by a newer version of Korvel Pad")), 1)
            << command << ": " << result.err.toStdString();
        EXPECT_EQ(fileState(path), before) << command;
    }
}

} // namespace
