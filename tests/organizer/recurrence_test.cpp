// Plans and recurrence: the rule texts, the stepping, the range MinTime-MaxTime, the days a
// plan shows on, and how overlapping appointments are laid out.
#include "organizerfixture.h"

#include "organizer/dayplan.h"
#include "organizer/recurrence.h"

#include <QRandomGenerator>
#include <QRegularExpression>

using namespace kp;
using namespace kp::organizer;
using namespace kp::test;

namespace {

// Compares exact values throughout: readable date texts become milliseconds or OLE doubles, and
// the expected results stand as literals next to them. The lower tests call the rule parser,
// occurrenceStart and planRange directly; the later ones build PlanRow values in memory and read
// back what dayItems lists for one day, which showsOn reduces to a list of days. The closed-form
// stepping and the weekly range are also checked by walking the calendar one step at a time. The
// tests share no state, so they can run in any order.
qint64 ms(const char *text) { return msFromDateTime(at(text)); }

// The starts of the days (yyyy-MM-dd) among `days` on which the plan has an occurrence.
QStringList showsOn(const PlanRow &p, const QStringList &days)
{
    // The answer keeps the caller's strings in the caller's order, so days that must stay empty
    // can be listed among those that must show. An occurrence that began earlier and reaches into
    // the day counts too, because the question is whether dayItems returns anything.
    QStringList shown;
    for (const QString &d : days) {
        const QDate date = QDate::fromString(d, Qt::ISODate);
        if (!dayItems({p}, date).isEmpty())
            shown.append(d);
    }
    return shown;
}

TEST(Recurrence, TheFiveRuleTextsAreComparedExactly)
{
    // An empty rule is a valid answer, None, and differs from the missing value that an unknown
    // text gives.
    EXPECT_EQ(recurrenceFromRule(QString()), Recurrence::None);
    EXPECT_EQ(recurrenceFromRule(QStringLiteral("RRULE:FREQ=DAILY")), Recurrence::Daily);
    EXPECT_EQ(recurrenceFromRule(QStringLiteral("RRULE:FREQ=WEEKLY")), Recurrence::Weekly);
    EXPECT_EQ(recurrenceFromRule(QStringLiteral("RRULE:FREQ=MONTHLY")), Recurrence::Monthly);
    EXPECT_EQ(recurrenceFromRule(QStringLiteral("RRULE:FREQ=YEARLY")), Recurrence::Yearly);
    // Each text is one change away from an accepted one: case, an extra part, a space before or
    // after, a missing prefix, an unknown frequency. The single space shows that nothing is
    // trimmed down to the empty rule.
    for (const char *other : {"rrule:freq=daily", "RRULE:FREQ=DAILY;INTERVAL=2", " RRULE:FREQ=WEEKLY",
                              "RRULE:FREQ=MONTHLY ", "FREQ=YEARLY", " ", "RRULE:FREQ=HOURLY"})
        EXPECT_FALSE(recurrenceFromRule(QString::fromLatin1(other)).has_value()) << other;
    // The round trip ties both directions together: a text changed in one function and not in the
    // other fails here.
    for (Recurrence r : {Recurrence::None, Recurrence::Daily, Recurrence::Weekly, Recurrence::Monthly,
                         Recurrence::Yearly})
        EXPECT_EQ(recurrenceFromRule(ruleText(r)), r);
    EXPECT_EQ(ruleText(Recurrence::None), QString());
    // The enumerators' numbers are pinned as well, so inserting or reordering a value shows up
    // here.
    EXPECT_EQ(int(Recurrence::Daily), 2);
    EXPECT_EQ(int(Recurrence::Yearly), 5);
}

TEST(Recurrence, OleDatesConvertExactlyBothWays)
{
    // The dates lie on, just before and far from 30 December 1899, day zero of OLE dates. Those
    // ending in .999 would slip into the next day if the conversion rounded to seconds.
    for (const char *text : {"2008-03-05 10:00", "1899-12-30 00:00", "1899-12-29 06:00", "1800-01-01 23:59:59.999",
                             "2108-03-05 10:30", "1999-12-31 23:59:59.999"}) {
        const QDateTime dt = at(text);
        const double o = oledate::fromDateTime(dt);
        // EXPECT_EQ on doubles has no tolerance, so the way through milliseconds must give the
        // very same value as oledate.
        EXPECT_EQ(oleFromMs(msFromDateTime(dt)), o) << text;
        EXPECT_EQ(msFromOle(o), msFromDateTime(dt)) << text;
        EXPECT_EQ(dateTimeFromMs(msFromOle(o)), dt) << text;
    }
    // Before day zero the whole part counts days backwards while the fraction still runs forwards:
    // -1.25 is one day back plus a quarter of a day, 6 hours, and not 30 hours back.
    EXPECT_EQ(msFromOle(-1.25), -MsPerDay + 6 * 3600 * 1000); // 29 Dec 1899 06:00
}

TEST(Recurrence, AMonthlyPlanFrom31JanuaryTakesTheLastDayAndGoesOnFromThere)
{
    const qint64 first = ms("2008-01-31 09:00");
    const char *expected[] = {"2008-01-31 09:00", "2008-02-29 09:00", "2008-03-29 09:00", "2008-04-29 09:00",
                              "2008-05-29 09:00", "2008-12-29 09:00", "2009-01-29 09:00", "2009-02-28 09:00",
                              "2009-03-28 09:00"};
    // The numbers pair with the dates above by index. They jump from 4 to 11 to cross the year's
    // end; step 13 is February 2009, where the day drops from 29 to 28, and step 14 shows that
    // March does not get it back.
    const int steps[] = {0, 1, 2, 3, 4, 11, 12, 13, 14};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(dateTimeFromMs(occurrenceStart(first, Recurrence::Monthly, steps[i])), at(expected[i])) << i;

    // The same series from the other side: here a day is given and dayItems has to find the
    // occurrence on it. The 31st of March 2008 and the 30th of April are asked for because a
    // series that sprang back to its first day would show there.
    const PlanRow p = plan(1, "2008-01-31 09:00", "2008-01-31 10:00", 0, QStringLiteral("RRULE:FREQ=MONTHLY"));
    // The 29th through 2008; February 2009 has 28 days, and the series goes on from the 28th.
    EXPECT_EQ(showsOn(p, {"2008-01-30", "2008-01-31", "2008-02-28", "2008-02-29", "2008-03-29", "2008-03-31",
                          "2008-04-29", "2008-04-30", "2008-12-29", "2009-01-29", "2009-02-28", "2009-03-28",
                          "2009-03-29", "2010-07-28", "2010-07-29", "2010-07-31"}),
              QStringList({"2008-01-31", "2008-02-29", "2008-03-29", "2008-04-29", "2008-12-29", "2009-01-29",
                           "2009-02-28", "2009-03-28", "2010-07-28"}));
}

TEST(Recurrence, AYearlyPlanFrom29FebruaryRecursOn28February)
{
    const PlanRow p = plan(1, "2008-02-29 12:00", "2008-02-29 13:00", 0, QStringLiteral("RRULE:FREQ=YEARLY"));
    // 2012 is a leap year, yet the series stays on the 28th, as the day was lowered in 2009. 1
    // March 2009 is asked for to rule out rolling over into the next month.
    EXPECT_EQ(showsOn(p, {"2008-02-29", "2009-02-28", "2009-03-01", "2010-02-28", "2011-02-28", "2012-02-28",
                          "2012-02-29", "2013-02-28"}),
              QStringList({"2008-02-29", "2009-02-28", "2010-02-28", "2011-02-28", "2012-02-28", "2013-02-28"}));
    // Any other day of the year keeps its month and day.
    const PlanRow birthday = plan(2, "2000-07-14 08:00", "2000-07-14 08:30", 0, QStringLiteral("RRULE:FREQ=YEARLY"));
    // The year before the first occurrence is in the list to show that a series does not reach
    // backwards.
    EXPECT_EQ(showsOn(birthday, {"1999-07-14", "2000-07-14", "2001-07-14", "2024-07-14", "2024-07-15"}),
              QStringList({"2000-07-14", "2001-07-14", "2024-07-14"}));
}

TEST(Recurrence, TheClosedFormsMatchSteppingOneOccurrenceAtATime)
{
    // The fixed seed gives the same 300 starts on every run, so a failure can be repeated.
    QRandomGenerator rng(20080305);
    for (int round = 0; round < 300; ++round) {
        const QDate d = QDate(1990, 1, 1).addDays(rng.bounded(20000));
        // A whole minute from 0 to 1439, so the time stays inside the day d; the 64-bit factor
        // keeps the product out of int.
        const qint64 first = msFromDate(d) + rng.bounded(int(MsPerDay / 60000)) * 60000LL;
        // These two rules step by the calendar, where the length of a step varies and the day may
        // be clamped.
        for (Recurrence r : {Recurrence::Monthly, Recurrence::Yearly}) {
            QDate walked = d;
            // 130 months take in at least two leap Februaries, and 130 years from any of these
            // starts pass 2100, which has no 29 February.
            for (int n = 1; n <= 130; ++n) {
                // Stepping from the date already clamped is what carries a lowered day on;
                // d.addMonths(n) would return to the 31st wherever a month has one.
                walked = walked.addMonths(r == Recurrence::Monthly ? 1 : 12); // Qt clamps too
                // The loops compare 78000 dates, so the first mismatch ends the test instead of
                // flooding the output.
                ASSERT_EQ(dateOfMs(occurrenceStart(first, r, n)), walked) << d.toString().toStdString() << " n=" << n;
                ASSERT_EQ(timeOfDayMs(occurrenceStart(first, r, n)), timeOfDayMs(first));
            }
        }
    }
}

TEST(Recurrence, RangeWithoutRuleIsTheFirstOccurrence)
{
    const PlanRange r = planRange(ole("2008-03-05 10:00"), ole("2008-03-05 10:30"), Recurrence::None);
    EXPECT_EQ(r.minTime, ole("2008-03-05 10:00"));
    EXPECT_EQ(r.maxTime, ole("2008-03-05 10:30"));
}

TEST(Recurrence, RangeOfEachRuleEndsWithTheLastOccurrenceWithinAHundredYears)
{
    // The horizon is the first start plus a hundred years and is held against the start of an
    // occurrence, not its end: the daily case ends at 10:30, half an hour past it. maxTime is the
    // end of that last occurrence.
    struct Case {
        Recurrence rule;
        const char *start, *end, *maxTime;
    } const cases[] = {
        {Recurrence::Daily, "2008-03-05 10:00", "2008-03-05 10:30", "2108-03-05 10:30"},
        // 36524 days from 5 March 2008 to 5 March 2108 are 5217 weeks and 5 days.
        {Recurrence::Weekly, "2008-03-05 10:00", "2008-03-05 10:30", "2108-02-29 10:30"},
        {Recurrence::Monthly, "2008-03-05 10:00", "2008-03-05 10:30", "2108-03-05 10:30"},
        // On the 28th from February 2009 on.
        {Recurrence::Monthly, "2008-01-31 10:00", "2008-01-31 10:30", "2108-01-28 10:30"},
        {Recurrence::Yearly, "2008-03-05 10:00", "2008-03-05 10:30", "2108-03-05 10:30"},
        // The horizon is 29 February 2108; the series is on the 28th from 2009 on.
        {Recurrence::Yearly, "2008-02-29 10:00", "2008-02-29 10:30", "2108-02-28 10:30"},
        // An occurrence that ends the next day keeps its length.
        {Recurrence::Daily, "2008-03-05 23:00", "2008-03-06 01:00", "2108-03-06 01:00"},
    };
    for (const Case &c : cases) {
        const PlanRange r = planRange(ole(c.start), ole(c.end), c.rule);
        EXPECT_EQ(r.minTime, ole(c.start)) << c.start;
        EXPECT_EQ(oledate::toDateTime(r.maxTime), at(c.maxTime)) << int(c.rule) << ' ' << c.start;
        // The date and time above make a failure readable; this one also demands the same double,
        // without tolerance.
        EXPECT_EQ(r.maxTime, ole(c.maxTime)) << int(c.rule) << ' ' << c.start;
    }
    // The weekly case by walking: the last start not later than the horizon.
    qint64 s = ms("2008-03-05 10:00");
    // The next start is tested before it is taken, so s stops on the last one inside, and a start
    // exactly on the horizon would still count.
    while (s + 7 * MsPerDay <= ms("2108-03-05 10:00"))
        s += 7 * MsPerDay;
    EXPECT_EQ(dateTimeFromMs(s), at("2108-02-29 10:00"));
}

TEST(Recurrence, OccurrencesOverlappingADayIncludeThoseCrossingMidnight)
{
    const PlanRow late = plan(1, "2008-03-05 23:00", "2008-03-06 01:00", 0, QStringLiteral("RRULE:FREQ=DAILY"));
    const QVector<DayItem> items = dayItems({late}, day("2008-03-07"));
    ASSERT_EQ(items.size(), 2); // yesterday's, reaching past midnight, and today's
    // The start stays on the day before and is not cut to midnight, so an item always carries its
    // real times.
    EXPECT_EQ(dateTimeFromMs(items[0].start), at("2008-03-06 23:00"));
    // Occurrences count from 0: 5 March is number 0, so the one on the 6th is number 1.
    EXPECT_EQ(items[0].occurrence, 1);
    EXPECT_EQ(dateTimeFromMs(items[1].start), at("2008-03-07 23:00"));
    EXPECT_EQ(dateTimeFromMs(items[1].end), at("2008-03-08 01:00"));
    EXPECT_TRUE(dayItems({late}, day("2008-03-04")).isEmpty()) << "nothing before the first occurrence";

    // A plan ending exactly at midnight does not show on the next day; a zero-length one shows.
    const PlanRow toMidnight = plan(2, "2008-03-05 22:00", "2008-03-06 00:00");
    EXPECT_EQ(dayItems({toMidnight}, day("2008-03-06")).size(), 0);
    // Start and end are equal here, so a test for an end after the day's beginning would drop it.
    // It belongs to the day it begins and not to the one that closes at the same moment.
    const PlanRow instant = plan(3, "2008-03-06 00:00", "2008-03-06 00:00");
    EXPECT_EQ(dayItems({instant}, day("2008-03-06")).size(), 1);
    EXPECT_EQ(dayItems({instant}, day("2008-03-05")).size(), 0);

    // A weekly plan lasting three days shows on each of them, every week.
    const PlanRow trip = plan(4, "2008-03-03 08:00", "2008-03-05 18:00", 0, QStringLiteral("RRULE:FREQ=WEEKLY"));
    // The 6th and the 13th are the days after each trip and must be empty.
    EXPECT_EQ(showsOn(trip, {"2008-03-03", "2008-03-05", "2008-03-06", "2008-03-10", "2008-03-12", "2008-03-13"}),
              QStringList({"2008-03-03", "2008-03-05", "2008-03-10", "2008-03-12"}));
}

TEST(Recurrence, AnUnknownRuleShowsTheFirstOccurrenceOnly)
{
    // Were the count honoured, 6 March would show as well; the whole text is compared, so this
    // rule is not recognised as daily.
    const PlanRow odd = plan(1, "2008-03-05 10:00", "2008-03-05 11:00", 0,
                             QStringLiteral("RRULE:FREQ=DAILY;COUNT=3"));
    EXPECT_EQ(showsOn(odd, {"2008-03-05", "2008-03-06"}), QStringList({"2008-03-05"}));
}

TEST(DayPlan, ItemsComeInStartOrderWithTheirTextAndReminder)
{
    // The rows are out of order on purpose: 14:00 stands before 09:00, and the monthly plan
    // reaches 5 March through its second occurrence.
    const QVector<PlanRow> plans = {
        plan(1, "2008-03-05 14:00", "2008-03-05 15:00", 0, QString(), QStringLiteral("Late\r\n")),
        plan(2, "2008-03-05 09:00", "2008-03-05 10:00", 4, QString(), QStringLiteral("Early\r\nsecond line\r\n")),
        plan(3, "2008-03-04 09:00", "2008-03-04 10:00", 0, QString(), QStringLiteral("Yesterday\r\n")),
        plan(4, "2008-02-05 11:00", "2008-02-05 11:30", 0, QStringLiteral("RRULE:FREQ=MONTHLY"), QStringLiteral("Monthly\r\n")),
    };
    const QVector<DayItem> items = dayItems(plans, day("2008-03-05"));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].planId, 2);
    // The stored line ends become single line feeds and the last one is dropped, so no empty line
    // trails the text.
    EXPECT_EQ(items[0].text, QStringLiteral("Early\nsecond line"));
    EXPECT_TRUE(items[0].hasReminder());
    EXPECT_EQ(items[1].planId, 4);
    EXPECT_EQ(items[1].occurrence, 1);
    EXPECT_EQ(dateTimeFromMs(items[1].start), at("2008-03-05 11:00"));
    EXPECT_FALSE(items[1].hasReminder());
    EXPECT_EQ(items[2].planId, 1);
}

