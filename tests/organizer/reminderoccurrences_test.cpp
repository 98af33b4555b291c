// Reminders ring for exactly the occurrences the calendar shows: over four years, the days the
// agenda lists for each series against the moments the alarm monitor announces, tick by tick.
#include "organizerfixture.h"

#include "organizer/alarms.h"
#include "organizer/dayplan.h"

#include <QMap>
#include <QSet>

using namespace kp;
using namespace kp::organizer;
using namespace kp::test;

namespace {

struct Series {
    const char *name;
    const char *start;
    const char *end;
    int reminder; // index of the reminder choice
    const char *rule;
    int count;                   // occurrences beginning inside the span
    QList<const char *> days;    // days they begin on, the first of them first
    const char *lastDay;
};

const char *const SpanFirst = "2008-01-01";
const char *const SpanLast = "2012-03-31";

const QList<Series> &series()
{
    static const QList<Series> table = {
        // Made on 31 January: 28 February, then the 28th (the clamped day carries on).
        {"monthly from 31 Jan", "2009-01-31 09:00", "2009-01-31 10:00", 4, "RRULE:FREQ=MONTHLY", 39,
         {"2009-01-31", "2009-02-28", "2009-03-28", "2009-04-28", "2009-05-28"}, "2012-03-28"},
        // In a leap year: 29 February, then the 29th, until a February of 28 days.
        {"monthly from 30 Jan", "2008-01-30 18:00", "2008-01-30 18:30", 6, "RRULE:FREQ=MONTHLY", 51,
         {"2008-01-30", "2008-02-29", "2008-03-29", "2009-01-29", "2009-02-28", "2009-03-28"}, "2012-03-28"},
        // 28 February in the following years, 2012 included.
        {"yearly from 29 Feb", "2008-02-29 12:00", "2008-02-29 13:00", 19, "RRULE:FREQ=YEARLY", 5,
         {"2008-02-29", "2009-02-28", "2010-02-28", "2011-02-28"}, "2012-02-28"},
        {"weekly", "2008-03-05 07:30", "2008-03-05 08:00", 5, "RRULE:FREQ=WEEKLY", 213,
         {"2008-03-05", "2008-03-12", "2008-03-19"}, "2012-03-28"},
        // "0 minutes": only the tick at the start itself.
        {"daily", "2011-12-25 06:00", "2011-12-25 06:15", 1, "RRULE:FREQ=DAILY", 98,
         {"2011-12-25", "2011-12-26", "2011-12-27"}, "2012-03-31"},
        // Ends after midnight: the agenda shows it on two days, the reminder rings on the first.
        {"monthly overnight from 31 Oct", "2011-10-31 23:30", "2011-11-01 00:30", 6, "RRULE:FREQ=MONTHLY", 6,
         {"2011-10-31", "2011-11-30", "2011-12-30", "2012-01-30", "2012-02-29"}, "2012-03-29"},
        // Rules with a count or an end date are not among the five: the calendar shows the
        // first occurrence alone, and so does the reminder.
        {"monthly with a count", "2010-01-31 09:00", "2010-01-31 09:30", 4, "RRULE:FREQ=MONTHLY;COUNT=3", 1,
         {"2010-01-31"}, "2010-01-31"},
        {"daily with an end date", "2010-01-05 09:00", "2010-01-05 09:30", 4, "RRULE:FREQ=DAILY;UNTIL=20100110", 1,
         {"2010-01-05"}, "2010-01-05"},
        {"once", "2010-06-15 10:00", "2010-06-15 11:00", 7, "", 1, {"2010-06-15"}, "2010-06-15"},
    };
    return table;
}

using Moments = QMap<qint64, QList<qint64>>; // plan ID -> occurrence beginnings, in order

TEST(ReminderOccurrences, EverySeriesRingsOnTheDaysTheAgendaShowsAndNoOthers)
{
    QVector<PlanRow> rows;
    for (const Series &s : series())
        rows.append(plan(rows.size() + 1, s.start, s.end, s.reminder, QString::fromLatin1(s.rule),
                         QString::fromLatin1(s.name) + QStringLiteral("\r\n")));

    // The agenda: what the day view lists each day, taken where each occurrence begins.
    Moments agenda;
    const QDate first = day(SpanFirst), last = day(SpanLast);
    for (QDate d = first; d <= last; d = d.addDays(1))
        for (const DayItem &item : dayItems(rows, d))
            if (dateOfMs(item.start) == d)
                agenda[item.planId].append(item.start);

    // The reminder machinery: the timer's steps every hour of the span, the list built
    // at its beginning as opening the database builds it.
    AlarmList list;
    list.rebuild(rows, QDateTime(first, QTime(0, 0)));
    AlarmMonitor monitor;
    Moments rung;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        for (int minute = 0; minute < 24 * 60; minute += 60) {
            const QDateTime now(d, QTime(minute / 60, minute % 60));
            for (const Announcement &a : monitor.tick(list, true, now).announce) {
                const qint64 start = msFromDateTime(a.start);
                const qint64 lead = qint64(leadTimeSeconds(rows[a.index].color)) * 1000;
                EXPECT_EQ(a.start.date(), d) << rows[a.index].notes.toStdString() << " rang for another day";
                EXPECT_LE(start - lead, msFromDateTime(now)) << "too early";
                EXPECT_LE(msFromDateTime(now), start) << "too late";
                rung[a.planId].append(start);
            }
        }
    }

