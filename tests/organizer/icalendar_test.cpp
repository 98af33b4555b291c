// Reading and writing iCalendar text: one small event per mapping rule and per quirk, with the
// plans each must give. The tests run in UTC and again in a zone with daylight saving, so the
// expected local times are worked out by Qt's own zone conversion, never by the reader's.
#include "organizerfixture.h"

#include "organizer/icalendar.h"
#include "organizer/reminders.h"

#include <QTimeZone>

using namespace kp;
using namespace kp::organizer;
using namespace kp::test;

namespace {

// Small VEVENT texts are wrapped into a calendar by calendar(), read by readCalendar() as if
// imported on a fixed day, and the resulting plans are compared with expected times, texts, rules
// and reminders. A rule the plans can hold gives one repeating plan; any other is expanded into
// single plans, and the tables fix how far. What is left out must show up among the notices. The
// write test goes the other way and feeds writeCalendar()'s text back to the reader. Several
// expectations branch on whether the local zone has daylight saving.
QByteArray calendar(const char *body)
{
    return QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n") + body + "END:VCALENDAR\r\n";
}

// Wall-clock moments, as linear milliseconds of local time.
qint64 local(const char *text) { return msFromDateTime(at(text)); }
// Takes a clock time as read in the named zone and gives the same moment on the local clock. For
// example, 14:00 in UTC becomes 15:00 where local time is one hour ahead.
qint64 inZone(const char *zone, const char *text)
{
    QDateTime there = at(text);
    // Keeps the date and time on the clock and changes the zone, so the moment itself moves;
    // toLocalTime() below then keeps the moment and changes the clock.
    there.setTimeZone(QTimeZone(QByteArray(zone)));
    return msFromDateTime(there.toLocalTime());
}
qint64 utc(const char *text) { return inZone("UTC", text); }
// The file's own zone is unknown to Qt by name, so its offset is given in seconds: 5 * 3600 + 1800
// = 19800. Ten o'clock there is 04:30 UTC.
qint64 utcPlus0530(const char *text)
{
    QDateTime there = at(text);
    there.setOffsetFromUtc(5 * 3600 + 1800);
    return msFromDateTime(there.toLocalTime());
}

// Endless rules are expanded from this day up to, but not including, 15 June 2027. The lists of
// expected dates below hold for this day alone.
const QDate ImportDay(2026, 6, 15);

// A zone of its own in the file: UTC+05:30 all year.
const char *const FixedZone = "BEGIN:VTIMEZONE\r\nTZID:Fixed\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                              "TZOFFSETFROM:+0530\r\nTZOFFSETTO:+0530\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Start and end are in milliseconds of local time, whatever zone the body uses. The rule and
// reminder are those of the plan, with reminder 0 for none.
struct OneEvent {
    const char *name;
    QByteArray body; // the VEVENT's lines (and any VTIMEZONE before it)
    qint64 start, end;
    QString text;
    Recurrence rule;
    int reminder;
};

TEST(ICalendarRead, EachEventMapsOntoOnePlan)
{
    // The reminder cases follow the distance to the start. 20 minutes is 5 from 15 and 10 from 30,
    // so 15 wins; 45 is equally far from 30 and 60, so the longer lead does. With RELATED=END, one
    // day before 12 March 10:00 is 11 March 10:00, already a day after the start, so the reminder
    // falls back to the start, index 1. In the folded line one space after the break belongs to
    // the fold and is dropped, which joins the word again.
    const OneEvent cases[] = {
        {"floating time", "DTSTART:20260310T100000\r\nDTEND:20260310T103000\r\nSUMMARY:Floating\r\n",
         local("2026-03-10 10:00"), local("2026-03-10 10:30"), QStringLiteral("Floating"), Recurrence::None, 0},
        {"UTC time", "DTSTART:20260310T140000Z\r\nDTEND:20260310T143000Z\r\nSUMMARY:Call\r\n", utc("2026-03-10 14:00"),
         utc("2026-03-10 14:30"), QStringLiteral("Call"), Recurrence::None, 0},
        {"zone by name", "DTSTART;TZID=Europe/Berlin:20260710T090000\r\nDTEND;TZID=Europe/Berlin:20260710T100000\r\nSUMMARY:B\r\n",
         inZone("Europe/Berlin", "2026-07-10 09:00"), inZone("Europe/Berlin", "2026-07-10 10:00"), QStringLiteral("B"),
         Recurrence::None, 0},
        {"zone of the file", QByteArray(FixedZone) + "BEGIN:VEVENT\r\nDTSTART;TZID=Fixed:20260310T100000\r\nDURATION:PT1H30M\r\nSUMMARY:F\r\n",
         utcPlus0530("2026-03-10 10:00"), utcPlus0530("2026-03-10 11:30"), QStringLiteral("F"), Recurrence::None, 0},
        {"all day without an end", "DTSTART;VALUE=DATE:20260310\r\nSUMMARY:Holiday\r\n", local("2026-03-10 00:00"),
         local("2026-03-11 00:00"), QStringLiteral("Holiday"), Recurrence::None, 0},
        {"three whole days", "DTSTART;VALUE=DATE:20260310\r\nDTEND;VALUE=DATE:20260313\r\nSUMMARY:Trip\r\n",
         local("2026-03-10 00:00"), local("2026-03-13 00:00"), QStringLiteral("Trip"), Recurrence::None, 0},
        {"no end: a moment", "DTSTART:20260310T100000\r\nSUMMARY:Ping\r\n", local("2026-03-10 10:00"),
         local("2026-03-10 10:00"), QStringLiteral("Ping"), Recurrence::None, 0},
        {"summary and description, escaped",
         "DTSTART:20260310T120000\r\nDTEND:20260310T130000\r\nSUMMARY:Lunch\\, team\r\nDESCRIPTION:Room 4\\nBring cake\\; or two\r\n",
         local("2026-03-10 12:00"), local("2026-03-10 13:00"), QStringLiteral("Lunch, team\nRoom 4\nBring cake; or two"),
         Recurrence::None, 0},
        {"description alone", "DTSTART:20260310T120000\r\nDESCRIPTION:Only this\r\n", local("2026-03-10 12:00"),
         local("2026-03-10 12:00"), QStringLiteral("Only this"), Recurrence::None, 0},
        {"folded UTF-8 line", "DTSTART:20260310T120000\r\nSUMMARY:Gr\xc3\xb6\xc3\x9f\r\n e Runde\r\n", local("2026-03-10 12:00"),
         local("2026-03-10 12:00"), QString::fromUtf8("Größe Runde"), Recurrence::None, 0},
        {"daily", "DTSTART:20260310T080000\r\nDTEND:20260310T081500\r\nRRULE:FREQ=DAILY\r\nSUMMARY:D\r\n",
         local("2026-03-10 08:00"), local("2026-03-10 08:15"), QStringLiteral("D"), Recurrence::Daily, 0},
        {"weekly", "DTSTART:20260310T080000\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:W\r\n", local("2026-03-10 08:00"),
         local("2026-03-10 08:00"), QStringLiteral("W"), Recurrence::Weekly, 0},
        {"monthly on the 28th", "DTSTART:20260128T080000\r\nRRULE:FREQ=MONTHLY\r\nSUMMARY:M\r\n", local("2026-01-28 08:00"),
         local("2026-01-28 08:00"), QStringLiteral("M"), Recurrence::Monthly, 0},
        {"yearly", "DTSTART;VALUE=DATE:20260310\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Y\r\n", local("2026-03-10 00:00"),
         local("2026-03-11 00:00"), QStringLiteral("Y"), Recurrence::Yearly, 0},
        {"daily in UTC", "DTSTART:20260310T080000Z\r\nRRULE:FREQ=DAILY\r\nSUMMARY:U\r\n", utc("2026-03-10 08:00"),
         utc("2026-03-10 08:00"), QStringLiteral("U"),
         QTimeZone::systemTimeZone().hasDaylightTime() ? Recurrence::None : Recurrence::Daily, 0},
        {"alarm 15 minutes before",
         "DTSTART:20260310T100000\r\nSUMMARY:A\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n",
         local("2026-03-10 10:00"), local("2026-03-10 10:00"), QStringLiteral("A"), Recurrence::None, 4},
        {"alarm 20 minutes before: the nearest, 15",
         "DTSTART:20260310T100000\r\nSUMMARY:A\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT20M\r\nEND:VALARM\r\n",
         local("2026-03-10 10:00"), local("2026-03-10 10:00"), QStringLiteral("A"), Recurrence::None, 4},
        {"alarm 45 minutes before: halfway, the longer lead",
         "DTSTART:20260310T100000\r\nSUMMARY:A\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT45M\r\nEND:VALARM\r\n",
         local("2026-03-10 10:00"), local("2026-03-10 10:00"), QStringLiteral("A"), Recurrence::None, 6},
        {"alarm three weeks before: two weeks",
         "DTSTART:20260310T100000\r\nSUMMARY:A\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P3W\r\nEND:VALARM\r\n",
         local("2026-03-10 10:00"), local("2026-03-10 10:00"), QStringLiteral("A"), Recurrence::None, 24},
        {"alarm a day before the end of a two-day event",
         "DTSTART:20260310T100000\r\nDTEND:20260312T100000\r\nSUMMARY:A\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
         "TRIGGER;RELATED=END:-P1D\r\nEND:VALARM\r\n",
         local("2026-03-10 10:00"), local("2026-03-12 10:00"), QStringLiteral("A"), Recurrence::None, 1},
        {"alarm at a moment, one hour before",
         "DTSTART:20260310T100000Z\r\nSUMMARY:A\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20260310T090000Z\r\nEND:VALARM\r\n",
         utc("2026-03-10 10:00"), utc("2026-03-10 10:00"), QStringLiteral("A"), Recurrence::None, 6},
    };
    for (const OneEvent &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray body = c.body;
        // A body that brings a time zone has to open its event itself, because the zone stands
        // before it. The closing line is added below for both kinds, so no body may contain it.
        if (!body.contains("BEGIN:VEVENT"))
            body = "BEGIN:VEVENT\r\nUID:x\r\n" + body;
        const CalendarRead read = readCalendar(calendar((body + "END:VEVENT\r\n").constData()), ImportDay);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        // Fatal, because first() on an empty list is not allowed.
        ASSERT_FALSE(read.plans.isEmpty());
        // Made a QByteArray so that the text is compared, not two pointers. In a zone with
        // daylight saving a fixed UTC time moves by an hour on the local clock, which one daily
        // rule cannot say, so that case gives many plans.
        if (QByteArray(c.name) != "daily in UTC") { // expanded where the clock changes here
            EXPECT_EQ(read.plans.size(), 1);
        }
        const ExchangePlan &p = read.plans.first();
        EXPECT_EQ(dateTimeFromMs(p.start), dateTimeFromMs(c.start));
        EXPECT_EQ(dateTimeFromMs(p.end), dateTimeFromMs(c.end));
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(int(p.recurrence), int(c.rule));
        EXPECT_EQ(p.reminderIndex, c.reminder);
        // Holds for the rounded reminders as well: moving 20 minutes to 15 is not reported.
        EXPECT_TRUE(read.notices.isEmpty()) << read.notices.join(QLatin1Char('|')).toStdString();
    }
}

// The number of expected plans is the length of starts, and the expected order is the order given
// there.
struct Expansion {
    const char *name;
    QByteArray body; // one or more VEVENTs, whole
    QVector<qint64> starts;
    QStringList texts; // empty: every plan has the text "E"
    int expandedEvents;
};

// A rule none of ours expresses is expanded into single plans.
TEST(ICalendarRead, RulesWeCannotExpressAreExpandedIntoSinglePlans)
{
    // Rules with a COUNT or UNTIL are expanded whole, even when they ended long before the import.
    // An endless one gives its first occurrence and those in the twelve months after the import:
    // the monthly rule from 31 January leaves out 31 March and 31 May 2026 and goes on at 31 July.
    // Monday and Wednesday from 2 March give the 2nd, 4th, 9th and 11th, and the exclusion takes
    // the 4th. An override replaces the occurrence it names, so 3 March appears once, at 15:00.
    const Expansion cases[] = {
        {"monthly from the 31st skips the shorter months (ours would not)",
         "BEGIN:VEVENT\r\nUID:m\r\nDTSTART:20260131T090000\r\nRRULE:FREQ=MONTHLY\r\nSUMMARY:E\r\nEND:VEVENT\r\n",
         {local("2026-01-31 09:00"), local("2026-07-31 09:00"), local("2026-08-31 09:00"), local("2026-10-31 09:00"),
          local("2026-12-31 09:00"), local("2027-01-31 09:00"), local("2027-03-31 09:00"), local("2027-05-31 09:00")},
         {}, 1},
        {"yearly from 29 February: its first occurrence, none in the next 12 months",
         "BEGIN:VEVENT\r\nUID:y\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:E\r\nEND:VEVENT\r\n",
         {local("2024-02-29 00:00")}, {}, 1},
        {"interval 2 with a count",
         "BEGIN:VEVENT\r\nUID:i\r\nDTSTART:20200101T070000\r\nRRULE:FREQ=DAILY;INTERVAL=2;COUNT=3\r\nSUMMARY:E\r\nEND:VEVENT\r\n",
         {local("2020-01-01 07:00"), local("2020-01-03 07:00"), local("2020-01-05 07:00")}, {}, 1},
        {"weekdays until a day, one excluded",
         "BEGIN:VEVENT\r\nUID:w\r\nDTSTART:20260302T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE;UNTIL=20260311T235959\r\n"
         "EXDATE:20260304T090000\r\nSUMMARY:E\r\nEND:VEVENT\r\n",
         {local("2026-03-02 09:00"), local("2026-03-09 09:00"), local("2026-03-11 09:00")}, {}, 1},
        {"an occurrence moved by an override, one more date",
         "BEGIN:VEVENT\r\nUID:o\r\nDTSTART:20260302T100000\r\nRRULE:FREQ=DAILY;COUNT=3\r\nRDATE:20260310T100000\r\n"
         "SUMMARY:Standup\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:o\r\nRECURRENCE-ID:20260303T100000\r\nDTSTART:20260303T150000\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n",
         {local("2026-03-02 10:00"), local("2026-03-03 15:00"), local("2026-03-04 10:00"), local("2026-03-10 10:00")},
         {QStringLiteral("Standup"), QStringLiteral("Moved"), QStringLiteral("Standup"), QStringLiteral("Standup")}, 1},
        {"a daily rule excluding a date by DATE",
         "BEGIN:VEVENT\r\nUID:d\r\nDTSTART:20260302T100000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\nEXDATE;VALUE=DATE:20260303\r\n"
         "SUMMARY:E\r\nEND:VEVENT\r\n",
         {utc("2026-03-02 10:00"), utc("2026-03-04 10:00")}, {}, 1},
        {"an override of an event not in the file stands alone",
         "BEGIN:VEVENT\r\nUID:lost\r\nRECURRENCE-ID:20260303T100000\r\nDTSTART:20260303T110000\r\nSUMMARY:E\r\nEND:VEVENT\r\n",
         {local("2026-03-03 11:00")}, {}, 0},
    };
    for (const Expansion &c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarRead read = readCalendar(calendar(c.body.constData()), ImportDay);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        QVector<QDateTime> got, wanted;
        for (const ExchangePlan &p : read.plans) {
            got << dateTimeFromMs(p.start);
            // A single plan that still carried a rule would repeat the occurrences already written
            // out.
            EXPECT_EQ(int(p.recurrence), int(Recurrence::None));
        }
        for (qint64 s : c.starts)
            wanted << dateTimeFromMs(s);
        // Compares number, order and times at once.
        EXPECT_EQ(got, wanted);
        for (int i = 0; i < read.plans.size(); ++i)
            EXPECT_EQ(read.plans[i].text, c.texts.isEmpty() ? QStringLiteral("E") : c.texts.value(i)) << i;
        // value() gives an empty text past the end of the list, so surplus plans fail the
        // comparison instead of reading out of range.
        EXPECT_EQ(read.expandedEvents, c.expandedEvents);
        // An override without its event is taken over as it is and counts as no expansion, so here
        // both numbers stay zero although there is a plan.
        EXPECT_EQ(read.expandedPlans, c.expandedEvents ? int(c.starts.size()) : 0);
        EXPECT_TRUE(read.notices.isEmpty()) << read.notices.join(QLatin1Char('|')).toStdString();
    }
}

// An endless rule that began long ago: its first occurrence, then those from the import's day
// to 12 months later, and no more.
TEST(ICalendarRead, AnEndlessRuleIsExpandedForTwelveMonthsFromTheImport)
{
    const CalendarRead read = readCalendar(
        calendar("BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20200101T070000\r\nDTEND:20200101T073000\r\n"
                 "RRULE:FREQ=DAILY;INTERVAL=2\r\nSUMMARY:E\r\nEND:VEVENT\r\n"),
        ImportDay);
    // The first occurrence is kept although it lies years before the import.
    QVector<QDate> wanted{QDate(2020, 1, 1)};
    // Steps from the rule's own start, not from the import, to stay on its days. 15 June 2026 is
    // 2357 days after the start, an odd number, so the first day taken is the 16th. 15 June 2027
    // is 2722 days after it and would fit the rule, but lies outside the range, so the last one is
    // the 13th.
    for (QDate d(2020, 1, 1); d < ImportDay.addMonths(12); d = d.addDays(2))
        if (d >= ImportDay)
            wanted << d;
    QVector<QDate> got;
    for (const ExchangePlan &p : read.plans) {
        got << dateOfMs(p.start);
        // Times without a zone stay at seven on the local clock in summer and winter alike, across
        // every occurrence.
        EXPECT_EQ(timeOfDayMs(p.start), 7 * 3600000);
        // Each single plan keeps the event's length of half an hour.
        EXPECT_EQ(p.end - p.start, 30 * MsPerMinute);
    }
    EXPECT_EQ(got, wanted);
    EXPECT_EQ(read.expandedEvents, 1);
    // The first occurrence of 2020 counts too: 1 + 182 days in the range make 183.
    EXPECT_EQ(read.expandedPlans, wanted.size());
}

// A zone with a constant difference to ours keeps our rule; one whose clock changes on other
// days than ours is expanded.
TEST(ICalendarRead, ARuleKeepsOursOnlyWhereTheZoneKeepsOurClock)
{
    // Decides what the fixed zone must give. Against a local clock that never changes, +05:30 is a
    // constant distance and the weekly rule still holds; against one that does, ten o'clock there
    // falls on two different local times in the year.
    const bool localSaving = QTimeZone::systemTimeZone().hasDaylightTime();
    const CalendarRead fixed = readCalendar(
        calendar((QByteArray(FixedZone)
                  + "BEGIN:VEVENT\r\nUID:f\r\nDTSTART;TZID=Fixed:20260310T100000\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:E\r\nEND:VEVENT\r\n")
                     .constData()),
        ImportDay);
    ASSERT_FALSE(fixed.plans.isEmpty());
    EXPECT_EQ(fixed.plans.first().recurrence, localSaving ? Recurrence::None : Recurrence::Weekly);
    EXPECT_EQ(fixed.expandedEvents, localSaving ? 1 : 0);
    const CalendarRead berlin = readCalendar(
        calendar("BEGIN:VEVENT\r\nUID:b\r\nDTSTART;TZID=Europe/Berlin:20260310T100000\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:E\r\nEND:VEVENT\r\n"),
        ImportDay);
    ASSERT_FALSE(berlin.plans.isEmpty());
    // Berlin's clock changes on 29 March 2026: ten o'clock is 09:00 UTC before that day and 08:00
    // UTC after it. One weekly rule cannot hold both, so this is expected of a local zone that
    // does not change along with Berlin's.
    EXPECT_EQ(berlin.plans.first().recurrence, Recurrence::None);
    EXPECT_EQ(berlin.expandedEvents, 1);
    // Every occurrence keeps Berlin's ten o'clock, whatever that is here on its day.
    for (const ExchangePlan &p : berlin.plans) {
        // Turns the local time back into Berlin's, so the check needs no table of which hour
        // applies on which day.
        QDateTime there = dateTimeFromMs(p.start);
        there = there.toTimeZone(QTimeZone("Europe/Berlin"));
        EXPECT_EQ(there.time(), QTime(10, 0)) << there.toString(Qt::ISODate).toStdString();
    }
}

// The file is complete, with its calendar lines, and the notice need be just a part of what is
// reported.
struct Notice {
    const char *name;
    QByteArray file;
    int plans;
    QString notice;
};

// What has no place is said, never dropped without a word.
TEST(ICalendarRead, WhatHasNoPlaceIsReported)
{
    // An unknown zone or an unreadable end costs the event nothing but that detail: it still gives
    // a plan. Without a start there is none. A rule by the second until 2099 would give over two
    // billion occurrences, and an hourly one for 30 February could be searched without end, so
    // both are reported and leave one plan.
    const Notice cases[] = {
        {"a to-do and a journal entry",
         calendar("BEGIN:VTODO\r\nUID:t\r\nSUMMARY:T\r\nEND:VTODO\r\nBEGIN:VJOURNAL\r\nUID:j\r\nEND:VJOURNAL\r\n"
                  "BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20260310T100000\r\nEND:VEVENT\r\n"),
         1, QStringLiteral("1 to-do skipped")},
        {"a location", calendar("BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20260310T100000\r\nLOCATION:Hall\r\nEND:VEVENT\r\n"), 1,
         QStringLiteral("1 location without a place")},
        {"a second alarm",
         calendar("BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20260310T100000\r\nBEGIN:VALARM\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n"
                  "BEGIN:VALARM\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\nEND:VEVENT\r\n"),
         1, QStringLiteral("1 reminder without a place")},
        {"an unknown zone",
         calendar("BEGIN:VEVENT\r\nUID:e\r\nDTSTART;TZID=Mars/Olympus:20260310T100000\r\nEND:VEVENT\r\n"), 1,
         QStringLiteral("Unknown time zone \"Mars/Olympus\"")},
        {"no start", calendar("BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:When?\r\nEND:VEVENT\r\n"), 0,
         QStringLiteral("1 event without a valid start skipped")},
        {"a rule by the second",
         calendar("BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20260310T100000\r\nRRULE:FREQ=SECONDLY;UNTIL=20990101T000000\r\nEND:VEVENT\r\n"),
         1, QStringLiteral("by the minute or by a pattern of hours")},
        {"an hourly pattern that never matches",
         calendar("BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20260310T100000\r\nRRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30\r\nEND:VEVENT\r\n"),
         1, QStringLiteral("by the minute or by a pattern of hours")},
        {"a line libical cannot read",
         calendar("BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20260310T100000\r\nDTEND:tomorrow\r\nEND:VEVENT\r\n"), 1,
         QStringLiteral("could not be read")},
    };
    for (const Notice &c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarRead read = readCalendar(c.file, ImportDay);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_EQ(read.plans.size(), c.plans);
        // The notices are joined first, so the expected words may stand in any of them and others
        // may be there as well.
        EXPECT_TRUE(read.notices.join(QLatin1Char('|')).contains(c.notice)) << read.notices.join(QLatin1Char('|')).toStdString();
    }
    // The alarm kept is the earliest of them.
    const CalendarRead two = readCalendar(cases[2].file, ImportDay);
    ASSERT_EQ(two.plans.size(), 1);
    // The reminder five minutes before comes first in the file, yet the one an hour before is
    // kept, index 6. The case is picked by its position, so a new one put in front of it would
    // change what is read here.
    EXPECT_EQ(two.plans.first().reminderIndex, 6);
}

TEST(ICalendarRead, WhatIsNoCalendarIsRefused)
{
    // The explicit length of 10 keeps the two zero bytes at the end, where a plain literal would
    // stop at the first. The contact card uses the same line syntax as a calendar but is another
    // kind of component, so good syntax is not enough.
    for (const QByteArray &text : {QByteArray(), QByteArray("hello\n"), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10),
                                   QByteArray("BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n")}) {
        SCOPED_TRACE(text.toStdString());
        const CalendarRead read = readCalendar(text, ImportDay);
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.plans.isEmpty());
    }
}

