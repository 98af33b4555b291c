#pragma once
// The reminder choices of a plan (its Color column): captions and lead times. Storage-free, so
// the exchange readers (and their fuzz harness) use the same table as the alarm monitor.
#include <QStringList>

namespace kp::organizer {

// The 25 reminder choices: index 0 "No remind", 1..24 a lead time.
inline constexpr int ReminderChoiceCount = 25;
// The lead time of a reminder choice in seconds; 0 for index 0 and for an index out of range.
int leadTimeSeconds(int reminderIndex);
// The English captions, in order ("No remind", "0 minutes", ... "2 weeks").
QStringList reminderCaptions();
// The choice (1..24) whose lead time is nearest to `seconds` before the start; a reminder after
// the start gets "0 minutes". Halfway between two, the longer lead wins: better early than late.
int nearestReminder(qint64 seconds);

} // namespace kp::organizer
