#include "organizer/reminders.h"

namespace kp::organizer {
namespace {

struct Choice {
    const char *caption;
    int seconds;
};
// The reminder list: captions as designed (a language file may replace them in the window)
// and lead times, which never change.
constexpr Choice Choices[ReminderChoiceCount] = {
    {"No remind", 0},    {"0 minutes", 0},     {"5 minutes", 300},   {"10 minutes", 600},
    {"15 minutes", 900}, {"30 minutes", 1800}, {"1 hour", 3600},     {"2 hours", 7200},
    {"3 hours", 10800},  {"4 hours", 14400},   {"5 hours", 18000},   {"6 hours", 21600},
    {"7 hours", 25200},  {"8 hours", 28800},   {"9 hours", 32400},   {"10 hours", 36000},
    {"11 hours", 39600}, {"12 hours", 43200},  {"18 hours", 64800},  {"1 day", 86400},
    {"2 days", 172800},  {"3 days", 259200},   {"4 days", 345600},   {"1 week", 604800},
    {"2 weeks", 1209600},
};

} // namespace

int leadTimeSeconds(int reminderIndex)
{
    if (reminderIndex < 0 || reminderIndex >= ReminderChoiceCount)
        return 0;
    return Choices[reminderIndex].seconds;
}

QStringList reminderCaptions()
{
    QStringList captions;
    for (const Choice &c : Choices)
        captions.append(QString::fromLatin1(c.caption));
    return captions;
}

int nearestReminder(qint64 seconds)
{
    int best = 1;
    qint64 bestDistance = -1;
    for (int i = 1; i < ReminderChoiceCount; ++i) {
        const qint64 distance = seconds > Choices[i].seconds ? seconds - Choices[i].seconds : Choices[i].seconds - seconds;
        if (bestDistance < 0 || distance <= bestDistance) { // ascending: a tie goes to the longer lead
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace kp::organizer
