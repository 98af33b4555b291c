// The alarm monitor's logic at fixed moments: lead times, watermarks, the list's rebuild and
// store hook, and what each timer tick announces.
#include "organizerfixture.h"

#include "organizer/alarms.h"

#include <sqlite3.h>

#include <functional>

using namespace kp;
using namespace kp::organizer;
using namespace kp::test;

namespace {

// Reduces announcements to their plan ids in the order given, so one comparison covers which plans
// were announced, in what order and how often.
QList<qint64> announced(const QVector<Announcement> &list)
{
    QList<qint64> ids;
    for (const Announcement &a : list)
        ids.append(a.planId);
    return ids;
}

// The build time matters for rows without a usable watermark or without a reminder, which take it
// as theirs. The default lies before the days on which the plans in these tests start.
AlarmList listOf(const QVector<PlanRow> &rows, const char *builtAt = "2008-03-01 00:00")
{
    AlarmList list;
    list.rebuild(rows, at(builtAt));
    return list;
}

TEST(Reminders, LeadTimesOfTheTwentyFiveChoices)
{
    // The index is the reminder choice as the plan stores it. Choices 0 and 1 both have a lead of
    // 0 but differ in meaning: 0 is "No remind", 1 announces at the start, so code must test the
    // index and not the seconds.
    const int seconds[] = {0,     0,     300,   600,   900,   1800,  3600,   7200,   10800,
                           14400, 18000, 21600, 25200, 28800, 32400, 36000,  39600,  43200,
                           64800, 86400, 172800, 259200, 345600, 604800, 1209600};
    for (int i = 0; i < ReminderChoiceCount; ++i)
        EXPECT_EQ(leadTimeSeconds(i), seconds[i]) << i;
    // An index just outside the range on either side gives no lead time instead of reading past
    // the table.
    EXPECT_EQ(leadTimeSeconds(-1), 0);
    EXPECT_EQ(leadTimeSeconds(25), 0);
    const QStringList captions = reminderCaptions();
    ASSERT_EQ(captions.size(), 25);
    EXPECT_EQ(captions[0], QStringLiteral("No remind"));
    EXPECT_EQ(captions[4], QStringLiteral("15 minutes"));
    EXPECT_EQ(captions[18], QStringLiteral("18 hours"));
    EXPECT_EQ(captions[24], QStringLiteral("2 weeks"));

    AlarmList list = listOf({plan(1, "2008-03-05 10:00", "2008-03-05 11:00", 18),
                             plan(2, "2008-03-05 10:00", "2008-03-05 11:00", 24)});
    // An entry keeps its lead in days, the unit of its start time: choice 18 is 64800 s, or 0.75
    // days, and choice 24 is 1209600 s, or 14 days.
    EXPECT_DOUBLE_EQ(list.at(0).LeadTime, 64800 / 86400.0);
    EXPECT_DOUBLE_EQ(list.at(1).LeadTime, 1209600 / 86400.0);
}

TEST(Reminders, TimesShowWithoutSeconds)
{
    // A default-constructed QLocale is a copy of the current default, which is global and is put
    // back at the end.
    const QLocale previous;
    for (const char *name : {"C", "en_US", "de_DE", "ru_RU"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // 08:05:59 has a minute and a second that cannot be mistaken for each other: "05" must
        // appear in the text, "59" must not.
        const QString text = timeText(QTime(8, 5, 59));
        EXPECT_FALSE(text.contains(QStringLiteral("59"))) << name << ' ' << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("05"))) << name << ' ' << text.toStdString();
    }
    QLocale::setDefault(previous);
}

TEST(Watermark, IsWrittenAndReadByFixedPositions)
{
    // The text has 19 characters: four digits for the year, then two each for month, day, hour,
    // minute and second, every group one separator after the last.
    EXPECT_EQ(formatWatermark(at("2007-11-25 12:15:50")), QStringLiteral("2007-11-25-12-15-50"));
    // Milliseconds are cut off, not rounded: 05.678 becomes 05.
    EXPECT_EQ(formatWatermark(at("2008-01-02 03:04:05.678")), QStringLiteral("2008-01-02-03-04-05"));
    EXPECT_EQ(parseWatermark(QStringLiteral("2007-11-25-12-15-50")), at("2007-11-25 12:15:50"));
    // Only the positions count: other separators and trailing text are not looked at.
    EXPECT_EQ(parseWatermark(QStringLiteral("2007/11/25 12:15:50")), at("2007-11-25 12:15:50"));
    EXPECT_EQ(parseWatermark(QStringLiteral("2007-11-25-12-15-50 and more")), at("2007-11-25 12:15:50"));
}

