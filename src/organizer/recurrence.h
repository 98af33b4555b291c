#pragma once
// Plans and their recurrence: the five rule texts, the stepping from one occurrence to the
// next, the range MinTime-MaxTime, and the occurrences that fall on a day. Widget-free.
//
// Moments are handled as "linear milliseconds": days since 30 December 1899 times 86 400 000
// plus the milliseconds of the time of day. Unlike OLE dates (whose fraction counts forward
// from midnight even before the epoch) they can be added and compared directly, and they keep
// the time of day exact. Local wall-clock time throughout, as the database stores it.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

namespace kp::organizer {

inline constexpr qint64 MsPerDay = 86400000;
inline constexpr qint64 MsPerMinute = 60000;

// OLE date <-> linear milliseconds (the conversion rounds to the nearest millisecond).
qint64 msFromOle(double oleDate);
double oleFromMs(qint64 ms);
qint64 msFromDateTime(const QDateTime &dt);
QDateTime dateTimeFromMs(qint64 ms);
qint64 msFromDate(const QDate &date); // midnight at the start of the day
QDate dateOfMs(qint64 ms);
int timeOfDayMs(qint64 ms); // 0 .. MsPerDay-1

// The alarm list's kinds double as the rule's identity: 0 none, 2 daily ... 5 yearly.
enum class Recurrence { None = 0, Daily = 2, Weekly = 3, Monthly = 4, Yearly = 5 };

// The rule a Recurrency text names, compared exactly (letter case included); nullopt for any
// other text.
std::optional<Recurrence> recurrenceFromRule(const QString &rule);
// How the calendar reads a Recurrency text: one of the five rules, and None (the first
// occurrence alone) for any other text. The day view, the agenda and the alarm monitor all
// expand a plan by this, so a reminder follows exactly the occurrences the calendar shows.
Recurrence shownRecurrence(const QString &rule);
// The text the program writes for a rule ("" for None).
QString ruleText(Recurrence recurrence);

// The beginning of occurrence n (0 = the first) of a series whose first occurrence begins at
// firstStart. Monthly and yearly steps keep the day of the month, take a shorter month's last
// day, and go on from the day taken.
qint64 occurrenceStart(qint64 firstStart, Recurrence recurrence, qint64 n);

struct Occurrence {
    qint64 index = 0; // 0 for the first occurrence
    qint64 start = 0;
    qint64 end = 0;
};

// The occurrences that overlap [from, to): those that begin before `to` and end after `from`
// (a zero-length one counts when it begins inside). In order of their beginning. An
// unrecognised rule gives the first occurrence only.
QVector<Occurrence> occurrencesOverlapping(qint64 firstStart, qint64 firstEnd,
                                           Recurrence recurrence, qint64 from, qint64 to);
// All occurrences that overlap the calendar day.
QVector<Occurrence> occurrencesOnDay(qint64 firstStart, qint64 firstEnd, Recurrence recurrence,
                                     const QDate &day);

// MinTime and MaxTime of a plan row (OLE dates). MinTime is StartTime; without a rule MaxTime
// is EndTime; with one, the end of the last occurrence beginning no later than StartTime moved
// on by 100 years (1200 calendar months, clamped).
struct PlanRange {
    double minTime = 0;
    double maxTime = 0;
};
PlanRange planRange(double startTime, double endTime, Recurrence recurrence);
// The 100-year horizon of a series beginning at start.
qint64 rangeHorizon(qint64 start);

} // namespace kp::organizer
