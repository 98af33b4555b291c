/*
 * Holds the stop request in one lock-free atomic flag; relaxed ordering is enough because no other
 * data is published through it.
 */
#include "core/stoprequest.h"

#include <atomic>

namespace kp {
namespace {
std::atomic<bool> stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
} // namespace

void requestStop() noexcept { stop.store(true, std::memory_order_relaxed); }
bool stopRequested() noexcept { return stop.load(std::memory_order_relaxed); }
void clearStopRequest() noexcept { stop.store(false, std::memory_order_relaxed); }

} // namespace kp