TEST(Watermark, BadTextsAreNoWatermark)
{
    // The list covers texts that are too short, letters among the digits, dates and times that do
    // not exist (month 13, 30 February, hour 24, second 60), and signs or blanks in a digit's
    // place, as in "+007" or "-1", which a lenient number parser would take. Free text fails the
    // same way, with an invalid QDateTime as the answer.
    for (const char *bad : {"", "2007-11-25", "2007-11-25-12-15-5", "abcd-11-25-12-15-50", "2007-1a-25-12-15-50",
                            "2007-13-25-12-15-50", "2007-02-30-12-15-50", "2007-00-10-12-15-50", "2007-11-25-24-00-00",
                            "2007-11-25-12-60-00", "2007-11-25-12-15-60", "+007-11-25-12-15-50", " 2007-11-25-12-15-5",
                            "2007-11-25-12--1-50", "Meeting with Anna"})
        EXPECT_FALSE(parseWatermark(QString::fromLatin1(bad)).isValid()) << bad;
}

TEST(AlarmListTest, RebuildTakesEveryRowWithItsKindAndWatermark)
{
    const QDateTime built = at("2008-03-04 09:00");
    AlarmList list;
    list.rebuild({plan(7, "2008-03-05 10:00", "2008-03-05 11:00", 4, QString(), QStringLiteral("A\r\n"),
                       QStringLiteral("2008-03-03-20-00-00")),
                  plan(3, "2008-03-05 10:00", "2008-03-05 11:00", 4, QStringLiteral("RRULE:FREQ=DAILY"), QStringLiteral("B\r\n"),
                       QStringLiteral("garbage")),
                  plan(9, "2008-03-05 10:00", "2008-03-05 11:00", 0, QStringLiteral("RRULE:FREQ=WEEKLY"), QStringLiteral("C\r\n"),
                       QStringLiteral("2008-03-03-20-00-00")),
                  plan(4, "2008-03-05 10:00", "2008-03-05 11:00", 2, QStringLiteral("RRULE:FREQ=MONTHLY")),
                  plan(5, "2008-03-05 10:00", "2008-03-05 11:00", 2, QStringLiteral("RRULE:FREQ=YEARLY")),
                  plan(6, "2008-03-05 10:00", "2008-03-05 11:00", 2, QStringLiteral("RRULE:FREQ=daily"))},
                 built);
    // The entries keep the order of the rows, here ids 7, 3, 9, 4, 5, 6; they are not sorted by
    // id.
    ASSERT_EQ(list.size(), 6);
    EXPECT_EQ(list.at(0).PlanID, 7);
    // Kind 0 is a plan without a rule; daily, weekly, monthly and yearly rules give 2, 3, 4 and 5.
    // The last row shows that the rule's text is compared with regard to case, since "FREQ=daily"
    // falls back to 0.
    EXPECT_EQ(list.at(0).Kind, 0);
    EXPECT_EQ(list.at(0).Text, QStringLiteral("A\r\n"));
    EXPECT_EQ(list.at(0).Watermark, ole("2008-03-03 20:00"));
    // The stored text has a watermark but no "announced=" part, so no occurrence counts as
    // announced yet.
    EXPECT_EQ(list.at(0).AnnouncedThrough, NothingAnnounced);
    EXPECT_EQ(list.at(0).Start, ole("2008-03-05 10:00"));
    EXPECT_EQ(list.at(0).End, ole("2008-03-05 11:00"));
    EXPECT_EQ(list.at(1).Kind, 2);
    EXPECT_EQ(list.at(1).Watermark, ole("2008-03-04 09:00")) << "a bad watermark is now";
    EXPECT_EQ(list.at(2).Kind, 3);
    EXPECT_EQ(list.at(2).Watermark, ole("2008-03-04 09:00")) << "no reminder: now";
    EXPECT_EQ(list.at(3).Kind, 4);
    EXPECT_EQ(list.at(4).Kind, 5);
    EXPECT_EQ(list.at(5).Kind, 0) << "an unknown rule is kind 0";
}

