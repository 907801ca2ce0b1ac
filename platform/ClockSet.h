#pragma once
// A thread that sleeps until a time of a clock it reads (a keep-alive due,
// the end of a retry pause) takes the length of its sleep from that clock.
// A clock that is set instead of running on makes that length wrong; the
// clocks tests move by hand are such clocks. Whoever sets one calls
// NotifyClockSet, and every sleeper registered here wakes to read its clock
// again.
#include <cstdint>
#include <functional>

namespace platform {

class ClockSetWatch {
public:
    // Registers the sleeper's wake-up; it must not block (an eventfd write,
    // an event's Set) and may run on any thread.
    explicit ClockSetWatch(std::function<void()> wake);
    // Once this returns the wake-up runs no more.
    ~ClockSetWatch();
    ClockSetWatch(const ClockSetWatch&) = delete;
    ClockSetWatch& operator=(const ClockSetWatch&) = delete;

private:
    uint64_t m_id;
};

// Runs the wake-up of every registered sleeper.
void NotifyClockSet();

} // namespace platform
