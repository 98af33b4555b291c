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
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > 1e15)
        return {}; // a damaged value: no day count to convert (and casting it would be undefined)
    const double whole = std::trunc(oleDate);
    const double fraction = std::fabs(oleDate - whole);
    qint64 ms = qint64(std::llround(fraction * msPerDay));
    qint64 days = qint64(whole);
    if (ms >= qint64(msPerDay)) { // rounded up to midnight: the next calendar day, before the epoch too
        ms -= qint64(msPerDay);
        ++days;
    }
    return QDateTime(epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

} // namespace kp::oledate