// planStored finds the entry by plan id: a known id is refreshed in place, an unknown one goes to
// the end of the list.
TEST(AlarmListTest, TheStoreHookRefreshesOrAppends)
{
    AlarmList list = listOf({plan(1, "2008-03-05 10:00", "2008-03-05 11:00", 4, QStringLiteral("RRULE:FREQ=DAILY"),
                                  QStringLiteral("A\r\n"), QStringLiteral("2008-03-03-20-00-00"))});
    // Start, End and Watermark are day numbers, whereas AnnouncedThrough holds milliseconds, hence
    // the conversion. Mixing the two units would break the comparison of occurrences.
    const qint64 announcedAt = msFromOle(ole("2008-03-05 10:00"));
    list[0].AnnouncedThrough = announcedAt;
    // Start, reminder, rule and text all change at once, and the row carries no watermark, so the
    // checks below separate what the hook takes over from what the entry keeps.
    PlanRow changed = plan(1, "2008-03-06 10:00", "2008-03-06 11:00", 6, QStringLiteral("RRULE:FREQ=DAILY;X"),
                           QStringLiteral("B\r\n"));
    changed.minTime = ole("2008-03-06 10:00");
    changed.maxTime = ole("2108-03-06 11:00");
    list.planStored(changed);
    ASSERT_EQ(list.size(), 1);
    const AlarmEntry &e = list.at(0);
    EXPECT_EQ(e.AnnouncedThrough, announcedAt) << "an edit does not make it announced again";
    EXPECT_EQ(e.ReminderIndex, 6);
    EXPECT_DOUBLE_EQ(e.LeadTime, 3600 / 86400.0);
    EXPECT_EQ(e.Text, QStringLiteral("B\r\n"));
    EXPECT_EQ(e.Start, ole("2008-03-06 10:00"));
    EXPECT_EQ(e.RangeEnd, ole("2108-03-06 11:00"));
    EXPECT_EQ(e.Kind, 0) << "an unknown rule: the first occurrence alone, as the calendar shows it";
    EXPECT_EQ(e.Watermark, ole("2008-03-03 20:00")) << "the watermark stays";

    // A row whose record goes further (written by an earlier tick) is taken at its word.
    changed.subject = QStringLiteral("2008-03-06-10-00-00;announced=2008-03-07-10-00-00-000");
    list.planStored(changed);
    // The entry stood at 5 March 10:00 and the row says 7 March 10:00, so the record moves
    // forward. StoredThrough follows what the row itself contains.
    EXPECT_EQ(list.at(0).AnnouncedThrough, msFromOle(ole("2008-03-07 10:00")));
    EXPECT_EQ(list.at(0).StoredThrough, msFromOle(ole("2008-03-07 10:00")));

    list.planStored(plan(2, "2008-03-07 10:00", "2008-03-07 11:00", 3, QStringLiteral("something")));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(1).PlanID, 2);
    EXPECT_EQ(list.at(1).Kind, 0);
    // The hook is given no current time, so a new entry starts with watermark 0 where a rebuild
    // would have used the build time.
    EXPECT_EQ(list.at(1).Watermark, 0.0);

    // The entries behind a deleted one move up, so plan 2 is now at index 0 and an index held from
    // before would be wrong.
    list.planDeleted(1);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0).PlanID, 2);
}

// Choice 4 is 900 s, so a plan at 15:00 is due from 14:45:00 to 15:00:00, both ends included. The
// moments tested lie on these ends and one second outside them.
TEST(AlarmMonitorTest, FifteenMinutesIsAnnouncedFromQuarterToUntilTheStartOnce)
{
    const PlanRow p = plan(1, "2008-03-05 15:00", "2008-03-05 16:00", 4);
    AlarmList list = listOf({p});
    EXPECT_TRUE(list.announceDue(at("2008-03-05 14:44:59")).isEmpty());
    const QVector<Announcement> first = list.announceDue(at("2008-03-05 14:45"));
    ASSERT_EQ(announced(first), QList<qint64>({1}));
    EXPECT_EQ(first[0].start, at("2008-03-05 15:00"));
    EXPECT_EQ(first[0].text, QStringLiteral("Plan\r\n"));
    // The record is asked by the start of the occurrence, not by plan. This is what later lets a
    // moved plan or the next day's occurrence be announced anew.
    EXPECT_TRUE(list.at(0).announced(msFromOle(p.startTime)));
    EXPECT_TRUE(list.announceDue(at("2008-03-05 14:46")).isEmpty()) << "once";
    EXPECT_TRUE(list.announceDue(at("2008-03-05 14:59")).isEmpty());

    // Edited (stored again, even with another reminder): still announced.
    PlanRow edited = p;
    // Color holds the reminder choice. Choice 6 is 3600 s, so 14:50 is well inside the new window,
    // and the plan stays quiet solely because its start at 15:00 is on record.
    edited.color = 6;
    edited.notes = QStringLiteral("Plan, edited\r\n");
    list.planStored(edited);
    EXPECT_TRUE(list.announceDue(at("2008-03-05 14:50")).isEmpty());
    // Moved to a later time: a new occurrence, announced at its own time.
    edited.startTime = ole("2008-03-05 15:30");
    edited.endTime = ole("2008-03-05 16:30");
    edited.color = 4;
    list.planStored(edited);
    EXPECT_TRUE(list.announceDue(at("2008-03-05 15:14")).isEmpty());
    EXPECT_EQ(announced(list.announceDue(at("2008-03-05 15:15"))), QList<qint64>({1}));

    // Never after the start.
    AlarmList late = listOf({p});
    // A new list has no record of the plan, so the edge of the window is tested and not the rule
    // that it is announced once.
    EXPECT_EQ(announced(late.announceDue(at("2008-03-05 15:00"))), QList<qint64>({1}));
    AlarmList later = listOf({p});
    EXPECT_TRUE(later.announceDue(at("2008-03-05 15:00:01")).isEmpty());
}

