// The iCalendar reader on any bytes: libical's parser, the mapping onto plans with the
// expansion of repeating events, and our writer's text of what was read, read once more.
#include "fuzzmain.h"
#include "organizer/icalendar.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kp::fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDate importDay(2026, 6, 15);
    const kp::organizer::CalendarRead read = kp::organizer::readCalendar(kp::fuzz::bytes(data, size), importDay);
    if (read.ok() && read.plans.size() <= 200)
        (void)kp::organizer::readCalendar(kp::organizer::writeCalendar(read.plans), importDay);
    return 0;
}
