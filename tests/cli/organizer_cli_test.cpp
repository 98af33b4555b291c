// Runs the real korvelpad-cli's organizer commands: `agenda` and `due`, which only read.
#include "core/oledate.h"
#include "core/paths.h"
#include "storage/datamodule.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

using Result = CliResult;

Result cli(const QStringList &args) { return runCli(args); }

// The text must match the pattern exactly, minutes included and without seconds; anything else
// parses to an invalid date and time.
double ole(const QString &text)
{
    return oledate::fromDateTime(QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm")));
}

// One row for the Plans table, in the order the braces of the tests fill it.
struct Row {
    // Both in the form ole() reads, such as "2008-03-05 14:00". They also fill MinTime and
    // MaxTime, for repeating plans too.
    QString start, end;
    // Decides the reminder in these tests: 4 rings 15 minutes before the start, 5 rings 30 minutes
    // before, and 0 stays silent.
    int color;
    // Left empty for a plan that happens once; otherwise the repetition rule, counted from the
    // plan's start.
    QString rule;
    // May hold several lines, but the commands print only the first one.
    QString text;
    // Carries the reminder record instead of a heading: a time, optionally followed by the
    // occurrence last announced.
    QString subject;
};

// Writes straight into the table through bound parameters, so texts with line breaks need no
// quoting. Rows keep the order of the list, which the due test relies on.
void addPlans(const QString &path, const QList<Row> &rows)
{
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open();
    for (const Row &r : rows)
        c.execute(QStringLiteral("insert into Plans ([Key], [StartTime], [EndTime], [Notes], [Subject], [Color], "
                                 "[Caption], [Recurrency], [MinTime], [MaxTime]) values (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
                  {QStringLiteral("{00000000-0000-0000-0000-000000000000}"), ole(r.start), ole(r.end),
                   r.text.toUtf8(), r.subject, r.color, r.rule, ole(r.start), ole(r.end)});
    // Closed before any command opens the file, so the digests taken afterwards compare a file
    // this process no longer uses.
    c.close();
}

// Hashes the whole file, so one changed byte is enough to tell that a command wrote to it.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class OrganizerCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = home.filePath(QStringLiteral("Diary.mdb"));
        // The command itself creates the database. If that fails, the fatal assertion in SetUp
        // keeps the test body from running.
        ASSERT_EQ(cli({QStringLiteral("create"), path}).status, 0);
        // Plans around 5 March 2008: overlapping ones, a monthly and a daily series, one without a
        // reminder, one on the next day, one already started and one running past midnight.
        addPlans(path, {
            {"2008-03-05 14:00", "2008-03-05 15:30", 0, {}, "Review\r\nwith the team\r\n", {}},
            {"2008-03-05 15:00", "2008-03-05 16:00", 4, {}, "Dentist\r\n", "2008-03-04-20-00-00"},
            {"2008-02-05 09:00", "2008-02-05 09:30", 5, "RRULE:FREQ=MONTHLY", "Rent\r\n", {}},
            {"2008-03-01 15:00", "2008-03-01 15:15", 5, "RRULE:FREQ=DAILY", "Pills\r\n", {}},
            {"2008-03-05 15:00", "2008-03-05 15:30", 0, {}, "Silent\r\n", {}},
            {"2008-03-06 15:00", "2008-03-06 16:00", 4, {}, "Tomorrow\r\n", {}},
            {"2008-03-05 08:00", "2008-03-05 08:30", 4, {}, "Started before\r\n", "2008-03-04-20-00-00"},
            {"2008-03-04 23:00", "2008-03-05 01:00", 0, {}, "Night shift\r\n", {}},
        });
    }

    TempHome home;
    QString path;
};