TEST(AlarmMonitorTest, TwoDaysIsAnnouncedFromMidnightOfItsDayNotTwoDaysEarlier)
{
    // Choice 20 is 172800 s, so the lead alone would reach back to 3 March 15:00. The plan is
    // still quiet then and up to the last minute of 4 March; the window is cut off at the start of
    // the occurrence's own day.
    AlarmList list = listOf({plan(1, "2008-03-05 15:00", "2008-03-05 16:00", 20)});
    EXPECT_TRUE(list.announceDue(at("2008-03-03 15:00")).isEmpty());
    EXPECT_TRUE(list.announceDue(at("2008-03-04 23:59")).isEmpty());
    EXPECT_EQ(announced(list.announceDue(at("2008-03-05 00:00:30"))), QList<qint64>({1}));
}

TEST(AlarmMonitorTest, ZeroMinutesOnlyAtTheStartItself)
{
    // Choice 1 has a lead of 0, so the window shrinks to the start itself, exact to the
    // millisecond.
    const PlanRow p = plan(1, "2008-03-05 15:00", "2008-03-05 16:00", 1);
    AlarmList list = listOf({p});
    // The misses come first on the same list: a check that announces nothing records nothing, so
    // the start is still open for the last line.
    EXPECT_TRUE(list.announceDue(at("2008-03-05 14:59:59.999")).isEmpty());
    EXPECT_TRUE(list.announceDue(at("2008-03-05 15:00:00.001")).isEmpty());
    EXPECT_EQ(announced(list.announceDue(at("2008-03-05 15:00:00.000"))), QList<qint64>({1}));
}

TEST(AlarmMonitorTest, TheFirstTickCatchesUpWhatStartedSinceTheWatermark)
{
    // Closed on Monday 3 March 2008 at 20:00, started again on Tuesday at 09:00.
    const QString monday = QStringLiteral("2008-03-03-20-00-00");
    // The watermark is Monday 20:00 and the first tick Tuesday 09:00. Plan 1 started in between
    // and is caught up; plan 2 started before the watermark; plan 3 has no reminder; plan 4
    // recurs, and the catch-up leaves it out; plan 5 starts exactly now, which still counts.
    const QVector<PlanRow> rows = {
        plan(1, "2008-03-04 08:00", "2008-03-04 08:30", 4, QString(), QStringLiteral("Tuesday\r\n"), monday),
        plan(2, "2008-03-03 19:00", "2008-03-03 19:30", 4, QString(), QStringLiteral("Monday\r\n"), monday),
        plan(3, "2008-03-04 08:30", "2008-03-04 09:00", 0, QString(), QStringLiteral("No remind\r\n"), monday),
        plan(4, "2008-03-04 07:00", "2008-03-04 07:30", 4, QStringLiteral("RRULE:FREQ=DAILY"), QStringLiteral("Daily\r\n"), monday),
        plan(5, "2008-03-04 09:00", "2008-03-04 09:30", 2, QString(), QStringLiteral("Now\r\n"), monday),
    };
    AlarmList list = listOf(rows, "2008-03-04 09:00");
    AlarmMonitor monitor;
    // The catch-up runs before the regular check and records what it reports. Without that record
    // plan 5, which both would find, would come up twice.
    const AlarmMonitor::Tick first = monitor.tick(list, true, at("2008-03-04 09:00"));
    EXPECT_TRUE(first.first);
    // The catch-up (1, 5), then the regular check finds nothing left (5 is announced).
    EXPECT_EQ(announced(first.announce), QList<qint64>({1, 5}));
    const AlarmMonitor::Tick second = monitor.tick(list, true, at("2008-03-04 09:01"));
    EXPECT_FALSE(second.first);
    EXPECT_TRUE(second.announce.isEmpty());
    EXPECT_EQ(monitor.ticks(), 2);

    // Without ShowActualAlarmsOnStartup there is no catch-up.
    AlarmList quiet = listOf(rows, "2008-03-04 09:00");
    // Each variant gets its own list and monitor: the list remembers announcements, the monitor
    // whether its first tick has passed.
    AlarmMonitor quietMonitor;
    // Plan 5 comes from the regular check alone: choice 2 is 300 s, so its window from 08:55 to
    // 09:00 is just open. Plan 1, started at 08:00, is past and is not reported.
    EXPECT_EQ(announced(quietMonitor.tick(quiet, true, at("2008-03-04 09:00"), false).announce), QList<qint64>({5}));

    // With no database open the first tick only counts; the catch-up never comes later.
    AlarmList closed = listOf(rows, "2008-03-04 09:00");
    AlarmMonitor closedMonitor;
    // The false says that no database is open. This tick still uses up the monitor's one chance to
    // catch up, and a minute later the window of plan 5 has closed as well.
    const AlarmMonitor::Tick none = closedMonitor.tick(closed, false, at("2008-03-04 09:00"));
    EXPECT_TRUE(none.first);
    EXPECT_TRUE(none.announce.isEmpty());
    EXPECT_TRUE(closedMonitor.tick(closed, true, at("2008-03-04 09:01")).announce.isEmpty());
}