    for (int i = 0; i < series().size(); ++i) {
        const Series &s = series()[i];
        const qint64 id = rows[i].id;
        SCOPED_TRACE(s.name);
        // Once each: the same list in the same order, duplicates included.
        EXPECT_EQ(rung.value(id), agenda.value(id));
        // And the calendar's days are the stepping rule's.
        const QList<qint64> shown = agenda.value(id);
        ASSERT_EQ(shown.size(), s.count);
        QSet<QDate> shownDays;
        for (qint64 start : shown)
            shownDays.insert(dateOfMs(start));
        EXPECT_EQ(dateOfMs(shown.first()), day(s.days.first()));
        for (const char *d : s.days)
            EXPECT_TRUE(shownDays.contains(day(d))) << d;
        EXPECT_EQ(dateOfMs(shown.last()), day(s.lastDay));
        EXPECT_EQ(timeOfDayMs(shown.last()), timeOfDayMs(msFromOle(rows[i].startTime)));
    }
}

// Month ends one by one, in the words of the fault: the 31-January series rings on the 28th
// of February, March and April, and not on 31 March.
TEST(ReminderOccurrences, AMonthlyPlanFromThe31stRingsOnThe28th)
{
    const QVector<PlanRow> rows = {plan(1, "2009-01-31 09:00", "2009-01-31 10:00", 4, QStringLiteral("RRULE:FREQ=MONTHLY"))};
    struct Case {
        const char *moment;
        bool rings;
    } const cases[] = {
        {"2009-02-28 08:50", true}, {"2009-03-28 08:50", true},  {"2009-04-28 08:50", true},
        {"2009-03-31 08:50", false}, {"2009-05-31 08:50", false}, {"2009-04-30 08:50", false},
    };
    for (const Case &c : cases) {
        AlarmList list;
        list.rebuild(rows, at(c.moment));
        const QVector<Announcement> found = list.announceDue(at(c.moment));
        const QDate d = at(c.moment).date();
        EXPECT_EQ(found.size(), c.rings ? 1 : 0) << c.moment;
        EXPECT_EQ(dayItems(rows, d).size(), c.rings ? 1 : 0) << c.moment << ": the day view agrees";
        if (c.rings && !found.isEmpty()) {
            EXPECT_EQ(found[0].start, QDateTime(d, QTime(9, 0)));
        }
    }
}

} // namespace
