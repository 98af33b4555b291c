/*
 * Finds due birthdays by comparing day-of-year numbers, so the year of birth plays no part.
 * dueBirthdays walks the table, birthdayDate turns each stored number into a date, and birthdayDue
 * decides by the distance from daysUntilBirthday.
 */
#include "contacts/birthdays.h"

#include "storage/table.h"

#include <cmath>

namespace kp::contacts {
namespace {

constexpr int monthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int daysInYear = 365;

} // namespace

int dayOfYear(int month, int day)
{
    int days = day;
    // Adds the lengths of the months before the given one; the bound of 12 keeps the index inside
    // the table.
    for (int m = 1; m < month && m <= 12; ++m)
        days += monthLengths[m - 1];
    return days;
}

int daysUntilBirthday(QDate today, QDate birthday)
{
    const int from = dayOfYear(today.month(), today.day());
    const int to = dayOfYear(birthday.month(), birthday.day());
    // In C++ the remainder of a negative number is negative, hence the added year. From 30
    // December (364) to 2 January (2): -362, plus 365 is 3 days.
    return ((to - from) % daysInYear + daysInYear) % daysInYear;
}

bool birthdayDue(QDate today, QDate birthday, int remindDays)
{
    if (!today.isValid() || !birthday.isValid())
        return false;
    return daysUntilBirthday(today, birthday) <= remindDays;
}

QDate birthdayDate(double oleDate)
{
    // Far outside any calendar a person is born in: a damaged value, not a date.
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > 3.0e6)
        return {};
    // The whole part counts days from 30 December 1899 and the fraction is the time of day: 1.75
    // gives 31 December 1899.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::trunc(oleDate)));
}

QString birthdayName(const QString &firstName, const QString &lastName)
{
    if (firstName.isEmpty())
        return lastName;
    if (lastName.isEmpty())
        return firstName;
    return firstName + QLatin1Char(' ') + lastName;
}

QVector<DueBirthday> dueBirthdays(engine::Table &contacts, QDate today, int remindDays)
{
    QVector<DueBirthday> due;
    // A filter left on the table would hide contacts from the walk.
    contacts.setFiltered(false);
    contacts.open();
    for (contacts.first(); !contacts.eof(); contacts.next()) {
        if (!contacts.boolean(QStringLiteral("BirthdayFlag")) || contacts.isNull(QStringLiteral("Birthday")))
            continue;
        // A damaged value becomes an invalid date, which birthdayDue turns down, so that contact
        // is passed over and the walk goes on.
        if (!birthdayDue(today, birthdayDate(contacts.dateTime(QStringLiteral("Birthday"))), remindDays))
            continue;
        due.append({contacts.integer(QStringLiteral("ID")), contacts.text(QStringLiteral("FirstName")),
                    contacts.text(QStringLiteral("LastName"))});
    }
    contacts.first();
    return due;
}

} // namespace kp::contacts