TEST(AlarmMonitorTest, NoRemindIsNeverAnnounced)
{
    // The watermark lies before the start and the tick falls on the start, which is when a plan
    // with a reminder would be caught up.
    AlarmList list = listOf({plan(1, "2008-03-05 15:00", "2008-03-05 16:00", 0, QString(), QStringLiteral("x\r\n"),
                                  QStringLiteral("2008-03-01-00-00-00"))});
    AlarmMonitor monitor;
    EXPECT_TRUE(monitor.tick(list, true, at("2008-03-05 15:00")).announce.isEmpty());
    // Choice 0 has the same lead as choice 1, which is due at the start, so 15:00 is the moment at
    // which the two must differ.
    for (const char *moment : {"2008-03-05 14:00", "2008-03-05 14:59", "2008-03-05 15:00"})
        EXPECT_TRUE(list.announceDue(at(moment)).isEmpty()) << moment;
}

TEST(AlarmMonitorTest, TwoPlansInOneMinuteAreBothAnnouncedInListOrder)
{
    // At 14:55 plan 8 (choice 3, ten minutes before 15:00) and plan 5 (choice 4, a quarter of an
    // hour before 15:05) are both due, each since 14:50. The result follows the list, 8 before 5,
    // not the ids.
    AlarmList list = listOf({plan(8, "2008-03-05 15:00", "2008-03-05 16:00", 3),
                             plan(2, "2008-03-05 14:00", "2008-03-05 14:30", 0),
                             plan(5, "2008-03-05 15:05", "2008-03-05 16:00", 4)});
    EXPECT_EQ(announced(list.announceDue(at("2008-03-05 14:55"))), QList<qint64>({8, 5}));
}

TEST(AlarmMonitorTest, RecurringPlansAreAnnouncedOncePerOccurrenceOnTheirDays)
{
    // First start Wednesday 5 March 2008, 09:00, fifteen minutes before.
    auto recurring = [](const char *rule) {
        // A new list for each call, so an announcement in one case cannot silence the next.
        return listOf({plan(1, "2008-03-05 09:00", "2008-03-05 10:00", 4, QString::fromLatin1(rule))});
    };
    struct Case {
        const char *rule;
        const char *moment;
        bool due;
    } const cases[] = {
        {"RRULE:FREQ=DAILY", "2008-03-04 08:50", false}, // before the first start
        {"RRULE:FREQ=DAILY", "2008-03-05 08:44", false},
        {"RRULE:FREQ=DAILY", "2008-03-05 08:45", true},
        {"RRULE:FREQ=DAILY", "2008-03-06 08:50", true},
        {"RRULE:FREQ=DAILY", "2008-03-06 09:00", true},
        {"RRULE:FREQ=DAILY", "2008-03-06 09:01", false},
        {"RRULE:FREQ=WEEKLY", "2008-03-12 08:50", true},
        {"RRULE:FREQ=WEEKLY", "2008-03-13 08:50", false},
        {"RRULE:FREQ=MONTHLY", "2008-04-05 08:50", true},
        {"RRULE:FREQ=MONTHLY", "2008-04-06 08:50", false},
        {"RRULE:FREQ=YEARLY", "2009-03-05 08:50", true},
        {"RRULE:FREQ=YEARLY", "2009-04-05 08:50", false},
    };
    for (const Case &c : cases) {
        AlarmList list = recurring(c.rule);
        const QVector<Announcement> found = list.announceDue(at(c.moment));
        // Wednesday 5 March gives a weekly occurrence on the 12th but none on the 13th, a monthly
        // one on 5 April and a yearly one on 5 March 2009. The day before the first start is quiet
        // even for a daily rule.
        EXPECT_EQ(found.size(), c.due ? 1 : 0) << c.rule << ' ' << c.moment;
        if (c.due) {
            // An announcement carries the start of the occurrence found, at the plan's time of
            // day, not the moment of the check.
            EXPECT_EQ(found[0].start.time(), QTime(9, 0));
        }
    }

    AlarmList daily = recurring("RRULE:FREQ=DAILY");
    // This records the occurrence of 6 March 09:00, so 08:55 the same day is quiet. The one of 7
    // March lies beyond the record and is due again from 08:45.
    EXPECT_EQ(daily.announceDue(at("2008-03-06 08:50")).size(), 1);
    EXPECT_EQ(daily.announceDue(at("2008-03-06 08:55")).size(), 0) << "once per occurrence";
    const QVector<Announcement> next = daily.announceDue(at("2008-03-07 08:46"));
    ASSERT_EQ(next.size(), 1) << "and again the next day";
    EXPECT_EQ(next[0].start, at("2008-03-07 09:00"));

    // A plan on the 31st is due where the calendar shows it: 29 February, then the 29th.
    AlarmList end = listOf({plan(1, "2008-01-31 09:00", "2008-01-31 10:00", 4, QStringLiteral("RRULE:FREQ=MONTHLY"))});
    // February 2008 has 29 days, so the 31st is cut to the 29th, and the later months go on from
    // there: March is due on the 29th and quiet on the 31st.
    EXPECT_EQ(end.announceDue(at("2008-02-29 08:50")).size(), 1);
    // The 31st is asked before the 29th. As nothing is due then, nothing is recorded, and the
    // earlier day can still be announced.
    EXPECT_TRUE(end.announceDue(at("2008-03-31 08:50")).isEmpty());
    const QVector<Announcement> march = end.announceDue(at("2008-03-29 08:50"));
    ASSERT_EQ(march.size(), 1);
    EXPECT_EQ(march[0].start, at("2008-03-29 09:00"));
}

