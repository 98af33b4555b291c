// Each occurrence is announced once: the record of what was announced is written with the
// announcement, survives closing, a crash and edits of the plan, and a later occurrence still
// comes. The database is closed and opened again as the program does between sessions.
#include "organizerfixture.h"

#include "organizer/alarms.h"

#include <sqlite3.h>

using namespace kp;
using namespace kp::organizer;
using namespace kp::test;

namespace {

QList<qint64> announced(const QVector<Announcement> &list)
{
    QList<qint64> ids;
    for (const Announcement &a : list)
        ids.append(a.planId);
    return ids;
}

class AnnouncedOnce : public PlansDatabase {
protected:
    void SetUp() override
    {
        PlansDatabase::SetUp();
        // The store hook, as the main window subscribes it.
        dm.planPosted.add([this](engine::Table &t) { list.planStored(readPlanRow(t)); });
    }
    // Opening the database: a new list and a new monitor (a new start of the program).
    void open(const char *moment)
    {
        dm.Connection.open();
        dm.PlansTable.open();
        list.rebuild(dm.PlansTable, at(moment));
        monitor = AlarmMonitor();
    }
    // Closing it: the watermarks, then the connection. Without them, as after a crash.
    void close(const char *moment, bool crashed = false)
    {
        if (!crashed)
            list.writeWatermarks(dm.PlansTable, at(moment));
        dm.PlansTable.close();
        dm.Connection.close();
    }
    QVector<Announcement> tick(const char *moment) { return monitor.tick(list, true, at(moment)).announce; }
    void failWrites(bool fail)
    {
        const char *sql = fail ? "create trigger NoWrites before update on Plans begin select raise(abort, 'disk full'); end"
                               : "drop trigger NoWrites";
        ASSERT_EQ(sqlite3_exec(dm.Connection.handle(), sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }

    AlarmList list;
    AlarmMonitor monitor;
};

TEST_F(AnnouncedOnce, ADismissedReminderStaysDismissedAfterRestartsAndEdits)
{
    // Wednesday 5 March 2008, 15:00, monthly, fifteen minutes before.
    const qint64 id = addRow(plan(0, "2008-03-05 15:00", "2008-03-05 16:00", 4, QStringLiteral("RRULE:FREQ=MONTHLY")));
    close("2008-03-05 14:00");

    open("2008-03-05 14:40");
    EXPECT_TRUE(tick("2008-03-05 14:40").isEmpty());
    const QVector<Announcement> first = tick("2008-03-05 14:45");
    ASSERT_EQ(announced(first), QList<qint64>({id}));
    EXPECT_EQ(first[0].start, at("2008-03-05 15:00"));
    // The notice is closed (dismissed): nothing of that reaches the list or the file.
    close("2008-03-05 14:46");

    // Started again before the occurrence: not a second time, neither by the first tick nor later.
    open("2008-03-05 14:50");
    EXPECT_TRUE(tick("2008-03-05 14:50").isEmpty());
    EXPECT_TRUE(tick("2008-03-05 14:55").isEmpty());

    // The recurrence changed (monthly to weekly), the reminder too: the 15:00 occurrence is
    // still the one announced.
    ASSERT_TRUE(writeAppointment(dm.PlansTable, id, {ole("2008-03-05 15:00"), ole("2008-03-05 16:00"), QStringLiteral("Plan"),
                                                     QStringLiteral("RRULE:FREQ=WEEKLY")}));
    ASSERT_TRUE(writeReminder(dm.PlansTable, id, 6));
    EXPECT_TRUE(tick("2008-03-05 14:56").isEmpty());
    close("2008-03-05 14:57");

    // And at every later start.
    for (const char *moment : {"2008-03-05 14:58", "2008-03-05 15:00"}) {
        open(moment);
        EXPECT_TRUE(tick(moment).isEmpty()) << moment;
        close(moment);
    }

    // The next occurrence of the new rule, a week later, is new: announced, once.
    open("2008-03-12 13:00");
    EXPECT_TRUE(tick("2008-03-12 13:00").isEmpty());
    const QVector<Announcement> next = tick("2008-03-12 14:00");
    ASSERT_EQ(announced(next), QList<qint64>({id}));
    EXPECT_EQ(next[0].start, at("2008-03-12 15:00"));
    EXPECT_TRUE(tick("2008-03-12 14:30").isEmpty());
    close("2008-03-12 14:31");
    open("2008-03-12 14:40");
    EXPECT_TRUE(tick("2008-03-12 14:40").isEmpty());
}

TEST_F(AnnouncedOnce, AnnouncementsSurviveACrash)
{
    // Closed on Monday evening; on Tuesday the program announces two plans and is killed.
    const QString monday = QStringLiteral("2008-03-03-20-00-00");
    const qint64 once = addRow(plan(0, "2008-03-04 08:00", "2008-03-04 08:30", 4, QString(), QStringLiteral("Once\r\n"), monday));
    const qint64 daily = addRow(plan(0, "2008-03-01 08:10", "2008-03-01 08:20", 4, QStringLiteral("RRULE:FREQ=DAILY"),
                                     QStringLiteral("Daily\r\n"), monday));
    const qint64 later = addRow(plan(0, "2008-03-04 11:00", "2008-03-04 11:30", 4, QString(), QStringLiteral("Later\r\n"), monday));
    close("2008-03-03 20:00", true);

    open("2008-03-04 07:50");
    EXPECT_EQ(announced(tick("2008-03-04 07:50")), QList<qint64>({once}));
    EXPECT_EQ(announced(tick("2008-03-04 07:56")), QList<qint64>({daily}));
    close("2008-03-04 07:57", true);

    // Started again at 09:00: the catch-up finds the 08:00 plan between its watermark and now,
    // but it was announced; the daily one's 08:10 is past.
    open("2008-03-04 09:00");
    EXPECT_TRUE(tick("2008-03-04 09:00").isEmpty());
    // Killed again before the 11:00 plan was due, started at 11:30: that one is caught up.
    close("2008-03-04 09:01", true);
    open("2008-03-04 11:30");
    EXPECT_EQ(announced(tick("2008-03-04 11:30")), QList<qint64>({later}));
    // The daily plan comes back the next day.
    EXPECT_EQ(announced(tick("2008-03-05 08:00")), QList<qint64>({daily}));
}

TEST_F(AnnouncedOnce, AFailedWriteStillAnnouncesOnceAndIsWrittenLater)
{
    const qint64 id = addRow(plan(0, "2008-03-05 15:00", "2008-03-05 16:00", 4));
    close("2008-03-05 14:00");
    open("2008-03-05 14:40");
    const QString before = row(id).subject;

    failWrites(true);
    EXPECT_EQ(announced(tick("2008-03-05 14:45")), QList<qint64>({id})) << "the notice shows all the same";
    EXPECT_EQ(row(id).subject, before) << "nothing was written";
    EXPECT_FALSE(dm.PlansTable.isEditing());
    EXPECT_TRUE(tick("2008-03-05 14:46").isEmpty()) << "not again in this session";

    // The next tick that can write does.
    failWrites(false);
    EXPECT_TRUE(tick("2008-03-05 14:47").isEmpty());
    EXPECT_EQ(row(id).subject, QStringLiteral("2008-03-05-14-47-00;announced=2008-03-05-15-00-00-000"));
    close("2008-03-05 14:48");
    open("2008-03-05 14:50");
    EXPECT_TRUE(tick("2008-03-05 14:50").isEmpty());
}

TEST_F(AnnouncedOnce, AFailedWriteIsMadeGoodWhenTheDatabaseCloses)
{
    const qint64 id = addRow(plan(0, "2008-03-05 15:00", "2008-03-05 16:00", 4));
    close("2008-03-05 14:00");
    open("2008-03-05 14:40");
    failWrites(true);
    EXPECT_EQ(announced(tick("2008-03-05 14:45")), QList<qint64>({id}));
    failWrites(false);
    close("2008-03-05 14:46");
    open("2008-03-05 14:50");
    EXPECT_EQ(row(id).subject, QStringLiteral("2008-03-05-14-46-00;announced=2008-03-05-15-00-00-000"));
    EXPECT_TRUE(tick("2008-03-05 14:50").isEmpty());
}

TEST(AnnouncementRecord, IsKeptAfterTheWatermarkWhichOlderReadersStillRead)
{
    const qint64 moment = msFromOle(ole("2008-03-05 15:00:00.250"));
    const QString text = subjectText(at("2008-03-04 20:00"), moment);
    EXPECT_EQ(text, QStringLiteral("2008-03-04-20-00-00;announced=2008-03-05-15-00-00-250"));
    EXPECT_EQ(parseAnnouncedThrough(text), moment);
    EXPECT_EQ(parseWatermark(text), at("2008-03-04 20:00")) << "the watermark reads as before";
    EXPECT_EQ(subjectText(at("2008-03-04 20:00"), NothingAnnounced), QStringLiteral("2008-03-04-20-00-00"));
    // Before 1899 too (linear milliseconds below zero).
    const qint64 old = msFromOle(ole("1850-06-01 07:45"));
    EXPECT_EQ(parseAnnouncedThrough(subjectText(at("2008-03-04 20:00"), old)), old);

    for (const char *bad : {"", "2008-03-04-20-00-00", "2008-03-04-20-00-00;announced=",
                            "2008-03-04-20-00-00;announced=2008-03-05-15-00-00",
                            "2008-03-04-20-00-00;announced=2008-03-05-15-00-00-250x",
                            "2008-03-04-20-00-00;announced=2008-02-30-15-00-00-000",
                            "2008-03-04-20-00-00;announced=2008-03-05-25-00-00-000",
                            "2008-03-04-20-00-00 announced=2008-03-05-15-00-00-000",
                            "2008-03-04;announced=2008-03-05-15-00-00-000", "Meeting with Anna"})
        EXPECT_EQ(parseAnnouncedThrough(QString::fromLatin1(bad)), NothingAnnounced) << bad;
}

} // namespace
