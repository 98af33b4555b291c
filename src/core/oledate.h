#pragma once
// OLE dates: days since 30 December 1899 as the whole part, the time of day as the fraction.
// Before the epoch the fraction still counts forward from midnight (-1.25 is 29 Dec 1899 06:00).
#include <QDateTime>

namespace kp::oledate {

double fromDateTime(const QDateTime &dt);
QDateTime toDateTime(double oleDate);

} // namespace kp::oledate