TEST_F(OrganizerCli, AgendaPrintsTheDaysOccurrencesInStartOrder)
{
    const QByteArray before = digest(path);
    const Result r = cli({QStringLiteral("agenda"), QStringLiteral("2008-03-05"), QStringLiteral("--db"), path});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Night shift comes first because it began the evening before and still reaches into this day.
    // Rent falls here as the monthly repeat of 5 February. At 15:00 the repeating Pills follows
    // the two single plans, although it was added before Silent.
    EXPECT_EQ(r.out, QStringLiteral("23:00-01:00 Night shift\n"
                                    "08:00-08:30 Started before\n"
                                    "09:00-09:30 Rent\n"
                                    "14:00-15:30 Review\n"
                                    "15:00-16:00 Dentist\n"
                                    "15:00-15:30 Silent\n"
                                    "15:00-15:15 Pills\n"));
    EXPECT_TRUE(r.err.isEmpty());
    EXPECT_EQ(digest(path), before) << "the file is only read";
    // These are the side files SQLite keeps in write-ahead mode, so a reading command must not
    // leave them behind.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));

    // Only the daily series, begun on 1 March, has an occurrence on this day.
    const Result empty = cli({QStringLiteral("agenda"), QStringLiteral("2008-03-02"), QStringLiteral("--db"), path});
    ASSERT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, QStringLiteral("15:00-15:15 Pills\n"));
}

