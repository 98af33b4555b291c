#include "organizer/recurrence.h"

#include <algorithm>
#include <cmath>

namespace kp::organizer {
namespace {

const qint64 EpochJulianDay = QDate(1899, 12, 30).toJulianDay();
// Damaged values are kept inside what QDate handles comfortably (about 8 000 years each way).
constexpr double MaxOleDays = 3.0e6;
// Enough occurrences of one plan on one day for any sensible plan; stops a damaged row (a
// daily plan lasting centuries) from making a day unbearably slow.
constexpr qint64 MaxOccurrencesPerQuery = 4000;

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

const QString DailyRule = QStringLiteral("RRULE:FREQ=DAILY");
const QString WeeklyRule = QStringLiteral("RRULE:FREQ=WEEKLY");
const QString MonthlyRule = QStringLiteral("RRULE:FREQ=MONTHLY");
const QString YearlyRule = QStringLiteral("RRULE:FREQ=YEARLY");

// The date n calendar months after `from`, stepping one month at a time and carrying a
// clamped day forward (31 Jan, 29 Feb, 29 Mar, ...). Once the day is 28 or less no month can
// shorten it again, so at most about a year of steps is ever walked.
QDate stepMonths(const QDate &from, qint64 n)
{
    const qint64 monthIndex = qint64(from.year()) * 12 + (from.month() - 1) + n;
    const int year = int(floorDiv(monthIndex, 12));
    const int month = int(monthIndex - qint64(year) * 12) + 1;
    int day = from.day();
    for (qint64 k = 1; k <= n && day > 28; ++k) {
        const qint64 idx = qint64(from.year()) * 12 + (from.month() - 1) + k;
        const int y = int(floorDiv(idx, 12));
        const int m = int(idx - qint64(y) * 12) + 1;
        day = std::min(day, QDate(y, m, 1).daysInMonth());
    }
    return QDate(year, month, std::min(day, QDate(year, month, 1).daysInMonth()));
}

} // namespace

qint64 msFromOle(double oleDate)
{
    if (!std::isfinite(oleDate))
        return 0;
    oleDate = std::clamp(oleDate, -MaxOleDays, MaxOleDays);
    const double whole = std::trunc(oleDate);
    qint64 ms = std::llround(std::fabs(oleDate - whole) * double(MsPerDay));
    qint64 days = qint64(whole);
    if (ms >= MsPerDay) { // rounded up to midnight: the next calendar day
        ms -= MsPerDay;
        ++days;
    }
    return days * MsPerDay + ms;
}

double oleFromMs(qint64 ms)
{
    const qint64 days = floorDiv(ms, MsPerDay);
    const double fraction = double(ms - days * MsPerDay) / double(MsPerDay);
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

qint64 msFromDate(const QDate &date)
{
    return date.isValid() ? (date.toJulianDay() - EpochJulianDay) * MsPerDay : 0;
}

qint64 msFromDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    return msFromDate(dt.date()) + dt.time().msecsSinceStartOfDay();
}

QDate dateOfMs(qint64 ms) { return QDate::fromJulianDay(EpochJulianDay + floorDiv(ms, MsPerDay)); }

int timeOfDayMs(qint64 ms) { return int(ms - floorDiv(ms, MsPerDay) * MsPerDay); }

QDateTime dateTimeFromMs(qint64 ms)
{
    return QDateTime(dateOfMs(ms), QTime::fromMSecsSinceStartOfDay(timeOfDayMs(ms)));
}

std::optional<Recurrence> recurrenceFromRule(const QString &rule)
{
    if (rule.isEmpty())
        return Recurrence::None;
    if (rule == DailyRule)
        return Recurrence::Daily;
    if (rule == WeeklyRule)
        return Recurrence::Weekly;
    if (rule == MonthlyRule)
        return Recurrence::Monthly;
    if (rule == YearlyRule)
        return Recurrence::Yearly;
    return std::nullopt;
}

Recurrence shownRecurrence(const QString &rule)
{
    return recurrenceFromRule(rule).value_or(Recurrence::None);
}

QString ruleText(Recurrence recurrence)
{
    switch (recurrence) {
    case Recurrence::Daily: return DailyRule;
    case Recurrence::Weekly: return WeeklyRule;
    case Recurrence::Monthly: return MonthlyRule;
    case Recurrence::Yearly: return YearlyRule;
    case Recurrence::None: break;
    }
    return QString();
}

qint64 occurrenceStart(qint64 firstStart, Recurrence recurrence, qint64 n)
{
    if (n <= 0)
        return firstStart;
    switch (recurrence) {
    case Recurrence::None: return firstStart;
    case Recurrence::Daily: return firstStart + n * MsPerDay;
    case Recurrence::Weekly: return firstStart + n * 7 * MsPerDay;
    case Recurrence::Monthly:
    case Recurrence::Yearly: {
        const QDate first = dateOfMs(firstStart);
        const QDate date = recurrence == Recurrence::Monthly ? stepMonths(first, n)
            // Twelve months at a time: only 29 February is ever shortened (to the 28th).
            : (first.month() == 2 && first.day() == 29) ? QDate(first.year() + int(n), 2, 28)
                                                        : QDate(first.year() + int(n), first.month(), first.day());
        return msFromDate(date) + timeOfDayMs(firstStart);
    }
    }
    return firstStart;
}

QVector<Occurrence> occurrencesOverlapping(qint64 firstStart, qint64 firstEnd,
                                           Recurrence recurrence, qint64 from, qint64 to)
{
    QVector<Occurrence> found;
    const qint64 length = std::max<qint64>(0, firstEnd - firstStart);
    auto consider = [&](qint64 n) {
        const qint64 start = occurrenceStart(firstStart, recurrence, n);
        const bool overlaps = start < to && (start + length > from || (length == 0 && start >= from));
        if (overlaps)
            found.append({n, start, start + length});
    };
    if (to <= from)
        return found;
    qint64 low = 0, high = 0;
    switch (recurrence) {
    case Recurrence::None:
        consider(0);
        return found;
    case Recurrence::Daily:
    case Recurrence::Weekly: {
        const qint64 step = recurrence == Recurrence::Daily ? MsPerDay : 7 * MsPerDay;
        high = floorDiv(to - 1 - firstStart, step);
        low = std::max<qint64>(0, floorDiv(from - length - firstStart, step));
        break;
    }
    case Recurrence::Monthly:
    case Recurrence::Yearly: {
        const QDate first = dateOfMs(firstStart);
        const QDate last = dateOfMs(to - 1);
        // Occurrence n begins in the n-th month (year) after the first; earlier ones that
        // still reach into the interval are at most length / (shortest step) further back.
        if (recurrence == Recurrence::Monthly) {
            high = qint64(last.year() - first.year()) * 12 + (last.month() - first.month());
            low = std::max<qint64>(0, high - (length / (28 * MsPerDay) + 1));
        } else {
            high = last.year() - first.year();
            low = std::max<qint64>(0, high - (length / (365 * MsPerDay) + 1));
        }
        break;
    }
    }
    if (high < 0)
        return found;
    low = std::max(low, high - MaxOccurrencesPerQuery);
    for (qint64 n = low; n <= high; ++n)
        consider(n);
    return found;
}

QVector<Occurrence> occurrencesOnDay(qint64 firstStart, qint64 firstEnd, Recurrence recurrence,
                                     const QDate &day)
{
    const qint64 from = msFromDate(day);
    return occurrencesOverlapping(firstStart, firstEnd, recurrence, from, from + MsPerDay);
}

qint64 rangeHorizon(qint64 start)
{
    return msFromDate(dateOfMs(start).addMonths(1200)) + timeOfDayMs(start);
}

PlanRange planRange(double startTime, double endTime, Recurrence recurrence)
{
    PlanRange range{startTime, endTime};
    if (recurrence == Recurrence::None)
        return range;
    const qint64 start = msFromOle(startTime);
    const qint64 length = msFromOle(endTime) - start;
    const qint64 horizon = rangeHorizon(start);
    qint64 n = 0;
    switch (recurrence) {
    case Recurrence::Daily: n = floorDiv(horizon - start, MsPerDay); break;
    case Recurrence::Weekly: n = floorDiv(horizon - start, 7 * MsPerDay); break;
    case Recurrence::Monthly: n = 1200; break;
    case Recurrence::Yearly: n = 100; break;
    case Recurrence::None: break;
    }
    // The closed forms above are exact; the walks only guard them.
    while (n > 0 && occurrenceStart(start, recurrence, n) > horizon)
        --n;
    while (occurrenceStart(start, recurrence, n + 1) <= horizon)
        ++n;
    range.maxTime = oleFromMs(occurrenceStart(start, recurrence, n) + length);
    return range;
}

} // namespace kp::organizer
