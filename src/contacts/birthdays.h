#pragma once
// Which contacts' birthdays are due: the test on day-of-year numbers with the fixed month table,
// and the due contacts of the Contacts table in its order.
#include <QDate>
#include <QString>
#include <QVector>

namespace kp::engine { class Table; }

namespace kp::contacts {

// The day of the year by the fixed month table (February always 28 days): 1 for 1 January, 365
// for 31 December, and 29 February counts as 60, the same day as 1 March.
int dayOfYear(int month, int day);

// Days from today's day of the year forward to the birthday's, across the turn of the year:
// 0 to 364.
int daysUntilBirthday(QDate today, QDate birthday);

// Due when the birthday is at most remindDays days ahead (0: only on the day itself). An invalid
// date is never due.
bool birthdayDue(QDate today, QDate birthday, int remindDays);

// The date a stored Birthday value stands for (whole days, truncated toward zero); invalid for a
// value no calendar holds.
QDate birthdayDate(double oleDate);

// "FirstName LastName", the space dropped when either is empty.
QString birthdayName(const QString &firstName, const QString &lastName);

struct DueBirthday {
    qint64 id = 0;
    QString firstName;
    QString lastName;
};

// The contacts whose reminder is on and whose birthday is due, in table order. Leaves the table
// unfiltered, open and on its first row (or on none when it is empty).
QVector<DueBirthday> dueBirthdays(engine::Table &contacts, QDate today, int remindDays);

} // namespace kp::contacts
