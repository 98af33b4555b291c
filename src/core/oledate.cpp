#include "core/oledate.h"

#include <cmath>

namespace kp::oledate {
namespace {
const QDate epoch(1899, 12, 30);
constexpr double msPerDay = 86400000.0;
}

double fromDateTime(const QDateTime &dt)
{
    const qint64 days = epoch.daysTo(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / msPerDay;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime toDateTime(double oleDate)
{
    const double whole = std::trunc(oleDate);
    const double fraction = std::fabs(oleDate - whole);
    qint64 ms = qint64(std::llround(fraction * msPerDay));
    qint64 days = qint64(whole);
    if (ms >= qint64(msPerDay)) { // rounding reached the next midnight
        ms -= qint64(msPerDay);
        days += oleDate < 0 ? -1 : 1;
    }
    return QDateTime(epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

} // namespace kp::oledate