TEST_F(PlansDatabase, RebuildReadsThePlansTableInOrder)
{
    // The id 0 given to plan() is not the stored one; addRow returns the id to compare with.
    const qint64 a = addRow(plan(0, "2008-03-05 10:00", "2008-03-05 11:00", 4, QString(), QStringLiteral("A\r\n")));
    const qint64 b = addRow(plan(0, "2008-03-06 10:00", "2008-03-06 11:00", 0, QStringLiteral("RRULE:FREQ=YEARLY")));
    AlarmList list;
    list.rebuild(dm.PlansTable, at("2008-03-04 12:00"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).PlanID, a);
    EXPECT_EQ(list.at(0).Text, QStringLiteral("A\r\n"));
    EXPECT_EQ(list.at(1).PlanID, b);
    EXPECT_EQ(list.at(1).Kind, 5);
    EXPECT_TRUE(dm.PlansTable.isOpen());
}

TEST_F(PlansDatabase, WatermarksGoToPlansWithAReminderThatStillExist)
{
    const qint64 withReminder = addRow(plan(0, "2008-03-05 10:00", "2008-03-05 11:00", 4));
    const qint64 noRemind = addRow(plan(0, "2008-03-05 12:00", "2008-03-05 13:00", 0));
    const qint64 deleted = addRow(plan(0, "2008-03-05 14:00", "2008-03-05 15:00", 6));
    AlarmList list;
    // Ties the list to the table as in the running program: a stored plan row goes straight back
    // into the list, including those the list itself writes.
    dm.planPosted.add([&list](engine::Table &t) { list.planStored(readPlanRow(t)); });
    list.rebuild(dm.PlansTable, at("2008-03-04 12:00"));
    // This test hooks up posting but not deletion, so the list still has an entry for the deleted
    // plan when the watermarks are written.
    ASSERT_TRUE(deletePlan(dm.PlansTable, deleted));
    // The announcement writes its record at once.
    ASSERT_EQ(announced(list.announceDue(at("2008-03-05 09:50"))), QList<qint64>({withReminder}));
    // The text has two parts: the time of writing, as a watermark, and after "announced=" the
    // start of the last announced occurrence, with milliseconds.
    EXPECT_EQ(row(withReminder).subject, QStringLiteral("2008-03-05-09-50-00;announced=2008-03-05-10-00-00-000"));

    list.writeWatermarks(dm.PlansTable, at("2008-03-05 18:30:15"));
    // The first part moves on to the new time; the second is kept, or the plan could be announced
    // again after the next start.
    EXPECT_EQ(row(withReminder).subject, QStringLiteral("2008-03-05-18-30-15;announced=2008-03-05-10-00-00-000"));
    EXPECT_EQ(row(noRemind).subject, QString());
    EXPECT_EQ(rowCount(), 2) << "the deleted plan is skipped, not written back";
    EXPECT_EQ(list.at(0).StoredThrough, msFromOle(ole("2008-03-05 10:00"))) << "the store hook ran";

    // The next opening reads it back.
    list.rebuild(dm.PlansTable, at("2008-03-06 09:00"));
    // Rebuilt on 6 March at 09:00, but the row has a readable watermark, so the stored time is
    // taken and not the build time.
    EXPECT_EQ(list.at(0).Watermark, ole("2008-03-05 18:30:15"));
    EXPECT_TRUE(list.at(0).announced(msFromOle(ole("2008-03-05 10:00"))));
}

