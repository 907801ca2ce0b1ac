#pragma once
// The render thread's clock: a periodic timerfd on CLOCK_MONOTONIC and an
// eventfd that other threads write to wake the thread for a command, waited
// for together with poll(). Without a timerfd the wait paces itself with the
// period as a poll time-out.
#include <cstdint>

#include "common/XaThread.h"

class CRenderTimer {
public:
    enum class Wakeup { Tick, Command };

    CRenderTimer();
    // Starts the periodic timer; false when no timerfd could be made (the
    // waits then time out once per period).
    bool Start(uint32_t periodMs);
    void Stop();
    bool HasTimer() const { return m_timer.IsValid(); }

    // Blocks until the next period or a Wake. A tick that is also due when a
    // command arrives is reported as the command; the next wait sees the tick.
    Wakeup Wait();
    // Safe from any thread, any number of times.
    void Wake();

private:
    OwnedHandle m_timer;
    OwnedHandle m_wake;
    uint32_t m_periodMs = 33;
};
