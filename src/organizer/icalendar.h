#pragma once
// iCalendar (RFC 5545) through libical: the organizer's plans read from and written to the
// text of a calendar file. Widget-free and storage-free: plans travel as values, and
// calendarexchange.h moves them between a file and the Plans table.
//
// Reading maps each VEVENT onto one plan: DTSTART/DTEND (or DURATION) in local wall-clock time
// (a time zone converted, a floating time taken as it is, an all-day event 00:00 to 24:00 of
// its days), SUMMARY and DESCRIPTION to the text, an RRULE to our rule when it means exactly
// the same occurrences, and the first VALARM to the nearest reminder choice. A repeating event
// that none of our rules expresses is expanded into single plans, honouring EXDATE, RDATE and
// RECURRENCE-ID overrides: a rule with COUNT or UNTIL whole, an endless one from its start (or
// from the import's day, if later) to 12 months after that day, and its first occurrence always.
#include "organizer/recurrence.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kp::organizer {

// One plan as the exchange sees it; times are linear milliseconds of local time.
struct ExchangePlan {
    qint64 start = 0;
    qint64 end = 0;
    QString text; // '\n'-separated, as the editor shows it
    Recurrence recurrence = Recurrence::None;
    int reminderIndex = 0; // the Color column: 0 none, 1..24 a lead time
    QString uid;           // written as UID; reading leaves it empty
};

struct CalendarRead {
    QVector<ExchangePlan> plans; // in the file's order, expanded occurrences in time order
    int events = 0;              // VEVENTs read (overrides included)
    int expandedEvents = 0;      // repeating events written as single plans
    int expandedPlans = 0;       // the plans made from them
    // What had no place, one short line each ("2 to-dos skipped"); never silently lost.
    QStringList notices;
    QString error; // not an iCalendar file at all; then nothing else is set
    bool ok() const { return error.isEmpty(); }
};

// Occurrences expanded from all the repeating events of one file, at most; the rest is
// reported. Keeps a hostile rule ("every second until 9999") from filling the disk.
inline constexpr int MaxExpandedOccurrences = 100000;

// Reads the text of a calendar file. importDay bounds the expansion of endless rules.
CalendarRead readCalendar(const QByteArray &text, const QDate &importDay);

// The text of a calendar file holding these plans: times in the system's time zone (its
// VTIMEZONE included; UTC times when the zone is UTC or unknown to libical), our rules as
// RRULE, reminders as a VALARM with a relative TRIGGER, lines ended by CR LF.
QByteArray writeCalendar(const QVector<ExchangePlan> &plans);

} // namespace kp::organizer