TEST_F(PlansDatabase, PlanRowsAreWrittenWithTheirRange)
{
    const qint64 id = insertPlan(dm.PlansTable, ole("2008-03-05 10:00"), ole("2008-03-05 10:30"), QStringLiteral("Call"));
    PlanRow r = row(id);
    EXPECT_EQ(r.color, 0);
    EXPECT_FALSE(dm.PlansTable.boolean(QStringLiteral("Caption")));
    // The text is stored with a line end added.
    EXPECT_EQ(r.notes, QStringLiteral("Call\r\n"));
    EXPECT_EQ(r.subject, QString());
    EXPECT_EQ(r.key.size(), 38);

    ASSERT_TRUE(writeAppointment(dm.PlansTable, id, {ole("2008-03-05 10:00"), ole("2008-03-05 10:30"), QStringLiteral("Call"), QString()}));
    r = row(id);
    EXPECT_EQ(r.minTime, ole("2008-03-05 10:00"));
    // A plan without a rule has a range equal to its own start and end.
    EXPECT_EQ(r.maxTime, ole("2008-03-05 10:30"));

    ASSERT_TRUE(writeAppointment(dm.PlansTable, id, {ole("2008-03-05 10:00"), ole("2008-03-05 10:30"), QStringLiteral("Call"),
                                                     QStringLiteral("RRULE:FREQ=DAILY")}));
    r = row(id);
    EXPECT_EQ(r.recurrency, QStringLiteral("RRULE:FREQ=DAILY"));
    // With a rule the range ends a hundred years after the plan's end, 2008 to 2108 here, so a
    // search by range also finds the plan for later occurrences.
    EXPECT_EQ(r.maxTime, ole("2108-03-05 10:30"));

    // The reminder choice changes Color alone.
    engine::Table &t = dm.PlansTable;
    // Puts a watermark into the row first, so that writeReminder has something it could lose.
    ASSERT_TRUE(t.locate(id));
    t.edit();
    t.setText(QStringLiteral("Subject"), QStringLiteral("2008-03-04-20-00-00"));
    t.post();
    ASSERT_TRUE(writeReminder(dm.PlansTable, id, 4));
    const PlanRow after = row(id);
    EXPECT_EQ(after.color, 4);
    EXPECT_EQ(after.minTime, r.minTime);
    EXPECT_EQ(after.maxTime, r.maxTime);
    EXPECT_EQ(after.subject, QStringLiteral("2008-03-04-20-00-00"));
    // An id without a row gives false; it neither throws nor adds a plan.
    EXPECT_FALSE(writeReminder(dm.PlansTable, 9999, 4));
}

