// The birthday test on the fixed month table, and the due contacts of a Contacts table.
#include "contacts/birthdays.h"
#include "contactfixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kp;
using namespace kp::contacts;
using namespace kp::test;

namespace {

// An empty or impossible date gives an invalid QDate, which the last row of the due table relies
// on.
QDate d(const char *iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// February has 28 days in every year: 31 + 28 is 59, and 1 March is 60. 29 February is 31 + 29,
// also 60, so the two share a number and the year ends at 365 even in a leap year.
TEST(Birthdays, DayOfYearFollowsTheFixedMonthTable)
{
    EXPECT_EQ(dayOfYear(1, 1), 1);
    EXPECT_EQ(dayOfYear(2, 28), 59);
    EXPECT_EQ(dayOfYear(2, 29), 60); // the day after 28 February...
    EXPECT_EQ(dayOfYear(3, 1), 60);  // ...which is 1 March
    EXPECT_EQ(dayOfYear(12, 31), 365);
}

TEST(Birthdays, DueWithinTheDaysAheadAcrossTheTurnOfTheYear)
{
    struct Case {
        const char *today;
        const char *birthday;
        int remind;
        bool due;
    };
    // The rows agree with one rule: take today's day number from the birthday's, add 365 if the
    // result is negative, and compare it with remind. From 31 December (365) to 2 January (2)
    // gives -363, so 2 days ahead: due with 2. For 3 January it is 3, not due. The largest
    // distance is 364, so that setting makes every valid date due.
    const Case cases[] = {
        // On the day, and the window's far edge, year of birth aside.
        {"2026-06-10", "1970-06-10", 2, true},
        {"2026-06-10", "1970-06-12", 2, true},
        {"2026-06-10", "1970-06-13", 2, false},
        {"2026-06-10", "1970-06-09", 2, false}, // yesterday is 364 days ahead
        // Across the turn of the year.
        {"2026-12-30", "1980-01-01", 2, true},
        {"2026-12-31", "1980-01-02", 2, true},
        {"2026-12-31", "1980-01-03", 2, false},
        {"2026-12-31", "1980-12-31", 0, true},
        {"2027-01-01", "1980-12-31", 2, false},
        {"2027-01-01", "1980-12-31", 364, true},
        // 0: only on the day itself.
        {"2026-06-10", "1970-06-10", 0, true},
        {"2026-06-10", "1970-06-11", 0, false},
        // 29 February counts as 1 March, in any year, and today 29 February as well.
        {"2027-02-28", "1992-02-29", 0, false},
        {"2027-02-28", "1992-02-29", 1, true},
        {"2027-03-01", "1992-02-29", 0, true},
        {"2028-02-29", "1990-03-01", 0, true},
        {"2028-02-29", "1992-02-29", 0, true},
        {"2028-02-28", "1990-03-01", 1, true},
        {"2028-02-27", "1990-03-01", 1, false},
        {"2028-03-02", "1992-02-29", 364, true}, // yesterday: 364 days ahead, as far as it goes
        {"2028-03-02", "1992-02-29", 363, false},
        // A negative setting, and dates no calendar holds, are never due.
        {"2026-06-10", "1970-06-10", -1, false},
        {"2026-06-10", "", 364, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(birthdayDue(d(c.today), d(c.birthday), c.remind), c.due)
            << c.today << " birthday " << c.birthday << " remind " << c.remind;
}

TEST(Birthdays, NamesJoinWithOneSpaceOnlyBetweenTwoParts)
{
    EXPECT_EQ(birthdayName(QStringLiteral("Ann"), QStringLiteral("Lee")), QStringLiteral("Ann Lee"));
    EXPECT_EQ(birthdayName(QStringLiteral("Ann"), QString()), QStringLiteral("Ann"));
    EXPECT_EQ(birthdayName(QString(), QStringLiteral("Lee")), QStringLiteral("Lee"));
    EXPECT_EQ(birthdayName(QString(), QString()), QString());
}

TEST(Birthdays, StoredValuesAreWholeDaysAndDamagedOnesNoDate)
{
    // The fraction is a time of day, here 18:00, and is cut off. Rounding would move the birthday
    // to 11 June.
    EXPECT_EQ(birthdayDate(oleDay(d("1970-06-10")) + 0.75), d("1970-06-10"));
    // Zero is a valid stored value, the day from which OLE dates count, and not a sign for no
    // date.
    EXPECT_EQ(birthdayDate(0), d("1899-12-30"));
    EXPECT_FALSE(birthdayDate(1e300).isValid());
    // NaN compares false with everything, so a test for too small or too large alone would let it
    // through.
    EXPECT_FALSE(birthdayDate(std::numeric_limits<double>::quiet_NaN()).isValid());
}

TEST(Birthdays, DueContactsInTableOrderWithTheirFlagOn)
{
    ContactFixture f;
    const QDate today = d("2026-12-31");
    // Takes the birthday as a QVariant so that a row can also be stored with no date at all.
    auto contact = [&](const char *first, const char *last, bool flag, const QVariant &birthday) {
        return f.addContact({{QStringLiteral("FirstName"), QString::fromUtf8(first)},
                             {QStringLiteral("LastName"), QString::fromUtf8(last)},
                             {QStringLiteral("BirthdayFlag"), flag ? 1 : 0},
                             {QStringLiteral("Birthday"), birthday}});
    };
    // One day ahead, while Ann's birthday is today. Zoe still has to come first, because the order
    // is that of the table and not of the nearest birthday.
    const qint64 zoe = contact("Zoe", "Adams", true, oleDay(d("1985-01-01")));
    contact("Off", "Flag", false, oleDay(d("1985-12-31")));
    contact("No", "Date", true, QVariant());
    contact("Far", "Away", true, oleDay(d("1985-06-01")));
    const qint64 ann = contact("Ann", "", true, oleDay(d("1990-12-31")));
    f.open();
    // Leaves only Ann's row visible. Zoe can be found only if dueBirthdays drops the filter before
    // it walks the table.
    f.dm.ContactsTable.setFilter(QStringLiteral("ID=") + QString::number(ann));
    f.dm.ContactsTable.setFiltered(true);

    const QVector<DueBirthday> due = dueBirthdays(f.dm.ContactsTable, today, 2);
    ASSERT_EQ(due.size(), 2);
    EXPECT_EQ(due[0].id, zoe);
    EXPECT_EQ(due[0].firstName, QStringLiteral("Zoe"));
    EXPECT_EQ(due[1].id, ann);
    EXPECT_EQ(due[1].lastName, QString());
    // Unfiltered, on the first row.
    EXPECT_FALSE(f.dm.ContactsTable.isFiltered());
    // The table's position is part of the result: callers find it on the first row and not on the
    // last one examined.
    EXPECT_EQ(f.dm.ContactsTable.integer(QStringLiteral("ID")), zoe);

    // 1 July is day 182, so Ann is 183 days ahead, Zoe 184 and Far 335, none of them within 2.
    EXPECT_TRUE(dueBirthdays(f.dm.ContactsTable, d("2026-07-01"), 2).isEmpty());
}

TEST(Birthdays, ATableWithoutContactsHasNoneDue)
{
    ContactFixture f;
    f.open();
    // With 364 any valid birthday would be due, so the empty result can come only from the empty
    // table.
    EXPECT_TRUE(dueBirthdays(f.dm.ContactsTable, d("2026-07-01"), 364).isEmpty());
}

} // namespace
