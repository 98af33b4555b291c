/*
 * Hands out the installed clock or, with none, the system clock; the pointer is borrowed, so an
 * installed clock must live until replaced.
 */
#include "core/clock.h"

namespace kp {
namespace {
class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
const SystemClock systemClock;
const Clock *installedClock = nullptr;
} // namespace

const Clock &Clock::current() { return installedClock ? *installedClock : systemClock; }
void Clock::install(const Clock *clock) { installedClock = clock; }
const Clock *Clock::installed() { return installedClock; }

} // namespace kp