TEST(DayPlan, OverlappingAppointmentsStandSideBySide)
{
    QVector<DayItem> items = dayItems(
        {plan(1, "2008-03-05 09:00", "2008-03-05 11:00"), plan(2, "2008-03-05 10:00", "2008-03-05 12:00"),
         plan(3, "2008-03-05 11:00", "2008-03-05 13:00"), plan(4, "2008-03-05 15:00", "2008-03-05 16:00")},
        day("2008-03-05"));
    // The lines below index into items, so a wrong count has to end the test here.
    ASSERT_EQ(items.size(), 4);
    // 1 and 2 overlap, 2 and 3 overlap, 1 and 3 only touch: one group of two columns.
    EXPECT_EQ(items[0].column, 0);
    EXPECT_EQ(items[1].column, 1);
    // Plan 3 begins at 11:00, just as plan 1 ends, so it takes over column 0 instead of opening a
    // third.
    EXPECT_EQ(items[2].column, 0);
    // The width belongs to the group: plan 3 gets 2 as well, through its overlap with plan 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(items[i].columns, 2) << i;
    EXPECT_EQ(items[3].column, 0);
    EXPECT_EQ(items[3].columns, 1);

    // Three at once take three columns.
    items = dayItems({plan(1, "2008-03-05 09:00", "2008-03-05 12:00"), plan(2, "2008-03-05 09:30", "2008-03-05 10:00"),
                      plan(3, "2008-03-05 09:45", "2008-03-05 11:00")},
                     day("2008-03-05"));
    // At 09:45 plans 1 and 2 are both still running and hold columns 0 and 1.
    EXPECT_EQ(items[2].column, 2);
    EXPECT_EQ(items[2].columns, 3);
}

