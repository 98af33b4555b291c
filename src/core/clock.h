#pragma once
// The one source of "now" for logic code, so tests can run at any chosen moment.
#include <QDateTime>

namespace kp {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The clock logic code asks; the system clock unless a test installed another.
    static const Clock &current();
    // Installs a clock (nullptr restores the system clock). The caller keeps ownership.
    static void install(const Clock *clock);
    // The installed clock, null while the system clock is used.
    static const Clock *installed();
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(QDateTime at) { m_at = std::move(at); }

private:
    QDateTime m_at;
};

} // namespace kp