// Our own text read back gives the very plans: times, text, rule and reminder.
TEST(ICalendarWrite, WhatWeWriteReadsBackTheSame)
{
    // The last field becomes the event's UID and is left empty in all but one, so the writer has
    // to manage without it. The 31st and 29 February are here because the same rules in a foreign
    // file are expanded. 01:30 on 1 November comes twice where the clock goes back that night, and
    // must still come back as written.
    QVector<ExchangePlan> plans{
        {local("2026-03-10 10:00"), local("2026-03-10 10:30"), QStringLiteral("Single"), Recurrence::None, 0, {}},
        {local("2026-03-31 08:15"), local("2026-03-31 09:00"), QStringLiteral("Monthly on the 31st\nsecond line\n"),
         Recurrence::Monthly, 4, {}},
        {local("2024-02-29 00:00"), local("2024-03-01 00:00"), QStringLiteral("Leap day"), Recurrence::Yearly, 19, {}},
        {local("2026-07-01 23:30"), local("2026-07-02 01:00"), QString(), Recurrence::Daily, 1, {}},
        {local("2026-11-01 01:30"), local("2026-11-01 02:30"), QString::fromUtf8("Wöchentlich, ; \\ \"quoted\""),
         Recurrence::Weekly, 24, QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")},
        {local("2026-03-10 00:00"), local("2026-03-13 00:00"), QStringLiteral("\nstarts with an empty line"),
         Recurrence::None, 0, {}},
    };
    const QByteArray text = writeCalendar(plans);
    EXPECT_TRUE(text.startsWith("BEGIN:VCALENDAR\r\n"));
    // The braces belong to the UID and are written along with it.
    EXPECT_TRUE(text.contains("UID:{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    // Where the clock changes, times are written with the zone's name and its rules, so that a
    // repeating plan keeps its local hour. Elsewhere plain UTC is enough, as the distance never
    // changes.
    if (QTimeZone::systemTimeZone().hasDaylightTime()) {
        EXPECT_TRUE(text.contains("BEGIN:VTIMEZONE\r\nTZID:" + zone + "\r\n")) << text.left(400).toStdString();
        EXPECT_TRUE(text.contains("DTSTART;TZID=" + zone + ":20260310T100000")) << text.toStdString();
    } else {
        // Qt works out the expected UTC text from the local time. With a local zone of UTC+05:30,
        // ten o'clock would be written as 20260310T043000Z.
        EXPECT_TRUE(text.contains("DTSTART:" + QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1()))
            << text.toStdString();
    }
    EXPECT_TRUE(text.contains("DTSTART;VALUE=DATE:20260310")) << "whole days travel as an all-day event";
    const CalendarRead read = readCalendar(text, ImportDay);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_TRUE(read.notices.isEmpty()) << read.notices.join(QLatin1Char('|')).toStdString();
    // An expanded rule would show here as surplus plans; equal sizes also keep the index in the
    // loop valid.
    ASSERT_EQ(read.plans.size(), plans.size());
    for (int i = 0; i < plans.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dateTimeFromMs(read.plans[i].start), dateTimeFromMs(plans[i].start));
        EXPECT_EQ(dateTimeFromMs(read.plans[i].end), dateTimeFromMs(plans[i].end));
        // Compared exactly, including the line break that ends one text and the empty line that
        // starts another.
        EXPECT_EQ(read.plans[i].text, plans[i].text);
        EXPECT_EQ(int(read.plans[i].recurrence), int(plans[i].recurrence));
        EXPECT_EQ(read.plans[i].reminderIndex, plans[i].reminderIndex);
    }
}

TEST(Reminders, TheNearestLeadTimeWins)
{
    // Seconds before the start. A negative value is an alarm after the start and gets index 1,
    // like zero. 100 goes down to 1 and 200 up to 2, and 450, halfway between two leads, goes to
    // the longer one. A value beyond the longest lead stays at the last index, 24.
    const struct {
        qint64 seconds;
        int index;
    } cases[] = {{-3600, 1}, {0, 1}, {100, 1}, {200, 2}, {300, 2}, {450, 3}, {1200, 4}, {2700, 6},
                 {50000, 17}, {60000, 18}, {86400, 19}, {10000000, 24}};
    for (const auto &c : cases)
        EXPECT_EQ(nearestReminder(c.seconds), c.index) << c.seconds;
}

} // namespace