TEST(SoundFile, ABareNameIsLookedForInTheDataFolder)
{
    TempHome home;
    const QString data = home.filePath(QStringLiteral("share"));
    QDir().mkpath(data);
    qputenv("KORVELPAD_DATA_DIR", data.toUtf8());
    // The file does not exist yet, and a bare name that is not found gives an empty path.
    EXPECT_EQ(soundFilePath(QStringLiteral("ding.wav")), QString());
    QFile f(data + QStringLiteral("/ding.wav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(soundFilePath(QStringLiteral("ding.wav")), data + QStringLiteral("/ding.wav"));
    // A full path is returned as it is, without the data folder in front.
    EXPECT_EQ(soundFilePath(data + QStringLiteral("/ding.wav")), data + QStringLiteral("/ding.wav"));
    EXPECT_EQ(soundFilePath(QString()), QString());
    // The variable belongs to the whole process and would point later tests to a folder that is
    // gone.
    qunsetenv("KORVELPAD_DATA_DIR");
}

} // namespace

namespace {

// Every stored value of every plan, as text, to compare before and after.
QStringList planTexts(engine::Connection &connection)
{
    QStringList lines;
    // Reads through the connection and not through the table's cursor, so the lines show what is
    // stored and leave out an edit that is still pending.
    for (const PlanRow &r : readAllPlans(connection))
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                     .arg(r.id)
                     .arg(r.startTime)
                     .arg(r.endTime)
                     .arg(r.notes, r.subject)
                     .arg(r.color)
                     .arg(r.recurrency)
                     .arg(r.maxTime);
    return lines;
}

} // namespace

// A plan being edited (its text typed, not stored yet) when the organizer writes: the write
// neither posts that edit nor drops it. It fails as a whole, and the edit stays pending for its
// owner to store.
TEST_F(PlansDatabase, TheOrganizersWritesLeaveAPendingEditPending)
{
    const qint64 edited = addRow(plan(0, "2008-03-05 10:00", "2008-03-05 11:00", 4));
    const qint64 other = addRow(plan(0, "2008-03-05 12:00", "2008-03-05 13:00", 6));
    AlarmList list;
    dm.planPosted.add([&list](engine::Table &t) { list.planStored(readPlanRow(t)); });
    list.rebuild(dm.PlansTable, at("2008-03-04 12:00"));
    const Appointment typed{ole("2008-03-05 12:00"), ole("2008-03-05 13:00"), QStringLiteral("typed in the planner"), QString()};
    struct Case {
        const char *what;
        std::function<void()> write;
    };
    // The writes differ in how they meet the edit: some go to another row, one to the edited row
    // itself, one adds a row, one deletes one, and the watermarks run over the list. Moving the
    // table's cursor for any of them would end the edit, so each must refuse before it starts.
    const Case cases[] = {
        {"the watermarks", [&] { list.writeWatermarks(dm.PlansTable, at("2008-03-05 18:30:15")); }},
        {"the planner's text of another plan", [&] { writeAppointment(dm.PlansTable, other, typed); }},
        {"the planner's text of the plan edited", [&] { writeAppointment(dm.PlansTable, edited, typed); }},
        {"a reminder", [&] { writeReminder(dm.PlansTable, other, 2); }},
        {"a new plan", [&] { insertPlan(dm.PlansTable, ole("2008-03-06 09:00"), ole("2008-03-06 10:00"), QString()); }},
        {"a plan deleted", [&] { deletePlan(dm.PlansTable, other); }},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(dm.PlansTable.locate(edited));
        dm.PlansTable.edit();
        dm.PlansTable.setBlob(QStringLiteral("Notes"), QByteArray("pending text"));
        const QStringList before = planTexts(dm.Connection);

        // The refusal is an exception and not a false, which writeReminder returns for a plan that
        // does not exist.
        EXPECT_THROW(c.write(), engine::EngineError) << c.what;
        EXPECT_TRUE(dm.PlansTable.isEditing()) << c.what;
        // The cursor must still stand on the edited plan; otherwise the owner's later post would
        // put its text into another row.
        EXPECT_EQ(dm.PlansTable.integer(QStringLiteral("ID")), edited) << c.what;
        EXPECT_EQ(dm.PlansTable.blob(QStringLiteral("Notes")), QByteArray("pending text")) << c.what;
        EXPECT_EQ(planTexts(dm.Connection), before) << c.what;
        // Drops the edit, so that the next case can locate the plan and begin an edit of its own.
        dm.PlansTable.cancel();
    }
}

// The same promise across a failed transaction: a plan edited through another cursor (a page's
// own) stays edited when the watermark write fails half-way and is undone.
TEST_F(PlansDatabase, AFailedWatermarkWriteLeavesAnEditOfAnotherCursorPending)
{
    const qint64 first = addRow(plan(0, "2008-03-05 10:00", "2008-03-05 11:00", 4));
    const qint64 second = addRow(plan(0, "2008-03-05 12:00", "2008-03-05 13:00", 6));
    AlarmList list;
    list.rebuild(dm.PlansTable, at("2008-03-04 12:00"));
    // A second cursor on the same connection with an edit state of its own. dm.PlansTable is not
    // being edited, so the watermark write does begin, unlike in the test above.
    engine::Table page(dm.Connection, QStringLiteral("Plans"));
    page.open();
    ASSERT_TRUE(page.locate(first));
    page.edit();
    page.setBlob(QStringLiteral("Notes"), QByteArray("pending text"));
    // The trigger lets the first plan's update through and fails the second's. In SQLite,
    // raise(abort) undoes just the failing statement, so the first update goes away only if
    // writeWatermarks rolls back its whole transaction.
    ASSERT_EQ(sqlite3_exec(dm.Connection.handle(),
                           QStringLiteral("create trigger Full before update on Plans when old.ID = %1 "
                                          "begin select raise(abort, 'disk full'); end")
                               .arg(second)
                               .toUtf8()
                               .constData(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QStringList before = planTexts(dm.Connection);

    EXPECT_THROW(list.writeWatermarks(dm.PlansTable, at("2008-03-05 18:30:15")), engine::EngineError);
    EXPECT_EQ(planTexts(dm.Connection), before) << "the first plan's watermark is undone with the second's";
    EXPECT_TRUE(page.isEditing());
    EXPECT_EQ(page.blob(QStringLiteral("Notes")), QByteArray("pending text"));
    // The edit must also still work after the rollback: posting it stores the text, and the
    // trigger does not interfere because it watches the second plan.
    page.post();
    EXPECT_EQ(row(first).notes, QStringLiteral("pending text"));
}