TEST_F(OrganizerCli, AgendaDefaultsToTodayAndTheActiveDatabase)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    addPlans(path, {{today + QStringLiteral(" 07:30"), today + QStringLiteral(" 07:45"), 0, {}, "Today\r\n", {}}});
    QDir().mkpath(paths::userFolder());
    QFile ini(paths::settingsFile());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Database0 is the first entry of the list, and ActiveDatabase=0 selects it by that index.
    ini.write("[Databases]\nDatabaseCount=1\nDatabase0=" + path.toUtf8() + "\nActiveDatabase=0\n");
    // Closed by hand because the object lives until the end of the test, while the command needs
    // the flushed file now.
    ini.close();
    const Result r = cli({QStringLiteral("agenda")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Looks for one line only, since the daily Pills, and Rent on the fifth of a month, also
    // belong to today.
    EXPECT_TRUE(r.out.contains(QStringLiteral("07:30-07:45 Today\n"))) << r.out.toStdString();
}

TEST_F(OrganizerCli, DuePrintsWhatOneRegularTickWouldAnnounce)
{
    const QByteArray before = digest(path);
    // At 14:50 the Dentist has been due since 14:45 (15:00 less 15 minutes) and Pills since 14:30
    // (less 30).
    const Result r = cli({QStringLiteral("due"), QStringLiteral("--at"), QStringLiteral("2008-03-05 14:50"),
                          QStringLiteral("--db"), path});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // In list order: the Dentist (15 minutes before 15:00) and today's Pills (30 minutes);
    // not the plan that started at 08:00 (only the start-up catch-up would), not "Silent".
    EXPECT_EQ(r.out, QStringLiteral("15:00 Dentist\n15:00 Pills\n"));
    EXPECT_EQ(digest(path), before) << "the file is only read";

    // One minute after the start, neither plan is announced any more. The options come in the
    // other order here, which must make no difference.
    const Result later = cli({QStringLiteral("due"), QStringLiteral("--db"), path, QStringLiteral("--at"),
                              QStringLiteral("2008-03-05 15:01")});
    ASSERT_EQ(later.status, 0) << later.err.toStdString();
    EXPECT_TRUE(later.out.isEmpty()) << later.out.toStdString();

    // Rent repeats on 5 April at 09:00 with a lead of 30 minutes, so 08:30 is the very first
    // minute at which it is due.
    const Result rent = cli({QStringLiteral("due"), QStringLiteral("--at"), QStringLiteral("2008-04-05 08:30"),
                             QStringLiteral("--db"), path});
    EXPECT_EQ(rent.out, QStringLiteral("09:00 Rent\n"));
}

// A monthly plan made on 31 January rings where the calendar shows it: on the 28th of every
// later month, never on a 31st; occurrences the program has announced are not due again.
TEST_F(OrganizerCli, DueFollowsTheOccurrencesTheAgendaShows)
{
    // The two plans differ only in text and record. The second has its occurrence of 28 March 2009
    // marked as announced, so it is first due again on 28 April.
    addPlans(path, {
        {"2009-01-31 09:00", "2009-01-31 10:00", 4, "RRULE:FREQ=MONTHLY", "Month end\r\n", {}},
        {"2009-01-31 09:00", "2009-01-31 10:00", 4, "RRULE:FREQ=MONTHLY", "Month end, seen\r\n",
         "2009-03-27-20-00-00;announced=2009-03-28-09-00-00-000"},
    });
    const QByteArray before = digest(path);
    struct Case {
        const char *day;
        // The lead of 15 minutes opens at 08:45, so 08:50 lies inside it. The fixture's own plans
        // are not due at that time on these days.
        const char *due; // at 08:50
    } const cases[] = {
        {"2009-02-28", "09:00 Month end\n"}, // up to the one recorded, all count as announced
        {"2009-03-28", "09:00 Month end\n"},
        {"2009-04-28", "09:00 Month end\n09:00 Month end, seen\n"},
        {"2009-03-31", ""},
        {"2009-05-31", ""},
    };
    for (const Case &c : cases) {
        const QString day = QString::fromLatin1(c.day);
        const Result due = cli({QStringLiteral("due"), QStringLiteral("--at"), day + QStringLiteral(" 08:50"), QStringLiteral("--db"), path});
        ASSERT_EQ(due.status, 0) << due.err.toStdString();
        EXPECT_EQ(due.out, QString::fromLatin1(c.due)) << c.day;
        const Result agenda = cli({QStringLiteral("agenda"), day, QStringLiteral("--db"), path});
        ASSERT_EQ(agenda.status, 0) << agenda.err.toStdString();
        // The agenda must show the plan exactly on the days when something is due. The line break
        // in the searched text keeps "Month end, seen" from matching.
        EXPECT_EQ(agenda.out.contains(QStringLiteral("09:00-10:00 Month end\n")), !QString::fromLatin1(c.due).isEmpty())
            << c.day << ' ' << agenda.out.toStdString();
    }
    EXPECT_EQ(digest(path), before) << "due only reads";
}

TEST_F(OrganizerCli, BadArgumentsAndMissingFilesFail)
{
    const QString missing = home.filePath(QStringLiteral("nope.mdb"));
    struct Case {
        // The complete command line, unlike a shared prefix, because some rows leave out --db or
        // its value.
        QStringList args;
        QString errContains;
    };
    // 2008-02-30 has the right form but is no real day. A trailing --db or --at lacks its value
    // and must be named in the message. due needs --at with both day and time, and does not fall
    // back to the present moment.
    const Case cases[] = {
        {{QStringLiteral("agenda"), QStringLiteral("05.03.2008"), QStringLiteral("--db"), path}, QStringLiteral("usage")},
        {{QStringLiteral("agenda"), QStringLiteral("2008-02-30"), QStringLiteral("--db"), path}, QStringLiteral("usage")},
        {{QStringLiteral("agenda"), QStringLiteral("2008-03-05"), QStringLiteral("extra"), QStringLiteral("--db"), path}, QStringLiteral("usage")},
        {{QStringLiteral("agenda"), QStringLiteral("--db")}, QStringLiteral("--db")},
        {{QStringLiteral("agenda"), QStringLiteral("2008-03-05"), QStringLiteral("--db"), missing}, QStringLiteral("Cannot connect to \"") + missing},
        {{QStringLiteral("due"), QStringLiteral("--db"), path}, QStringLiteral("usage")},
        {{QStringLiteral("due"), QStringLiteral("--at"), QStringLiteral("2008-03-05"), QStringLiteral("--db"), path}, QStringLiteral("usage")},
        {{QStringLiteral("due"), QStringLiteral("--at")}, QStringLiteral("--at")},
        {{QStringLiteral("due"), QStringLiteral("--at"), QStringLiteral("2008-03-05 14:50"), QStringLiteral("--db"), missing}, QStringLiteral("Cannot connect to")},
    };
    for (const Case &c : cases) {
        const Result r = cli(c.args);
        EXPECT_NE(r.status, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.errContains)) << r.err.toStdString();
    }
    // Opening a database that does not exist must fail without creating an empty file under that
    // name.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
