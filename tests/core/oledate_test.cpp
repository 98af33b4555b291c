/*
 * Checks the conversion between QDateTime and the OLE day number, in which whole days count from
 * 30 December 1899 and the fraction is the time of day. A table of known pairs pins both
 * directions, then round trips cover a wide span of days and times. The remaining tests feed
 * numbers to toDateTime alone: fractions that need rounding, and values that give no date at all.
 */
#include "core/oledate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Readable failure output instead of raw bytes.
static void PrintTo(const QDateTime &dt, std::ostream *os)
{
    *os << (dt.isValid() ? dt.toString(Qt::ISODateWithMs).toStdString() : std::string("invalid"));
}

namespace {

using kp::oledate::fromDateTime;
using kp::oledate::toDateTime;

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

struct DateCase {
    QDateTime dateTime;
    double ole;
};

TEST(OleDate, KnownDatesBothWays)
{
    const DateCase cases[] = {
        {at(1899, 12, 30), 0.0},
        {at(1899, 12, 30, 12), 0.5},
        {at(1899, 12, 31, 12), 1.5},
        {at(1900, 1, 1), 2.0},
        {at(1899, 12, 29), -1.0},
        // Before the epoch the fraction still counts forward from midnight.
        {at(1899, 12, 29, 6), -1.25},
        {at(1899, 12, 28, 18), -2.75},
        {at(1800, 1, 1, 12), -36522.5},
        {at(2000, 1, 1), 36526.0},
        {at(2026, 3, 15, 18, 30), 46096.0 + 18.5 / 24.0},
        {at(9999, 12, 31, 23, 59), 2958465.0 + 1439.0 / 1440.0},
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.dateTime.toString(Qt::ISODateWithMs).toStdString());
        // The tolerance of 1e-9 day is about 0.09 ms, so an error of a whole millisecond still
        // fails.
        EXPECT_NEAR(fromDateTime(c.dateTime), c.ole, 1e-9);
        EXPECT_EQ(toDateTime(c.ole), c.dateTime);
    }
}

TEST(OleDate, RoundTripKeepsMilliseconds)
{
    const QTime times[] = {QTime(0, 0), QTime(0, 0, 0, 1), QTime(6, 0), QTime(11, 59, 59, 999),
                           QTime(12, 0), QTime(17, 45, 30, 250), QTime(23, 59, 59, 999)};
    // The steps land on -2000, -1003 and -6 before turning positive, so both sides of the epoch
    // are covered.
    for (int day = -2000; day <= 80000; day += 997) {
        for (const QTime &time : times) {
            const QDateTime dt(QDate(1899, 12, 30).addDays(day), time);
            SCOPED_TRACE(dt.toString(Qt::ISODateWithMs).toStdString());
            EXPECT_EQ(toDateTime(fromDateTime(dt)), dt);
        }
    }
    // And from the number side: whole days and quarter days around the epoch.
    for (double ole = -5.0; ole <= 5.0; ole += 0.25) {
        // Quarters are exact in binary, so the counter does not drift and this skips just -0.75,
        // -0.5 and -0.25.
        if (ole < 0 && ole > -1)
            continue; // -0.25 and 0.25 are the same moment; the value comes back positive
        SCOPED_TRACE(ole);
        EXPECT_DOUBLE_EQ(fromDateTime(toDateTime(ole)), ole);
    }
}

TEST(OleDate, FractionRoundingToMidnightGoesToTheNextCalendarDay)
{
    // A fraction a hair below 1 rounds to the following midnight, whatever the sign of the day.
    const double hair = 1e-10;
    // The hair is under 0.01 ms, too small to survive rounding to milliseconds. For -(2.0 - hair)
    // the whole part is -1, which is 29 December, and the fraction runs forward to its end, giving
    // 30 December.
    const DateCase cases[] = {
        {at(1900, 1, 1), 2.0 - hair},           // 31 Dec 1899 24:00
        {at(1899, 12, 31), -(1.0 - hair)},      // 30 Dec 1899 24:00
        {at(1899, 12, 30), -(2.0 - hair)},      // 29 Dec 1899 24:00
        {at(1899, 12, 29), -(3.0 - hair)},      // 28 Dec 1899 24:00
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.ole);
        EXPECT_EQ(toDateTime(c.ole), c.dateTime);
    }
}

TEST(OleDate, TimesRoundToTheNearestMillisecond)
{
    const double ms = 1.0 / 86400000.0;
    EXPECT_EQ(toDateTime(1.0 + 0.4 * ms), at(1899, 12, 31));
    EXPECT_EQ(toDateTime(1.0 + 0.6 * ms), at(1899, 12, 31, 0, 0, 0, 1));
    // The fraction counts forward on negative days too, so this is 1 ms after midnight, not before
    // it.
    EXPECT_EQ(toDateTime(-1.0 - 0.6 * ms), at(1899, 12, 29, 0, 0, 0, 1));
}

TEST(OleDate, DamagedNumbersGiveNoDateTime)
{
    // 1e300 is finite, so a test for NaN and infinity alone would let it through.
    const double damaged[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    for (const double value : damaged) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(toDateTime(value).isValid());
    }
}

} // namespace
