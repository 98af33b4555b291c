#pragma once
// The program was asked to end (SIGTERM and the like). A signal handler sets it; work that can
// take long before the event loop runs again (loading a long database list) looks at it and
// stops early, so the request is honoured at once.
namespace kp {

// Async-signal-safe.
void requestStop() noexcept;
bool stopRequested() noexcept;
// For tests.
void clearStopRequest() noexcept;

} // namespace kp