TEST(DayPlan, WorkingRowsAndDaysOff)
{
    // Rows are half hours counted from midnight, so row 15 begins at 07:30. The checks sit on both
    // sides of each border: 16 is the first working row, 39 the last.
    EXPECT_FALSE(isWorkingRow(day("2008-03-05"), 15)); // 07:30
    EXPECT_TRUE(isWorkingRow(day("2008-03-05"), 16));  // 08:00
    EXPECT_TRUE(isWorkingRow(day("2008-03-05"), 39));  // 19:30
    EXPECT_FALSE(isWorkingRow(day("2008-03-05"), 40)); // 20:00
    // Row 20 is 10:00, within working hours, so the weekend alone makes this false.
    EXPECT_FALSE(isWorkingRow(day("2008-03-08"), 20)); // Saturday
    EXPECT_FALSE(isWorkingRow(day("2008-03-09"), 20)); // Sunday
}

TEST(DayPlan, MovingAnOccurrenceMovesTheSeries)
{
    const PlanRow weekly = plan(1, "2008-03-05 10:00", "2008-03-05 11:00", 0, QStringLiteral("RRULE:FREQ=WEEKLY"));
    const QVector<DayItem> items = dayItems({weekly}, day("2008-03-19"));
    ASSERT_EQ(items.size(), 1);
    // The 19th is occurrence 2. Its start moves by 90 minutes and its length grows from 60 to 90,
    // and both are applied to the first occurrence, which stays on 5 March.
    const Appointment moved = movedAppointment(items[0], ms("2008-03-19 11:30"), ms("2008-03-19 13:00"));
    EXPECT_EQ(moved.startTime, ole("2008-03-05 11:30"));
    EXPECT_EQ(moved.endTime, ole("2008-03-05 13:00"));
    EXPECT_EQ(moved.recurrency, QStringLiteral("RRULE:FREQ=WEEKLY"));
}

TEST(PlanText, NotesKeepEveryLineEndedByCarriageReturnAndLineFeed)
{
    EXPECT_EQ(notesFromText(QString()), QStringLiteral("\r\n")); // one empty line
    EXPECT_EQ(notesFromText(QStringLiteral("a\nb")), QStringLiteral("a\r\nb\r\n"));
    // A line end that is already complete must not be doubled.
    EXPECT_EQ(notesFromText(QStringLiteral("a\r\nb")), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(textFromNotes(QStringLiteral("a\r\nb\r\n")), QStringLiteral("a\nb"));
    EXPECT_EQ(textFromNotes(QStringLiteral("\r\n")), QString());
    EXPECT_EQ(firstLine(QStringLiteral("Dentist\r\nbring the card\r\n")), QStringLiteral("Dentist"));
    const QString key = newPlanKey();
    // The anchors leave no room for text around the braces, and the hexadecimal digits must be
    // upper case.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                    .match(key).hasMatch()) << key.toStdString();
    EXPECT_NE(newPlanKey(), key);
}

} // namespace
